#include "sim/commands.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "sim/hii_command.h"
#include "sim/machine.h"
#include "sim/status_text.h"

namespace sim {
namespace {

// The state directory of a run: the one given, or a temporary one that lasts the run so
// that non-volatile variables survive the reboots within it.
class StateDirectory {
 public:
  explicit StateDirectory(const std::filesystem::path& given) : path_(given) {
    std::error_code ec;
    if (!path_.empty() && std::filesystem::exists(path_, ec) && !std::filesystem::is_directory(path_, ec))
      throw UsageError("--state: " + path_.string() + " is not a directory");
    if (!path_.empty()) return;
    path_ = std::filesystem::temp_directory_path() / ("velk-sim-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    temporary_ = true;
  }
  ~StateDirectory() {
    std::error_code ec;
    if (temporary_) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool temporary_ = false;
};

// The driver images of the run in name order; a run without any says so, since nothing
// of the firmware would then be there to see.
std::vector<std::filesystem::path> FindDriverImages(const SimOptions& o, std::ostream& err) {
  const bool given = !o.driversDir.empty();
  const std::filesystem::path dir = given ? o.driversDir : std::filesystem::path(VELK_DEFAULT_DRIVER_DIR);
  std::vector<std::filesystem::path> images;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    if (given) throw UsageError("--drivers: " + dir.string() + " is not a directory");
    err << "velk-sim: warning: " << dir.string() << " does not exist (no driver has been built); booting without drivers\n";
    return images;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".so") images.push_back(entry.path());
  std::sort(images.begin(), images.end());
  if (images.empty()) err << "velk-sim: warning: no driver image (*.so) in " << dir.string() << "; booting without drivers\n";
  return images;
}

std::filesystem::path TraceFileOfBoot(const std::filesystem::path& file, unsigned boot) {
  if (file.empty() || boot == 1) return file;
  return file.string() + "." + std::to_string(boot);
}

void PrintScreen(const std::vector<std::string>& lines, std::ostream& out) {
  size_t used = lines.size();
  while (used > 0 && lines[used - 1].empty()) --used;
  for (size_t i = 0; i < used; ++i) out << lines[i] << "\n";
}

const char* ResetName(EFI_RESET_TYPE type) {
  switch (type) {
    case EfiResetWarm: return "warm";
    case EfiResetShutdown: return "shutdown";
    case EfiResetPlatformSpecific: return "platform-specific";
    default: return "cold";
  }
}

// A boot ends the run unless it reset with reboots left (a shutdown always ends it).
bool EndsTheRun(const BootOutcome& outcome, unsigned boot, unsigned reboots) {
  return outcome.end != BootOutcome::End::Reset || boot > reboots || outcome.resetType == EfiResetShutdown;
}

// Saves the RAM disk of the boot that ends the run; false (with the reason on `err`) when
// it cannot.
bool SaveRamDisk(Machine& machine, const std::filesystem::path& file, std::ostream& err) {
  const EFI_STATUS status = machine.Storage().SaveRamDisk(file);
  if (!EFI_ERROR(status)) return true;
  err << "velk-sim: --save-ramdisk " << file.string() << ": "
      << (status == EFI_NOT_FOUND ? std::string("no RAM disk was registered in the last boot of the run")
                                  : "the image cannot be written (" + StatusName(status) + ")")
      << "\n";
  return false;
}

// Writes the graphics output of the boot that ends the run; false (with the reason on
// `err`) when it cannot.
bool SaveScreenshot(Machine& machine, const std::filesystem::path& file, std::ostream& err) {
  try {
    machine.Graphics().SaveScreenshot(file);
    return true;
  } catch (const std::exception& e) {
    err << "velk-sim: --screenshot " << file.string() << ": " << e.what() << "\n";
    return false;
  }
}

constexpr int kExitInputExhausted = 3;
const char* const kInputExhaustedMessage = "velk-sim: the input script ran out while the firmware waited for input\n";

}  // namespace

MachineSetup BaseMachineSetup(const SimOptions& o, const std::filesystem::path& stateDir, std::ostream& err) {
  MachineSetup setup;
  setup.stateDir = stateDir;
  setup.driverImages = FindDriverImages(o, err);
  setup.description = LoadPlatformDescription(o.configFile);
  setup.description.cameras.flashDir = stateDir / "cameras";
  if (o.keyScript) setup.script = host::ParseInputScript(*o.keyScript);
  setup.language = o.language;
  setup.terminal = o.textMode ? &std::cout : nullptr;
  setup.requestTextUi = o.textMode;
  setup.terminalKeyboard = o.textMode && !o.keyScript && host::TerminalKeyboard::IsTerminal(STDIN_FILENO);
  // A run a person drives follows real time; a scripted one stays on virtual time, so that its
  // waits mean the same however fast the machine is.
  setup.wallClock = (o.textMode && !o.keyScript) || o.window;
  setup.framesDir = o.framesDir;
  setup.window = o.window;
  return setup;
}

int RunBootCommand(const SimOptions& o, std::ostream& out, std::ostream& err) {
  if (!o.arguments.empty()) throw UsageError("boot: unexpected '" + o.arguments[0] + "'");
  StateDirectory state(o.stateDir);
  MachineSetup setup = BaseMachineSetup(o, state.path(), err);
  EmbeddedDeviceWorkingCopy embedded(setup.description.embeddedDevice ? &*setup.description.embeddedDevice : nullptr);
  bool camerasUpdatedInRun = true;
  for (unsigned boot = 1;; ++boot) {
    setup.traceFile = TraceFileOfBoot(o.traceFile, boot);
    setup.enterSetup = o.enterSetup && boot == 1;
    if (boot == 1) setup.recordFile = o.recordFile;
    else setup.recordFile.clear();
    if (boot > 1) setup.cameraUpdates.clear();
    else setup.cameraUpdates = o.cameraUpdates;
    // While the screen is shown live, the boot's messages wait until it is gone.
    std::ostringstream deferred;
    std::ostream& log = o.textMode ? deferred : out;
    BootOutcome outcome;
    bool saved = true;
    bool shot = true;
    {
      Machine machine(setup, log);
      outcome = machine.RunToReadyToBoot();
      if (outcome.end == BootOutcome::End::Normal) outcome = machine.RunBootManager();
      if (!o.textMode) PrintScreen(machine.Consoles().ScreenLines(), out);
      if (machine.DroppedPointerEvents())
        log << "velk-sim: note: " << machine.DroppedPointerEvents()
            << " scripted pointer or touch events had no pointer device to go to\n";
      if (!o.screenshotFile.empty() && EndsTheRun(outcome, boot, o.reboots))
        shot = SaveScreenshot(machine, o.screenshotFile, err);
      if (outcome.end == BootOutcome::End::Reset) setup.script = machine.RemainingScript();
      for (const std::string& failure : machine.CameraUpdateFailures()) err << "velk-sim: " << failure << "\n";
      camerasUpdatedInRun = camerasUpdatedInRun && machine.CameraUpdateFailures().empty();
      if (!o.saveRamDiskFile.empty() && EndsTheRun(outcome, boot, o.reboots))
        saved = SaveRamDisk(machine, o.saveRamDiskFile, err);
    }
    out << deferred.str();
    int status = 0;
    switch (outcome.end) {
      case BootOutcome::End::InputExhausted:
        err << kInputExhaustedMessage;
        status = kExitInputExhausted;
        break;
      case BootOutcome::End::Normal:
        break;
      case BootOutcome::End::Reset:
        out << "reset: " << ResetName(outcome.resetType) << std::endl;
        break;
    }
    if (EndsTheRun(outcome, boot, o.reboots))
      return embedded.WriteBack(err) && saved && shot && camerasUpdatedInRun ? status : 1;
  }
}

int RunHiiBootCommand(const SimOptions& o, std::ostream& out, std::ostream& err) {
  StateDirectory state(o.stateDir);
  MachineSetup setup = BaseMachineSetup(o, state.path(), err);
  EmbeddedDeviceWorkingCopy embedded(setup.description.embeddedDevice ? &*setup.description.embeddedDevice : nullptr);
  setup.traceFile = o.traceFile;
  Machine machine(setup, err);
  BootOutcome outcome = machine.RunToReadyToBoot();
  if (outcome.end == BootOutcome::End::InputExhausted) {
    err << kInputExhaustedMessage;
    return kExitInputExhausted;
  }
  if (outcome.end == BootOutcome::End::Reset) {
    err << "velk-sim: the firmware reset (" << ResetName(outcome.resetType)
        << ") before ready-to-boot; no HII database to show\n";
    return 1;
  }
  return RunHiiCommand(o, machine, out, err);
}

}  // namespace sim
