#include "platform/host/cpu/cpu_model.h"

#include <cstring>

#include "platform/host/platform.h"

namespace host {
namespace {

constexpr UINT64 kTicksPerSecond = 10'000'000;  // the virtual clock counts 100 ns units

UINT32 AllOnes(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

// A plausible 64-bit processor: vendor string, family 6, and the TSC frequency leaves.
void SeedCpuid(std::map<std::pair<UINT32, UINT32>, VELK_CPU_REGISTERS>& table, UINT64 tscHz) {
  VELK_CPU_REGISTERS vendor{0x16, 0, 0, 0};
  const char name[] = "VelkVirtCPU!";  // EBX, EDX, ECX order
  std::memcpy(&vendor.Ebx, name, 4);
  std::memcpy(&vendor.Edx, name + 4, 4);
  std::memcpy(&vendor.Ecx, name + 8, 4);
  table[{0, 0}] = vendor;
  // Family 6, model 0x8E, stepping 10; SSE2, TSC, MSR, APIC.
  table[{1, 0}] = {0x000806EA, 0x00010800, 0x00000201, 0x178BFBFF};
  // TSC = crystal * EBX / EAX; the crystal is 1 MHz here.
  table[{0x15, 0}] = {1, static_cast<UINT32>(tscHz / 1'000'000), 1'000'000, 0};
  table[{0x16, 0}] = {static_cast<UINT32>(tscHz / 1'000'000), static_cast<UINT32>(tscHz / 1'000'000), 100, 0};
  table[{0x80000000, 0}] = {0x80000008, 0, 0, 0};
  table[{0x80000008, 0}] = {0x00003027, 0, 0, 0};  // 39-bit physical, 48-bit linear addresses
}

}  // namespace

CpuModel::CpuModel(UINT64 tscHz) : tscHz_(tscHz) { SeedCpuid(cpuid_, tscHz); }

int CpuModel::AddPortHandler(UINT16 first, UINT16 last, PortHandler handler) {
  const int id = nextPortId_++;
  ports_.push_back({id, first, last, std::move(handler)});
  return id;
}

void CpuModel::RemovePortHandler(int id) {
  std::erase_if(ports_, [id](const PortRange& r) { return r.id == id; });
}

const PortHandler* CpuModel::FindPort(UINT16 port) const {
  for (auto it = ports_.rbegin(); it != ports_.rend(); ++it)
    if (port >= it->first && port <= it->last) return &it->handler;
  return nullptr;
}

UINT32 CpuModel::PortRead(UINT16 port, unsigned width) {
  const PortHandler* handler = FindPort(port);
  if (handler == nullptr || !handler->read) return AllOnes(width);
  return handler->read(port, width) & AllOnes(width);
}

void CpuModel::PortWrite(UINT16 port, unsigned width, UINT32 value) {
  const PortHandler* handler = FindPort(port);
  if (handler != nullptr && handler->write) handler->write(port, width, value & AllOnes(width));
}

UINT64 CpuModel::ReadTsc() const {
  const UINT64 now = Platform::Current().Now();
  // Whole seconds and the remainder separately, so that long runs do not overflow.
  return (now / kTicksPerSecond) * tscHz_ + (now % kTicksPerSecond) * tscHz_ / kTicksPerSecond;
}

void CpuModel::SetCpuid(UINT32 leaf, UINT32 subLeaf, const VELK_CPU_REGISTERS& registers) {
  cpuid_[{leaf, subLeaf}] = registers;
}

VELK_CPU_REGISTERS CpuModel::Cpuid(UINT32 leaf, UINT32 subLeaf) {
  if (leaf == 1) msrs_[kMicrocodeSignatureMsr] = static_cast<UINT64>(microcodeRevision_) << 32;
  auto it = cpuid_.find({leaf, subLeaf});
  if (it == cpuid_.end()) it = cpuid_.find({leaf, 0});  // leaves without sub-leaves ignore ECX
  return it != cpuid_.end() ? it->second : VELK_CPU_REGISTERS{};
}

UINT64 CpuModel::ReadMsr(UINT32 index) const {
  auto it = msrs_.find(index);
  return it != msrs_.end() ? it->second : 0;
}

void CpuModel::WriteMsr(UINT32 index, UINT64 value) { msrs_[index] = value; }

}  // namespace host
