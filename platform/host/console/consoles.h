// The platform's text consoles: ConIn (simple and extended text input on a key queue) and
// ConOut / StdErr (the 80 x 25 text screen) installed on handles with device paths and
// entered into the system table. The console-out handle is where graphics output joins.
#pragma once
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/console/key_queue.h"
#include "platform/host/console/terminal_view.h"
#include "platform/host/console/text_input.h"
#include "platform/host/console/text_output.h"
#include "platform/host/platform.h"

namespace host {

struct ConsoleOptions {
  // Interactive text mode: the screen is shown here with ANSI colours as it changes.
  std::ostream* terminal = nullptr;
  // Installs TEXT_CONSOLE_REQUEST_PROTOCOL on the console-out handle: the setup UI then
  // renders on the text console.
  bool requestTextUi = false;
};

class Consoles {
 public:
  Consoles(Platform& platform, const ConsoleOptions& options);
  // Takes the consoles out of the system table and off their handles. Destroy before the Platform.
  ~Consoles();
  Consoles(const Consoles&) = delete;
  Consoles& operator=(const Consoles&) = delete;

  KeyQueue& Keys() { return keys_; }
  const TextScreen& Screen() const { return output_.Screen(); }
  std::vector<std::string> ScreenLines() const { return output_.Screen().Lines(); }
  void ClearScreenOverflows() { output_.Screen().ClearOverflows(); }

  EFI_HANDLE ConsoleInHandle() const { return inHandle_; }
  EFI_HANDLE ConsoleOutHandle() const { return outHandle_; }

 private:
  Platform& platform_;
  KeyQueue keys_;
  std::unique_ptr<TerminalView> view_;
  TextOutput output_;
  TextInput input_;
  std::vector<UINT8> inPath_;
  std::vector<UINT8> outPath_;
  EFI_HANDLE inHandle_ = nullptr;
  EFI_HANDLE outHandle_ = nullptr;
  bool textUiRequested_ = false;
};

// Installs the consoles on `platform`; keep the result alive while the platform runs.
std::unique_ptr<Consoles> InstallConsoles(Platform& platform, const ConsoleOptions& options = {});

}  // namespace host
