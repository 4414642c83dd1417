/*
 * Connects the CMOS bank to the processor model's port handlers. A write to the index port selects
 * a byte, which later data port accesses read or change. The handlers look up the current bank on
 * each access, so a claim made for an earlier bank still reaches the one installed last.
 */
#include "platform/host/components/extended_cmos_model.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/core/trace.h"
#include "platform/host/cpu/cpu_model.h"

namespace host {
namespace {

std::unique_ptr<ExtendedCmos> gCmos;

// Works as a mask because the size, 128, is a power of two: index 0xEB becomes 0x6B, which stays
// within bytes_.
constexpr UINT8 kIndexMask = EXTENDED_CMOS_SIZE - 1;

void EnsureCpuAccess(Platform& platform) {
  VOID* cpu = nullptr;
  if (EFI_ERROR(platform.BootServices()->LocateProtocol(&VELK_CPU_ACCESS_PROTOCOL_GUID, nullptr, &cpu)))
    InstallCpuAccess(platform);
}

}  // namespace

UINT32 ExtendedCmos::PortRead(UINT16 port) const {
  return port == EXTENDED_CMOS_INDEX_PORT ? index_ : bytes_[index_];
}

void ExtendedCmos::PortWrite(UINT16 port, UINT32 value) {
  if (port == EXTENDED_CMOS_INDEX_PORT) {
    index_ = static_cast<UINT8>(value) & kIndexMask;
    return;
  }
  bytes_[index_] = static_cast<UINT8>(value);
  Trace& trace = Platform::Current().TraceLog();
  if (trace.Enabled()) {
    char detail[32];
    std::snprintf(detail, sizeof(detail), "%u = 0x%02X", index_, bytes_[index_]);
    trace.Line("cmos-write", detail);
  }
}

ExtendedCmos& InstallExtendedCmos(Platform& platform, const std::map<UINT8, UINT8>& initialBytes) {
  EnsureCpuAccess(platform);
  gCmos = std::make_unique<ExtendedCmos>();
  // SetByte wraps the index, so 0x80 lands on byte 0. The map is walked in ascending order, so a
  // value given for 0x80 wins over one given for 0x00.
  for (const auto& [index, value] : initialBytes) gCmos->SetByte(index, value);
  CpuModel& cpu = CurrentCpu();
  // A claim made again on the same model shadows the earlier one. Only the low byte of a
  // wider access reaches the 8-bit registers.
  cpu.AddPortHandler(
      EXTENDED_CMOS_INDEX_PORT, EXTENDED_CMOS_DATA_PORT,
      PortHandler{[](UINT16 port, unsigned) { return CurrentExtendedCmos().PortRead(port); },
                  [](UINT16 port, unsigned, UINT32 value) { CurrentExtendedCmos().PortWrite(port, value); }});
  return *gCmos;
}

ExtendedCmos& CurrentExtendedCmos() {
  if (!gCmos) {
    std::fprintf(stderr, "velk: no extended CMOS installed (host::InstallExtendedCmos)\n");
    std::abort();
  }
  return *gCmos;
}

}  // namespace host
