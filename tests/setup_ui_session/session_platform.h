// A host platform booted as a setup session finds it: consoles (optionally asking for the
// text UI), graphics, mouse and touch screen, HII, collation, the UI's platform components,
// the assets driver, the form-set test driver and a firmware form browser of its own. The
// exit question is answered by a fake in the driver's dialog table. Runs go on until the
// machine resets or the scripted input runs out.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/form_browser/form_browser.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/platform.h"
#include "platform/host/pointer/pointer_devices.h"
#include "tests/drivers/form_sets/form_set_test_protocol.h"
#include "uefi/protocol/form_browser2.h"
#include "velk/setup_ui_dialog.h"

namespace sessiontest {

enum class DisplayKind { Graphics, TextConsole };

struct SessionOptions {
  DisplayKind display = DisplayKind::Graphics;
  bool formBrowser = true;  // the platform's EFI_FORM_BROWSER2_PROTOCOL
  bool stringProvider = true;
  bool fakeExitQuestion = true;  // false: the driver's own choice dialog asks
  EFI_TIME rtcStart{2026, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
};

// One AskChoiceFull call as the fake dialog received it.
struct AskedChoice {
  std::u16string title;
  std::vector<std::u16string> lines;
  std::vector<std::pair<std::u16string, UINT64>> buttons;
  UINT16 defaultButton;
  BOOLEAN vertical, centre, showBack;
};

enum class RunEnd { Returned, Reset, InputExhausted };

class SessionPlatform {
 public:
  explicit SessionPlatform(const SessionOptions& options = {});
  ~SessionPlatform();
  void NoteBlt(UINTN width, UINTN height);  // frees the UI's state, expecting all its pool back, before the platform goes
  SessionPlatform(const SessionPlatform&) = delete;
  SessionPlatform& operator=(const SessionPlatform&) = delete;

  // Runs Body with Script (the input-script language) delivered as the firmware waits.
  RunEnd Run(const std::string& script, const std::function<void()>& body);
  // RunSetup of the driver's launch table.
  RunEnd RunSetup(const std::string& script);
  // The main loop alone, on a session armed by PrepareScreen(TRUE).
  RunEnd RunMainLoop(const std::string& script);

  // The answers the fake exit question gives, in order; UI_CHOICE_NONE (cancel) once used up.
  std::vector<UINT64> answers;
  std::vector<AskedChoice> asked;
  // The fake composes its page in the back buffer and shows it, as the dialogs do.
  bool paintQuestion = false;

  // Calls of the form-set test driver of one kind since the last ClearCalls.
  std::vector<FORM_SET_TEST_CALL> Calls(FORM_SET_TEST_CALL_KIND kind) const;
  // How often a named event was signalled since construction.
  int Signals(const EFI_GUID& event) const;

  host::Platform& Platform() { return *platform_; }
  host::Graphics& Graphics() { return *graphics_; }
  host::Consoles& Consoles() { return *consoles_; }
  host::PointerDevices& Pointers() { return *pointers_; }
  FORM_SET_TEST_PROTOCOL* Driver() const { return driver_; }
  EFI_FORM_BROWSER2_PROTOCOL& Browser() { return browser_->Protocol(); }
  // Virtual times (100 ns) of the full-screen pictures the display received.
  std::vector<UINT64> fullPresents;
  // The display's pixel as 0xRRGGBB.
  UINT32 DisplayPixel(UINT32 x, UINT32 y) const;
  std::optional<host::ResetRequest> lastReset;

 private:
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::Graphics> graphics_;
  std::unique_ptr<host::PointerDevices> pointers_;
  FORM_SET_TEST_PROTOCOL* driver_ = nullptr;
  std::unique_ptr<host::FormBrowser> browser_;
  size_t poolAtBoot_ = 0;
  bool unwoundInWait_ = false;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT realBlt_ = nullptr;
  std::vector<EFI_EVENT> listeners_;
};

// The key or character a script item names, for expectations in the tests.
std::u16string Text(const CHAR16* s);

}  // namespace sessiontest
