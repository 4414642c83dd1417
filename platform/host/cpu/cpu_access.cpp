// VELK_CPU_ACCESS_PROTOCOL on the host: the protocol functions forward to the current model.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/cpu/cpu_model.h"
#include "platform/host/platform.h"

namespace host {
namespace {

// Replaced by each InstallCpuAccess, which destroys the old model with its port handlers;
// references from CurrentCpu must not be kept across that.
std::unique_ptr<CpuModel> gCpu;

// PortRead already masks to the width, so the narrowing casts here and below lose nothing.
UINT8 EFIAPI IoRead8(UINT16 port) { return static_cast<UINT8>(CurrentCpu().PortRead(port, 1)); }
UINT16 EFIAPI IoRead16(UINT16 port) { return static_cast<UINT16>(CurrentCpu().PortRead(port, 2)); }
UINT32 EFIAPI IoRead32(UINT16 port) { return CurrentCpu().PortRead(port, 4); }
VOID EFIAPI IoWrite8(UINT16 port, UINT8 value) { CurrentCpu().PortWrite(port, 1, value); }
VOID EFIAPI IoWrite16(UINT16 port, UINT16 value) { CurrentCpu().PortWrite(port, 2, value); }
VOID EFIAPI IoWrite32(UINT16 port, UINT32 value) { CurrentCpu().PortWrite(port, 4, value); }
UINT64 EFIAPI ReadTsc() { return CurrentCpu().ReadTsc(); }
VOID EFIAPI CpuId(UINT32 leaf, UINT32 subLeaf, VELK_CPU_REGISTERS* registers) {
  // With a null pointer the lookup is skipped altogether, and so is the microcode signature update
  // that leaf 1 causes.
  if (registers != nullptr) *registers = CurrentCpu().Cpuid(leaf, subLeaf);
}
UINT64 EFIAPI ReadMsr(UINT32 index) { return CurrentCpu().ReadMsr(index); }
VOID EFIAPI WriteMsr(UINT32 index, UINT64 value) { CurrentCpu().WriteMsr(index, value); }

// Filled by position, so the order must follow the protocol's members. Static, because the
// installed interface is this very object.
VELK_CPU_ACCESS_PROTOCOL gProtocol = {IoRead8, IoRead16, IoRead32, IoWrite8, IoWrite16,
                                      IoWrite32, ReadTsc, CpuId, ReadMsr, WriteMsr};

}  // namespace

void InstallCpuAccess(Platform& platform) {
  // Created before the protocol is installed, so that a caller reaching the functions during
  // installation finds a model.
  gCpu = std::make_unique<CpuModel>();
  // A null handle asks the firmware to create a new one.
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &VELK_CPU_ACCESS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the CPU access protocol (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

CpuModel& CurrentCpu() {
  if (!gCpu) {
    std::fprintf(stderr, "velk: no CPU model installed (host::InstallCpuAccess)\n");
    std::abort();
  }
  return *gCpu;
}

}  // namespace host
