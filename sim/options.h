// The velk-sim command line: the command, its words, and every option.
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/camera_update.h"
#include "uefi/base.h"

namespace sim {

// A command line that cannot be run; the message says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that is wrong in itself (an unknown option or command, a missing or malformed
// value): velk-sim prints the usage and exits 2, as every Velk tool does.
class SyntaxError : public UsageError {
 public:
  using UsageError::UsageError;
};

enum class ValueFormat { Hex, Text, Ascii };

struct SimOptions {
  std::string command;                 // boot, vars, hii, help or version
  std::vector<std::string> arguments;  // the words after the command ("set", "NAME")

  // Global options.
  std::filesystem::path stateDir;
  std::filesystem::path configFile;
  std::optional<std::string> keyScript;  // script text (an @file already read)
  std::filesystem::path screenshotFile;
  std::filesystem::path framesDir;
  bool textMode = false;
  bool window = false;
  std::filesystem::path recordFile;  // boot: the first boot's input, written as a script
  std::optional<std::string> language;
  std::vector<std::string> languages;  // every --lang given, in order (gallery)
  std::filesystem::path traceFile;
  std::filesystem::path driversDir;
  unsigned reboots = 0;
  std::filesystem::path saveRamDiskFile;  // boot: the RAM disk of the run, saved at its end
  bool enterSetup = false;                // boot: the first boot enters setup
  std::vector<CameraUpdateRequest> cameraUpdates;  // boot: delivered in the first boot

  // vars.
  std::optional<std::string> guid;
  std::optional<UINT32> attributes;
  std::optional<std::string> value;        // vars set: the value as given
  ValueFormat valueFormat = ValueFormat::Hex;  // vars set: how `value` is written; vars get: how it is shown
  bool valueFormatGiven = false;               // vars get: --hex, --text or --ascii named
  bool listValues = false;                     // vars list --values

  // gallery.
  std::filesystem::path outDir;  // where the pictures, text screens and index page go
  bool check = false;            // run the machine checks; failures end with status 1

  // hii strings.
  std::optional<UINT16> stringId;
};

// Throws SyntaxError for unknown options, missing values and malformed numbers, UsageError
// for a script file or camera image that cannot be read. -h/--help
// and --version give the command "help" or "version".
SimOptions ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();
// The synopsis printed after a command-line error.
std::string UsageText();

}  // namespace sim
