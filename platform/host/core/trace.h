// The platform trace: one line per noteworthy firmware event (protocol install, uninstall
// and locate, event signals, variable reads and writes, resets), written when a trace file
// is set. Other modules add their own lines through Line(). Each line: virtual time in
// microseconds, a category word, the detail. GUIDs known to the platform print as their
// names. A block of up to kMaxFoldedBlock lines that repeats back to back (a polling loop)
// is written twice and then folded into one "repeated" line with the count.
#pragma once
#include <filesystem>
#include <fstream>
#include <deque>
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
  ~Trace();  // writes the count of a repetition still open
  static constexpr size_t kMaxFoldedBlock = 8;

  bool Enabled() const { return out_.is_open(); }
  void Line(std::string_view category, std::string_view detail);

  // Names to print in place of a GUID (event groups, well-known protocols).
  void NameGuid(const EFI_GUID& guid, std::string name);
  std::string GuidName(const EFI_GUID& guid) const;

 private:
  std::ofstream out_;
  const VirtualClock& clock_;
  void Write(UINT64 micros, const std::string& line);
  void EndRepetition();
  std::map<std::string, std::string> names_;  // by FormatGuid text
  // Folding: the last lines written (category and detail), and while a block repeats its
  // length, the lines of the current round so far and the rounds folded.
  std::deque<std::string> recent_;
  size_t period_ = 0;
  std::deque<std::pair<UINT64, std::string>> round_;
  UINT64 rounds_ = 0;
  UINT64 lastFoldedMicros_ = 0;
};

// The names of the GUIDs the project's headers define (generated from include/).
void NameWellKnownGuids(Trace& trace);

}  // namespace host
