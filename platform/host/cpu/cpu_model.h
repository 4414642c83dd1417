// The host's model of the processor behind VELK_CPU_ACCESS_PROTOCOL.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "uefi/base.h"
#include "velk/cpu_access.h"

namespace host {

class Platform;

// A device on the I/O bus. Width is 1, 2 or 4 bytes.
struct PortHandler {
  std::function<UINT32(UINT16 port, unsigned width)> read;
  std::function<void(UINT16 port, unsigned width, UINT32 value)> write;
};

class CpuModel {
 public:
  static constexpr UINT64 kDefaultTscHz = 2'000'000'000;
  static constexpr UINT32 kMicrocodeSignatureMsr = 0x8B;  // IA32_BIOS_SIGN_ID

  explicit CpuModel(UINT64 tscHz = kDefaultTscHz);

  // Claims ports first..last (inclusive). A later claim overrides earlier ones where they
  // overlap. Returns an id for RemovePortHandler.
  int AddPortHandler(UINT16 first, UINT16 last, PortHandler handler);
  void RemovePortHandler(int id);
  // Ports nobody claims read as all ones and ignore writes, like an empty bus.
  UINT32 PortRead(UINT16 port, unsigned width);
  void PortWrite(UINT16 port, unsigned width, UINT32 value);

  // Counts at tscHz on the current platform's virtual clock.
  UINT64 ReadTsc() const;

  // Leaves not in the table read as zeros. Leaf 1 also loads the microcode revision into
  // the upper half of MSR 0x8B, as the processor does.
  void SetCpuid(UINT32 leaf, UINT32 subLeaf, const VELK_CPU_REGISTERS& registers);
  VELK_CPU_REGISTERS Cpuid(UINT32 leaf, UINT32 subLeaf);
  void SetMicrocodeRevision(UINT32 revision) { microcodeRevision_ = revision; }

  // MSRs never written read as zero.
  UINT64 ReadMsr(UINT32 index) const;
  void WriteMsr(UINT32 index, UINT64 value);

 private:
  struct PortRange {
    int id;
    UINT16 first;
    UINT16 last;
    PortHandler handler;
  };
  const PortHandler* FindPort(UINT16 port) const;

  UINT64 tscHz_;
  std::vector<PortRange> ports_;  // newest last
  int nextPortId_ = 1;
  std::map<std::pair<UINT32, UINT32>, VELK_CPU_REGISTERS> cpuid_;
  std::map<UINT32, UINT64> msrs_;
  UINT32 microcodeRevision_ = 0x000000F0;
};

// Creates the processor model for `platform` and installs VELK_CPU_ACCESS_PROTOCOL on a
// handle of its own. Replaces the model of an earlier platform.
void InstallCpuAccess(Platform& platform);
// The model installed by InstallCpuAccess, for device models that claim ports (the
// extended CMOS, ...). Aborts when none is installed.
CpuModel& CurrentCpu();

}  // namespace host
