// The platform trace: one line per noteworthy firmware event (protocol install, uninstall
// and locate, event signals, variable writes, resets), written when a trace file is set.
// Other modules add their own lines through Line(). Each line: virtual time in
// microseconds, a category word, the detail.
#pragma once
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "uefi/uefi.h"

namespace host {

class VirtualClock;

class Trace {
 public:
  // An empty path disables the trace; throws std::runtime_error when the file cannot be opened.
  Trace(const std::filesystem::path& file, const VirtualClock& clock);

  bool Enabled() const { return out_.is_open(); }
  void Line(std::string_view category, std::string_view detail);

  // Names to print in place of a GUID (event groups, well-known protocols).
  void NameGuid(const EFI_GUID& guid, std::string name);
  std::string GuidName(const EFI_GUID& guid) const;

 private:
  std::ofstream out_;
  const VirtualClock& clock_;
  std::map<std::string, std::string> names_;  // by FormatGuid text
};

}  // namespace host
