#include "sim/machine.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/host/collation/unicode_collation.h"
#include "platform/host/components/components.h"
#include "platform/host/components/pcd_keys.h"
#include "platform/host/core/trace.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/variables/variable_store.h"
#include "sim/boot_manager.h"
#include "sim/driver_components.h"
#include "velk/setup_ui_session.h"
#include "sim/status_text.h"

namespace sim {
namespace {

constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | kBsRt;
// Bounds the connect loop in case new handles keep appearing.
constexpr int kMaxConnectRounds = 8;

// The stored size counts the terminating NUL, so "en-US" takes 6 bytes.
EFI_STATUS SetAsciiVariable(host::Platform& platform, const CHAR16* name, UINT32 attrs, const std::string& value) {
  return platform.RuntimeServices()->SetVariable(name, &EFI_GLOBAL_VARIABLE, attrs, value.size() + 1, value.c_str());
}

// The setup UI's platform components, with the boolean PCDs of the description.
host::ComponentOptions ComponentsOf(const PlatformDescription& description) {
  host::ComponentOptions options;
  for (const auto& [key, value] : description.pcds.items()) {
    auto setting = host::ParsePcdBooleanSetting(key, value.get<bool>());
    // A key that cannot be parsed stops the machine from being built, so a mistyped PCD is not
    // silently ignored.
    if (!setting) throw std::runtime_error("pcds." + key + ": not a PCD token (NUMBER, TOKENSPACE-GUID:NUMBER or UiActivePcd)");
    options.pcdBooleans.push_back(*setting);
  }
  return options;
}

}  // namespace

const char* const kPlatformLanguages =
    "en-US;da-DA;de-DE;es-ES;fi-FI;fr-FR;it-IT;ja-JA;nl-BE;no-NO;pt-PT;sv-SV;zh-CN;zh-TW;ru-RU";

Machine::Machine(const MachineSetup& setup, std::ostream& log) : setup_(setup), log_(log) {
  host::PlatformOptions options;
  options.stateDir = setup.stateDir;
  options.traceFile = setup.traceFile;
  options.wallClock = setup.wallClock;
  // A run ends as soon as the firmware waits for input that the script can no longer give.
  options.idleWaitLimit = 0;
  options.rtcStart = setup.description.startTime;
  options.rtcFrozen = setup.frozenTime;
  platform_ = std::make_unique<host::Platform>(options);
  consoles_ = host::InstallConsoles(*platform_, host::ConsoleOptions{setup.terminal, setup.requestTextUi});
  host::InstallHiiServices(*platform_);
  host::InstallUnicodeCollation(*platform_);
  host::InstallSetupUiComponents(*platform_, ComponentsOf(setup.description));
  driverComponents_ = std::make_unique<DriverComponents>(InstallDriverComponents(*platform_, setup.description));
  storage_ = host::InstallStorageStack(*platform_);
  if (!storage_) throw std::runtime_error("the storage stack cannot be installed");
  AttachVolumes();
  SetUpLanguages(setup.language);
  pointers_ = host::InstallPointerDevices(*platform_);
  const UINT64 inputStart = platform_->Now();
  host::PointerSink* pointer = pointers_.get();
  if (!setup.recordFile.empty()) {
    recorder_ = std::make_unique<host::InputRecorder>(setup.recordFile, *platform_, inputStart, pointers_.get());
    pointer = recorder_.get();
    host::InputRecorder* recorder = recorder_.get();
    consoles_->Keys().onPushed = [recorder](const EFI_KEY_DATA& key) { recorder->Key(key); };
  }
  host::GraphicsOptions graphics;
  graphics.startMode = {setup.description.graphicsWidth, setup.description.graphicsHeight};
  graphics.framesDir = setup.framesDir;
  graphics.window = setup.window;
  graphics.windowKeys = &consoles_->Keys();
  graphics.windowPointer = pointer;
  graphics_ = host::InstallGraphics(*platform_, graphics);
  input_ = std::make_unique<host::ScriptedInput>(setup.script, inputStart, consoles_->Keys());
  input_->SetPointerSink(pointer);
  host::Trace* trace = &platform_->TraceLog();
  input_->onDelivered = [trace](const host::InputEvent& e) { trace->Line("input", host::DescribeInputEvent(e)); };
  if (setup.terminalKeyboard) {
    keyboard_ = std::make_unique<host::TerminalKeyboard>(STDIN_FILENO, consoles_->Keys(), platform_->Now());
  }
  // Last: nothing may throw once the platform holds them.
  platform_->AddIdleSource(input_.get());
  if (keyboard_) platform_->AddIdleSource(keyboard_.get());
}

Machine::~Machine() {
  if (keyboard_) platform_->RemoveIdleSource(keyboard_.get());
  platform_->RemoveIdleSource(input_.get());
  // The devices leave the tables before the platform goes.
  graphics_.reset();
  input_->SetPointerSink(nullptr);
  consoles_->Keys().onPushed = nullptr;
  pointers_.reset();
  storage_.reset();
  consoles_.reset();
  driverComponents_.reset();
}

void Machine::AttachVolumes() {
  std::vector<VolumeDescription> images = setup_.description.volumes;
  if (setup_.description.embeddedDevice) images.push_back(setup_.description.embeddedDevice->storage);
  for (const VolumeDescription& volume : images) {
    if (EFI_STATUS s = storage_->AttachImage(volume); EFI_ERROR(s)) {
      const std::string why =
          s == EFI_NOT_FOUND ? (std::filesystem::exists(volume.file) ? "cannot open the file" : "no such file")
          : s == EFI_INVALID_PARAMETER
              ? "it is empty or not a whole number of " + std::to_string(volume.blockSize) + "-byte blocks"
              : StatusName(s);
      throw std::runtime_error("volume " + volume.file.string() + " cannot be attached: " + why);
    }
  }
}

void Machine::SetUpLanguages(const std::optional<std::string>& language) {
  const std::string codes = kPlatformLanguages;
  // Volatile, so it is set anew for each machine; PlatformLang below is non-volatile and carries
  // over with the state directory.
  if (EFI_STATUS s = SetAsciiVariable(*platform_, u"PlatformLangCodes", kBsRt, codes); EFI_ERROR(s))
    throw std::runtime_error("cannot set PlatformLangCodes: " + StatusName(s));
  if (language) {
    // The added semicolons make this a whole-code match: "en" is searched as ";en;" and fails,
    // although "en-US" contains it. An empty code is searched as ";;" and fails too.
    if ((";" + codes + ";").find(";" + *language + ";") == std::string::npos)
      throw std::runtime_error("--lang " + *language + ": not a language of this platform (" + codes + ")");
    if (EFI_STATUS s = SetAsciiVariable(*platform_, u"PlatformLang", kNvBsRt, *language); EFI_ERROR(s))
      throw std::runtime_error("cannot set PlatformLang: " + StatusName(s));
  } else if (!platform_->Variables().Find(u"PlatformLang", EFI_GLOBAL_VARIABLE)) {
    // The default applies when nothing is stored, so a language chosen in an earlier boot is kept.
    SetAsciiVariable(*platform_, u"PlatformLang", kNvBsRt, "en-US");
  }
}

// Runs one phase and reports how it ended. The firmware leaves a phase early by throwing, so a
// reset deep inside a driver unwinds to here. Other exceptions pass through to the caller. With
// exhausted input the reset type is a mere filler.
template <typename Phase>
BootOutcome Machine::Guard(Phase phase) {
  try {
    phase();
    return {};
  } catch (const host::ResetRequest& reset) {
    return {BootOutcome::End::Reset, reset.type};
  } catch (const host::InputExhausted&) {
    return {BootOutcome::End::InputExhausted, EfiResetCold};
  }
}

BootOutcome Machine::RunToReadyToBoot() {
  return Guard([this] {
    for (const std::filesystem::path& image : setup_.driverImages) {
      EFI_STATUS status = platform_->LoadAndStartDriver(image);
      if (!EFI_ERROR(status)) continue;
      log_ << "velk-sim: driver " << image.filename().string() << " did not start: " << StatusName(status);
      if (const std::string why = platform_->LastImageLoadFailure(); !why.empty()) log_ << " (" << why << ")";
      log_ << "\n";
    }
    SignalDriversLoaded(*platform_);
    platform_->SignalEventGroup(EFI_END_OF_DXE_EVENT_GROUP_GUID);
    ConnectAllControllers();
    SignalDevicesConnected(*platform_);
    cameraUpdateFailures_ = DeliverCameraUpdates(setup_.cameraUpdates, log_);
    if (setup_.enterSetup) EnterSetup();
    platform_->SignalEventGroup(EFI_EVENT_GROUP_READY_TO_BOOT);
  });
}

BootOutcome Machine::RunBootManager() {
  return Guard([this] {
    // Input is left if a terminal keyboard is attached, the script has undelivered events, or
    // delivered keys are still unread. Otherwise the boot manager skips its prompt and the run can
    // end normally.
    const bool inputLeft = keyboard_ || !input_->Exhausted() || !consoles_->Keys().Empty();
    RunBootOptions(*platform_, log_, inputLeft);
  });
}

// What the platform's setup key does: the setup UI prepares its screen and runs the session,
// which ends with a reset.
void Machine::EnterSetup() {
  VOID* found = nullptr;
  if (EFI_ERROR(platform_->BootServices()->LocateProtocol(&SETUP_UI_LAUNCH_PROTOCOL_GUID, nullptr, &found))) {
    log_ << "velk-sim: --setup: no setup UI is installed (SETUP_UI_LAUNCH_PROTOCOL)\n";
    return;
  }
  auto* launch = static_cast<SETUP_UI_LAUNCH_PROTOCOL*>(found);
  // The screen must be prepared first; if that fails, RunSetup is not called.
  if (EFI_STATUS s = launch->PrepareScreen(TRUE); EFI_ERROR(s)) {
    log_ << "velk-sim: --setup: PrepareScreen failed: " << StatusName(s) << "\n";
    return;
  }
  if (EFI_STATUS s = launch->RunSetup(); EFI_ERROR(s)) log_ << "velk-sim: --setup: RunSetup failed: " << StatusName(s) << "\n";
}

// Connecting a controller can create child handles that need connecting too, so this repeats until
// the handle count stops changing. With counts of 40, 52 and 52 it connects in two rounds and
// returns in the third.
void Machine::ConnectAllControllers() {
  EFI_BOOT_SERVICES* bs = platform_->BootServices();
  UINTN previous = 0;
  for (int round = 0; round < kMaxConnectRounds; ++round) {
    UINTN count = 0;
    EFI_HANDLE* handles = nullptr;
    if (EFI_ERROR(bs->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles))) return;
    // Copied so that the pool buffer can be freed at once, ahead of the early return below.
    std::vector<EFI_HANDLE> all(handles, handles + count);
    bs->FreePool(handles);
    if (count == previous) return;  // nothing new appeared in the last round
    previous = count;
    // The status is ignored because many handles are not controllers, and for those a failure is
    // expected.
    for (EFI_HANDLE handle : all) bs->ConnectController(handle, nullptr, nullptr, TRUE);
  }
}

std::vector<host::InputEvent> Machine::RemainingScript() const {
  std::vector<host::InputEvent> rest = input_->Undelivered();
  if (rest.empty()) return rest;
  // Moves the events so that the first is due at kInputStep and the gaps stay the same: 900 and
  // 950 become kInputStep and kInputStep + 50. If the first was due earlier than kInputStep, the
  // unsigned shift wraps, and the subtraction wraps it back to the right value.
  const UINT64 shift = rest.front().due - host::kInputStep;
  for (host::InputEvent& e : rest) e.due -= shift;
  return rest;
}

}  // namespace sim
