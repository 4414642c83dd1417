// velk-sim's view of the global boot variables in a state directory: `vars list --values`
// and `vars get` decoding BootOrder, DriverOrder, BootNext, BootCurrent and the numbered load
// options (description, device path as text, optional data), and `vars get --text`.
// Input: a byte choosing the variable's name, then its bytes.
#include <sstream>
#include <string>
#include <unistd.h>

#include "fuzz/support/fuzz_platform.h"
#include "platform/host/core/device_path_util.h"
#include "platform/host/variables/variable_store.h"
#include "sim/options.h"
#include "sim/vars_command.h"

namespace {

constexpr const char* kNames[] = {"BootOrder",   "DriverOrder",   "BootNext",           "BootCurrent", "Boot0001",
                                  "Driver00A0", "SysPrep0002", "PlatformRecovery0003", "Boot000g"};

// A state directory of this process's own, removed when it exits.
struct OwnDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("velk-fuzz-vars-" + std::to_string(getpid()));
  ~OwnDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& StateDir() {
  static const OwnDir dir;
  return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 8192) return 0;
  const std::string name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  std::error_code ec;
  std::filesystem::remove_all(StateDir(), ec);
  std::filesystem::create_directories(StateDir(), ec);
  {
    host::VariableStore store(StateDir());
    const std::u16string name16 = host::ToUtf16(name);
    const EFI_GUID global = EFI_GLOBAL_VARIABLE;
    if (EFI_ERROR(store.Set(name16.c_str(), &global,
                            EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                            size - 1, data + 1)))
      return 0;
  }
  std::ostringstream out, err;
  sim::SimOptions list;
  list.stateDir = StateDir();
  list.arguments = {"list"};
  list.listValues = true;
  sim::RunVarsCommand(list, out, err);
  sim::SimOptions get;
  get.stateDir = StateDir();
  get.arguments = {"get", name};
  sim::RunVarsCommand(get, out, err);
  get.valueFormat = sim::ValueFormat::Text;  // `vars get --text`: the bytes as UTF-16 text, if they are
  get.valueFormatGiven = true;
  sim::RunVarsCommand(get, out, err);
  return 0;
}
