/*
 * Boots a simulated machine with the setup UI linked into the test process and drives it with
 * scripted input. The constructor installs devices and services, hooks the display's Blt and the
 * dialog table, then starts the UI and the test drivers; the destructor releases the UI's state
 * before the devices and the platform go. A run ends by a normal return or by an exception that
 * unwinds out of the firmware code. The hooks are plain firmware callbacks and reach the session
 * through file-level globals, so one SessionPlatform can exist at a time.
 */
#include "session_platform.h"

#include <gtest/gtest.h>

#include <map>

#include "lib/driver_entry.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "platform/host/collation/unicode_collation.h"
#include "platform/host/components/components.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/input/scripted_input.h"
#include "setup_ui/core/main_loop_parts.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/draw/bitmap.h"
#include "tests/setup_ui_support/ui_driver_state.h"
#include "velk/setup_ui_events.h"

namespace sessiontest {
namespace {

SessionPlatform* gCurrent = nullptr;
// Keyed by the address of the GUID, not its value: the pointer registered as the listener's
// context is the one counted, so lookups must use the pointers in kCountedEvents.
std::map<const EFI_GUID*, int> gSignals;
const EFI_GUID* const kCountedEvents[] = {&SETUP_ENTER_EVENT_GUID, &SETUP_SAVED_EVENT_GUID,
                                          &SETUP_DISCARDED_EVENT_GUID};

VOID EFIAPI CountSignal(EFI_EVENT, VOID* context) { ++gSignals[static_cast<const EFI_GUID*>(context)]; }

std::u16string Copy(const CHAR16* s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// Records the call, then answers at once from `answers`. The position in `asked` picks the answer,
// so with answers {0} the first question gets 0 and the second UI_CHOICE_NONE; clearing `asked`
// starts again at the first answer.
EFI_STATUS EFIAPI FakeAskChoiceFull(const CHAR16* Title, UI_DIALOG_IMAGE*, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                                    UINT16*, BOOLEAN Vertical, BOOLEAN Centre, UINT16 Default, UINT64* Result,
                                    BOOLEAN, UINT8, BOOLEAN ShowBack) {
  AskedChoice asked{Copy(Title), {}, {}, Default, Vertical, Centre, ShowBack};
  for (UI_TEXT_LINE** line = Lines; line != nullptr && *line != nullptr; ++line) asked.lines.push_back(Copy((*line)->Text));
  for (UI_CHOICE** button = Buttons; button != nullptr && *button != nullptr; ++button)
    asked.buttons.emplace_back(Copy((*button)->Text), (*button)->Value);
  gCurrent->asked.push_back(asked);
  // Overwrites the picture and zeroes the hit codes, so that a caller which does not rebuild both
  // after the question leaves a difference a test can see.
  if (gCurrent->paintQuestion && mScreen != nullptr && mScreen->BackBuffer.Pixels != nullptr) {
    UiFillRect(&mScreen->BackBuffer, 0, 0, mScreen->BackBuffer.Height, mScreen->BackBuffer.Width, 0xFFFF0000);
    UiFillRect(&mScreen->HitBuffer, 0, 0, mScreen->HitBuffer.Height, mScreen->HitBuffer.Width, 0);
    UiPresentScreen(FALSE);
  }
  const size_t index = gCurrent->asked.size() - 1;
  *Result = index < gCurrent->answers.size() ? gCurrent->answers[index] : UI_CHOICE_NONE;
  return EFI_SUCCESS;
}

EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT gRealBlt = nullptr;

EFI_STATUS EFIAPI RecordingBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL* This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Buffer,
                               EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation, UINTN SourceX, UINTN SourceY,
                               UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  // The hook is in place before the constructor sets gCurrent; pictures drawn in between are
  // passed on without being counted.
  if (Operation == EfiBltBufferToVideo && gCurrent != nullptr) gCurrent->NoteBlt(Width, Height);
  return gRealBlt(This, Buffer, Operation, SourceX, SourceY, DestinationX, DestinationY, Width, Height, Delta);
}


}  // namespace

std::u16string Text(const CHAR16* s) { return Copy(s); }

SessionPlatform::SessionPlatform(const SessionOptions& options) {
  host::PlatformOptions platformOptions;
  platformOptions.rtcStart = options.rtcStart;
  platformOptions.idleWaitLimit = 2 * 10'000'000ull;  // a run without input left ends after 2 s
  platform_ = std::make_unique<host::Platform>(platformOptions);
  host::ConsoleOptions consoleOptions;
  consoleOptions.requestTextUi = options.display == DisplayKind::TextConsole;
  consoles_ = host::InstallConsoles(*platform_, consoleOptions);
  graphics_ = host::InstallGraphics(*platform_);
  pointers_ = host::InstallPointerDevices(*platform_);
  EFI_GRAPHICS_OUTPUT_PROTOCOL* gop = graphics_->Output().Protocol();
  gRealBlt = gop->Blt;
  gop->Blt = RecordingBlt;
  VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
  host::InstallHiiServices(*platform_);
  host::InstallUnicodeCollation(*platform_);
  host::ComponentOptions components;
  components.stringProvider = options.stringProvider;
  host::InstallSetupUiComponents(*platform_, components);
  ReleaseUiDriverState();
  ResetUiDriverGlobals();
  gCurrent = this;
  gSignals.clear();
  // Static, so it is read once, before the first session patches the table. Read anew each time,
  // it would pick up the fake an earlier session left there.
  static const SETUP_UI_ASK_CHOICE_FULL realAskChoiceFull = mDialogProtocol.AskChoiceFull;
  mDialogProtocol.AskChoiceFull = options.fakeExitQuestion ? FakeAskChoiceFull : realAskChoiceFull;
  if (options.formBrowser) browser_ = host::InstallFormBrowser(*platform_);
  // Registered before the drivers start, so signals sent during their start count too.
  for (const EFI_GUID* event : kCountedEvents) {
    EFI_EVENT listener = nullptr;
    EXPECT_EQ(ListenNamedEvent(event, TPL_CALLBACK, CountSignal, const_cast<EFI_GUID*>(event), &listener, nullptr),
              EFI_SUCCESS);
    listeners_.push_back(listener);
  }
  EXPECT_EQ(DriverMain(platform_->FirmwareImageHandle(), platform_->SystemTable()), EFI_SUCCESS);
  EXPECT_EQ(platform_->LoadAndStartDriver(VELK_UI_ASSETS_DRIVER), EFI_SUCCESS);
  EXPECT_EQ(platform_->LoadAndStartDriver(VELK_FORM_SET_TEST_DRIVER), EFI_SUCCESS);
  VOID* interface = nullptr;
  EXPECT_EQ(gBS->LocateProtocol(&FORM_SET_TEST_PROTOCOL_GUID, nullptr, &interface), EFI_SUCCESS);
  driver_ = static_cast<FORM_SET_TEST_PROTOCOL*>(interface);
  // The baseline is taken after the drivers have started, so pool they hold from then on is not
  // reported as lost in the destructor.
  poolAtBoot_ = platform_->OutstandingPoolAllocations();
}

SessionPlatform::~SessionPlatform() {
  ReleaseUiDriverState();
  ResetUiDriverGlobals();
  // A run cut off in a wait unwinds past the firmware's own frees; only whole runs are counted.
  if (!unwoundInWait_) {
    EXPECT_EQ(platform_->OutstandingPoolAllocations(), poolAtBoot_) << "pool the UI did not give back";
  }
  gCurrent = nullptr;
  graphics_->Output().Protocol()->Blt = gRealBlt;
  browser_.reset();
  pointers_.reset();
  graphics_.reset();
  consoles_.reset();
  platform_.reset();
}

RunEnd SessionPlatform::Run(const std::string& script, const std::function<void()>& body) {
  host::ScriptedInput input(host::ParseInputScript(script), platform_->Now(), consoles_->Keys());
  input.SetPointerSink(pointers_.get());
  platform_->AddIdleSource(&input);
  RunEnd end = RunEnd::Returned;
  try {
    body();
  } catch (const host::ResetRequest& reset) {
    // A reset does not set unwoundInWait_, so the pool check in the destructor still applies after
    // it.
    lastReset = reset;
    end = RunEnd::Reset;
  } catch (const host::InputExhausted&) {
    end = RunEnd::InputExhausted;
    // Stays set for the platform's life: one exhausted run turns off the pool check even if later
    // runs return normally.
    unwoundInWait_ = true;
  }
  // The input is a local object, so the platform must let go of it before this function returns.
  platform_->RemoveIdleSource(&input);
  return end;
}

RunEnd SessionPlatform::RunSetup(const std::string& script) {
  return Run(script, [] { mLaunchProtocol.RunSetup(); });
}

RunEnd SessionPlatform::RunMainLoop(const std::string& script) {
  EXPECT_EQ(mLaunchProtocol.PrepareScreen(TRUE), EFI_SUCCESS);
  return Run(script, [] { UiMainLoop(); });
}

std::vector<FORM_SET_TEST_CALL> SessionPlatform::Calls(FORM_SET_TEST_CALL_KIND kind) const {
  std::vector<FORM_SET_TEST_CALL> calls;
  for (UINT32 i = 0; i < driver_->GetCallCount(); ++i) {
    const FORM_SET_TEST_CALL* call = driver_->GetCall(i);
    if (call != nullptr && call->Kind == kind) calls.push_back(*call);
  }
  return calls;
}

void SessionPlatform::NoteBlt(UINTN width, UINTN height) {
  const host::GraphicsOutput& output = graphics_->Output();
  // Both dimensions must match the current mode; smaller updates are not recorded.
  if (width == output.Current().width && height == output.Current().height) fullPresents.push_back(platform_->Now());
}

UINT32 SessionPlatform::DisplayPixel(UINT32 x, UINT32 y) const {
  const host::GraphicsOutput& output = graphics_->Output();
  // Pixels lie row after row: with a width of 1024, the point x = 5, y = 2 is index 2 * 1024 + 5 =
  // 2053.
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = output.Pixels().at(size_t{y} * output.Current().width + x);
  return UINT32{p.Red} << 16 | UINT32{p.Green} << 8 | p.Blue;
}

int SessionPlatform::Signals(const EFI_GUID& event) const {
  // An event missing from kCountedEvents gives 0 even if it was signalled, so add it there before
  // testing for it.
  for (const EFI_GUID* counted : kCountedEvents)
    if (*counted == event) return gSignals[counted];
  return 0;
}

}  // namespace sessiontest
