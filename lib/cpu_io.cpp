/*
 * Gives access to I/O ports, the time-stamp counter, MSRs and CPUID, with one of two sets of
 * definitions chosen by VELK_PE_TARGET. One set executes the instructions directly; the other asks
 * Cpu() for the protocol at each call and falls back to a fixed result when it gets none. Both
 * define the same functions plus a local Cpuid, on which the shared AsmCpuid functions at the end
 * are built.
 */
#include "lib/cpu_io.h"

#include "velk/cpu_access.h"

#if defined(VELK_PE_TARGET)

namespace {
VELK_CPU_REGISTERS Cpuid(UINT32 leaf, UINT32 subLeaf) {
  VELK_CPU_REGISTERS r;
  // ECX is loaded as well as EAX because some leaves select their data by sub-leaf. Volatile keeps
  // the instruction even when its results look unused.
  asm volatile("cpuid" : "=a"(r.Eax), "=b"(r.Ebx), "=c"(r.Ecx), "=d"(r.Edx) : "a"(leaf), "c"(subLeaf));
  return r;
}
}  // namespace

UINT8 IoRead8(UINTN Port) {
  UINT8 v;
  // "Nd" lets a constant port below 256 be encoded in the instruction and puts others in DX. Ports
  // are 16 bits wide, so higher bits of Port are dropped: 0x10060 reads port 0x60.
  asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(static_cast<UINT16>(Port)));
  return v;
}
UINT16 IoRead16(UINTN Port) {
  UINT16 v;
  asm volatile("inw %w1, %w0" : "=a"(v) : "Nd"(static_cast<UINT16>(Port)));
  return v;
}
UINT32 IoRead32(UINTN Port) {
  UINT32 v;
  asm volatile("inl %w1, %0" : "=a"(v) : "Nd"(static_cast<UINT16>(Port)));
  return v;
}
UINT8 IoWrite8(UINTN Port, UINT8 Value) {
  asm volatile("outb %b0, %w1" : : "a"(Value), "Nd"(static_cast<UINT16>(Port)));
  return Value;
}
UINT16 IoWrite16(UINTN Port, UINT16 Value) {
  asm volatile("outw %w0, %w1" : : "a"(Value), "Nd"(static_cast<UINT16>(Port)));
  return Value;
}
UINT32 IoWrite32(UINTN Port, UINT32 Value) {
  asm volatile("outl %0, %w1" : : "a"(Value), "Nd"(static_cast<UINT16>(Port)));
  return Value;
}
UINT64 AsmReadTsc() {
  UINT32 low, high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  // The counter arrives in two halves, high in EDX and low in EAX. The high half is widened before
  // the shift, as shifting a 32-bit value by 32 is undefined.
  return (static_cast<UINT64>(high) << 32) | low;
}
UINT64 AsmReadMsr64(UINT32 Index) {
  UINT32 low, high;
  asm volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(Index));
  return (static_cast<UINT64>(high) << 32) | low;
}
UINT64 AsmWriteMsr64(UINT32 Index, UINT64 Value) {
  // The reverse split: the low half goes to EAX and the high half to EDX.
  asm volatile("wrmsr" : : "c"(Index), "a"(static_cast<UINT32>(Value)), "d"(static_cast<UINT32>(Value >> 32)));
  return Value;
}

#else  // host: through the platform's CPU access protocol

#include "lib/protocol_cache.h"

namespace {

constinit ProtocolCache mCpuAccess = {&VELK_CPU_ACCESS_PROTOCOL_GUID};

// May return NULL, so each caller tests the result before using it.
VELK_CPU_ACCESS_PROTOCOL* Cpu() { return LocateCached<VELK_CPU_ACCESS_PROTOCOL>(mCpuAccess); }

VELK_CPU_REGISTERS Cpuid(UINT32 leaf, UINT32 subLeaf) {
  // Zeroed first, so without the protocol every register reads as 0.
  VELK_CPU_REGISTERS r = {};
  if (auto* cpu = Cpu()) cpu->CpuId(leaf, subLeaf, &r);
  return r;
}

}  // namespace

UINT8 IoRead8(UINTN Port) {
  auto* cpu = Cpu();
  return cpu != nullptr ? cpu->IoRead8(static_cast<UINT16>(Port)) : 0xFF;
}
UINT16 IoRead16(UINTN Port) {
  auto* cpu = Cpu();
  return cpu != nullptr ? cpu->IoRead16(static_cast<UINT16>(Port)) : 0xFFFF;
}
UINT32 IoRead32(UINTN Port) {
  auto* cpu = Cpu();
  return cpu != nullptr ? cpu->IoRead32(static_cast<UINT16>(Port)) : 0xFFFFFFFF;
}
UINT8 IoWrite8(UINTN Port, UINT8 Value) {
  if (auto* cpu = Cpu()) cpu->IoWrite8(static_cast<UINT16>(Port), Value);
  return Value;
}
UINT16 IoWrite16(UINTN Port, UINT16 Value) {
  if (auto* cpu = Cpu()) cpu->IoWrite16(static_cast<UINT16>(Port), Value);
  return Value;
}
UINT32 IoWrite32(UINTN Port, UINT32 Value) {
  if (auto* cpu = Cpu()) cpu->IoWrite32(static_cast<UINT16>(Port), Value);
  return Value;
}
UINT64 AsmReadTsc() {
  auto* cpu = Cpu();
  // Without the protocol the counter stays at 0, so a loop that waits for it to advance would not
  // end.
  return cpu != nullptr ? cpu->ReadTsc() : 0;
}
UINT64 AsmReadMsr64(UINT32 Index) {
  auto* cpu = Cpu();
  return cpu != nullptr ? cpu->ReadMsr(Index) : 0;
}
UINT64 AsmWriteMsr64(UINT32 Index, UINT64 Value) {
  if (auto* cpu = Cpu()) cpu->WriteMsr(Index, Value);
  return Value;
}

#endif

UINT32 AsmCpuidEx(UINT32 Index, UINT32 SubIndex, UINT32* Eax, UINT32* Ebx, UINT32* Ecx, UINT32* Edx) {
  // One execution fills all four registers, so the values handed out belong to the same query.
  const VELK_CPU_REGISTERS r = Cpuid(Index, SubIndex);
  if (Eax != nullptr) *Eax = r.Eax;
  if (Ebx != nullptr) *Ebx = r.Ebx;
  if (Ecx != nullptr) *Ecx = r.Ecx;
  if (Edx != nullptr) *Edx = r.Edx;
  return Index;
}
UINT32 AsmCpuid(UINT32 Index, UINT32* Eax, UINT32* Ebx, UINT32* Ecx, UINT32* Edx) {
  // Sub-leaf 0 is passed explicitly, so leaves that depend on ECX give a defined answer.
  return AsmCpuidEx(Index, 0, Eax, Ebx, Ecx, Edx);
}
