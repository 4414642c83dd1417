#include "platform/host/core/trace.h"

#include <stdexcept>

#include "platform/host/core/clock.h"
#include "platform/host/core/guid_text.h"

namespace host {

Trace::Trace(const std::filesystem::path& file, const VirtualClock& clock) : clock_(clock) {
  if (!file.empty()) {
    out_.open(file, std::ios::out | std::ios::trunc);
    if (!out_) throw std::runtime_error("cannot open trace file " + file.string());
  }
  NameGuid(EFI_EVENT_GROUP_READY_TO_BOOT, "ready-to-boot");
  NameGuid(EFI_END_OF_DXE_EVENT_GROUP_GUID, "end-of-DXE");
  NameGuid(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES, "exit-boot-services");
  NameGuid(EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE, "virtual-address-change");
  NameGuid(EFI_EVENT_GROUP_MEMORY_MAP_CHANGE, "memory-map-change");
  NameGuid(EFI_EVENT_GROUP_RESET_SYSTEM, "reset-system");
  NameWellKnownGuids(*this);
}

Trace::~Trace() {
  if (out_.is_open()) EndRepetition();
}

void Trace::Write(UINT64 micros, const std::string& line) {
  out_ << micros << ' ' << line << '\n';
  out_.flush();
  recent_.push_back(line);
  if (recent_.size() > 2 * kMaxFoldedBlock) recent_.pop_front();
}

// Writes the count of the rounds folded, then the lines of an unfinished round.
void Trace::EndRepetition() {
  if (period_ == 0) return;
  if (rounds_ > 0) {
    out_ << lastFoldedMicros_ << " repeated " << rounds_ << " more time" << (rounds_ == 1 ? "" : "s") << ": the "
         << (period_ == 1 ? std::string("line") : std::to_string(period_) + " lines") << " above\n";
  }
  period_ = 0;
  rounds_ = 0;
  auto pending = std::move(round_);
  round_.clear();
  for (auto& [micros, line] : pending) Write(micros, line);
}

void Trace::Line(std::string_view category, std::string_view detail) {
  if (!out_.is_open()) return;
  const UINT64 micros = clock_.Now() / kTicksPerMicrosecond;
  std::string line;
  line.reserve(category.size() + 1 + detail.size());
  line.append(category).append(1, ' ').append(detail);
  if (period_ != 0) {
    // Inside a repetition: the line must be the one a period back in the block.
    const std::string& expected = recent_[recent_.size() - period_ + round_.size()];
    if (line == expected) {
      round_.emplace_back(micros, std::move(line));
      if (round_.size() == period_) {
        ++rounds_;
        lastFoldedMicros_ = micros;
        round_.clear();
      }
      return;
    }
    EndRepetition();
  }
  Write(micros, line);
  // The shortest block that the last lines repeat back to back starts a repetition.
  for (size_t p = 1; p <= kMaxFoldedBlock && 2 * p <= recent_.size(); ++p) {
    bool repeats = true;
    for (size_t i = 0; i < p && repeats; ++i)
      repeats = recent_[recent_.size() - 1 - i] == recent_[recent_.size() - 1 - i - p];
    if (repeats) {
      period_ = p;
      break;
    }
  }
}

void Trace::NameGuid(const EFI_GUID& guid, std::string name) { names_.emplace(FormatGuid(guid), std::move(name)); }

std::string Trace::GuidName(const EFI_GUID& guid) const {
  std::string text = FormatGuid(guid);
  auto it = names_.find(text);
  return it == names_.end() ? text : it->second;
}

}  // namespace host
