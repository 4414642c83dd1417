// One boot of the simulated machine: a Platform with consoles, graphics output, pointer
// devices, HII, unicode collation, storage and the setup UI's platform components, scripted
// input, the driver images, and the boot phases velk-sim runs on it. A reset or input
// that runs out ends a phase; the outcome says which.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/graphics/graphics.h"
#include "platform/host/input/input_recorder.h"
#include "platform/host/input/scripted_input.h"
#include "platform/host/input/terminal_keyboard.h"
#include "platform/host/platform.h"
#include "platform/host/pointer/pointer_devices.h"
#include "platform/host/storage/storage_stack.h"
#include "sim/camera_update.h"
#include "sim/driver_components.h"
#include "sim/platform_description.h"

namespace sim {

struct BootOutcome {
  enum class End { Normal, Reset, InputExhausted } end = End::Normal;
  EFI_RESET_TYPE resetType = EfiResetCold;
};

struct MachineSetup {
  std::filesystem::path stateDir;
  std::filesystem::path traceFile;
  std::filesystem::path driversDir;
  std::vector<std::filesystem::path> driverImages;
  PlatformDescription description;
  std::vector<host::InputEvent> script;
  std::optional<std::string> language;  // PlatformLang to set
  std::ostream* terminal = nullptr;     // live text console
  bool requestTextUi = false;           // the setup UI renders on the text console
  bool terminalKeyboard = false;        // the keyboard of this terminal is the input
  bool wallClock = false;
  bool frozenTime = false;              // the real-time clock stands still (screens compared step by step)
  std::filesystem::path framesDir;      // frame dumps of the graphics output; empty: none
  bool window = false;                  // show the graphics output in a window
  std::filesystem::path recordFile;     // write the input of the boot here as a script; empty: none
  bool enterSetup = false;              // run a setup session before ready-to-boot
  std::vector<CameraUpdateRequest> cameraUpdates;  // delivered after the device scan
};

// The languages the platform offers (PlatformLangCodes).
extern const char* const kPlatformLanguages;

class Machine {
 public:
  // Builds the platform and installs its services; throws std::runtime_error on failure.
  Machine(const MachineSetup& setup, std::ostream& log);
  ~Machine();

  // Loads and starts the drivers, signals end of DXE, connects every controller and
  // signals ready-to-boot.
  BootOutcome RunToReadyToBoot();
  // Walks the boot options; with input left, waits at a prompt for a key.
  BootOutcome RunBootManager();

  host::Platform& Platform() { return *platform_; }
  // What the platform models (graphics mode, PCDs) are configured from.
  const PlatformDescription& Description() const { return setup_.description; }
  host::Consoles& Consoles() { return *consoles_; }
  host::StorageStack& Storage() { return *storage_; }
  host::Graphics& Graphics() { return *graphics_; }
  host::ScriptedInput& Input() { return *input_; }
  // Script events not delivered yet, timed afresh from the start of a next boot.
  std::vector<host::InputEvent> RemainingScript() const;
  size_t DroppedPointerEvents() const { return input_->DroppedPointerEvents(); }
  // What went wrong with the camera updates of this boot (none: all completed).
  const std::vector<std::string>& CameraUpdateFailures() const { return cameraUpdateFailures_; }

 private:
  template <typename Phase>
  BootOutcome Guard(Phase phase);
  void SetUpLanguages(const std::optional<std::string>& language);
  void ConnectAllControllers();
  void EnterSetup();
  void AttachVolumes();

  const MachineSetup& setup_;
  std::ostream& log_;
  std::unique_ptr<host::Platform> platform_;
  std::unique_ptr<host::Consoles> consoles_;
  std::unique_ptr<host::StorageStack> storage_;
  std::unique_ptr<DriverComponents> driverComponents_;
  std::unique_ptr<host::PointerDevices> pointers_;
  std::unique_ptr<host::InputRecorder> recorder_;
  std::unique_ptr<host::Graphics> graphics_;
  std::unique_ptr<host::ScriptedInput> input_;
  std::unique_ptr<host::TerminalKeyboard> keyboard_;
  std::vector<std::string> cameraUpdateFailures_;
};

}  // namespace sim
