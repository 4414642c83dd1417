/*
 * Checks that the library's port, TSC, CPUID and MSR accessors reach a simulated CPU instead of
 * real hardware. The fixture binds the library to a host platform and installs that platform's CPU
 * access. Test bodies then call the ordinary accessors and set up the other side through
 * host::CurrentCpu() or the platform clock. The library binding is global, so it is made before a
 * test body and cleared after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "platform/host/cpu/cpu_model.h"
#include "platform/host/platform.h"

namespace {

class HostCpu : public ::testing::Test {
 protected:
  HostCpu() {
    VelkLibInit(platform_.FirmwareImageHandle(), platform_.SystemTable());
    host::InstallCpuAccess(platform_);
  }
  // This body runs before platform_ is destroyed, so the library lets go of the tables while they
  // still exist.
  ~HostCpu() override { VelkLibInit(nullptr, nullptr); }
  host::Platform platform_;
};

TEST_F(HostCpu, PortsReachTheirHandlersAndUnclaimedPortsFloat) {
  UINT8 bank[256] = {};
  UINT8 index = 0;
  host::CpuModel& cpu = host::CurrentCpu();
  cpu.AddPortHandler(0x72, 0x73,
                     {[&](UINT16 port, unsigned) -> UINT32 { return port == 0x73 ? bank[index] : index; },
                      [&](UINT16 port, unsigned, UINT32 value) {
                        if (port == 0x72) index = static_cast<UINT8>(value);
                        else bank[index] = static_cast<UINT8>(value);
                      }});
  // Port 0x72 selects a slot of bank and port 0x73 accesses it, so this pair stores 1 in
  // bank[0x6B].
  IoWrite8(0x72, 0x6B);
  IoWrite8(0x73, 0x01);
  EXPECT_EQ(bank[0x6B], 1);
  IoWrite8(0x72, 0x6B);
  EXPECT_EQ(IoRead8(0x73), 1);
  EXPECT_EQ(IoRead8(0x80), 0xFF);
  EXPECT_EQ(IoRead16(0x80), 0xFFFF);
  EXPECT_EQ(IoRead32(0x80), 0xFFFFFFFFu);

  // A later claim wins where ranges overlap, and removing it uncovers the earlier one.
  const int id = cpu.AddPortHandler(0x73, 0x73, {[](UINT16, unsigned) -> UINT32 { return 0x5A; }, nullptr});
  EXPECT_EQ(IoRead8(0x73), 0x5A);
  cpu.RemovePortHandler(id);
  EXPECT_EQ(IoRead8(0x73), 1);
}

TEST_F(HostCpu, TscFollowsTheVirtualClock) {
  const UINT64 before = AsmReadTsc();
  platform_.AdvanceTime(10'000'000);  // one second
  EXPECT_EQ(AsmReadTsc() - before, host::CpuModel::kDefaultTscHz);
}

TEST_F(HostCpu, CpuidTableAndMsrs) {
  UINT32 eax = 0, ebx = 0, ecx = 0, edx = 0;
  AsmCpuid(0, &eax, &ebx, &ecx, &edx);
  // Leaf 0 spells the vendor in EBX, EDX, ECX order, hence the order of the copies. The 13th byte
  // stays zero as the terminator.
  char vendor[13] = {};
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  EXPECT_STREQ(vendor, "VelkVirtCPU!");
  EXPECT_GE(eax, 0x16u);
  host::CurrentCpu().SetCpuid(7, 0, {0, 0x11, 0, 0});
  AsmCpuidEx(7, 0, nullptr, &ebx, nullptr, nullptr);
  EXPECT_EQ(ebx, 0x11u);
  // A leaf that is not in the table reads as zero.
  AsmCpuid(0x12345, &eax, nullptr, nullptr, nullptr);
  EXPECT_EQ(eax, 0u);

  EXPECT_EQ(AsmReadMsr64(0x1A0), 0u);
  AsmWriteMsr64(0x1A0, 0x1234567890ull);
  EXPECT_EQ(AsmReadMsr64(0x1A0), 0x1234567890ull);
  // The microcode revision appears in MSR 0x8B after CPUID leaf 1.
  host::CurrentCpu().SetMicrocodeRevision(0xDE);
  // The zero written here must be replaced by leaf 1, which puts the revision in the upper 32
  // bits.
  AsmWriteMsr64(0x8B, 0);
  AsmCpuid(1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(AsmReadMsr64(0x8B) >> 32, 0xDEu);
}

}  // namespace
