// Write-combining of the frame buffer through the variable MTRRs.
#include <gtest/gtest.h>

#include "driver_boot.h"
#include "platform/host/cpu/cpu_model.h"
#include "setup_ui/core/frame_buffer_cache.h"
#include "setup_ui/core/mtrr.h"
#include "setup_ui/core/ui_state.h"

namespace {

// Drives the MTRR code against a modelled processor and reads the resulting base and mask
// registers back. GiveMtrrs sets up CPUID and the MSRs first, then either the frame buffer routine
// or MtrrSetMemoryType runs. The frame buffer tests also depend on mGraphicsOutput and on the flag
// mFrameBufferWriteCombined, which makes marking a one-time step.
constexpr UINT32 kMtrrCap = 0xFE;
constexpr UINT32 kDefType = 0x2FF;
constexpr UINT64 kValid = 1ull << 11;
constexpr UINT64 kAddressMask = (1ull << 40) - 1;  // the processor below has 40 address bits

// A processor with 40 address bits, MTRRs, write-combining and `pairs` variable ranges.
void GiveMtrrs(unsigned pairs) {
  host::CpuModel& cpu = host::CurrentCpu();
  // CPUID leaf 1 reports MTRR support in EDX bit 12.
  cpu.SetCpuid(1, 0, {0, 0, 0, 1u << 12});
  // The highest extended leaf has to reach 0x80000008, or the address width set next could not be
  // looked up.
  cpu.SetCpuid(0x80000000, 0, {0x80000008, 0, 0, 0});
  cpu.SetCpuid(0x80000008, 0, {40, 0, 0, 0});
  // The low byte of the capability register is the number of variable ranges, and bit 10 says
  // write-combining is supported.
  cpu.WriteMsr(kMtrrCap, (1ull << 10) | pairs);
  cpu.WriteMsr(kDefType, kValid | 6);
}

// Base and mask registers alternate from 0x200, so pair 1 is 0x202 and 0x203.
UINT64 Base(unsigned pair) { return host::CurrentCpu().ReadMsr(0x200 + 2 * pair); }
UINT64 Mask(unsigned pair) { return host::CurrentCpu().ReadMsr(0x201 + 2 * pair); }

TEST(WriteCombining, LengthRoundsUpToEightMegabytes) {
  EXPECT_EQ(UiWriteCombiningLength(0), 0u);
  EXPECT_EQ(UiWriteCombiningLength(1), 0x800000u);
  EXPECT_EQ(UiWriteCombiningLength(1024 * 768 * 4), 0x800000u);
  EXPECT_EQ(UiWriteCombiningLength(0x800000), 0x800000u);
  // 1920 * 1080 * 4 is 8294400 bytes, just under the 8388608 of one unit, so it still needs only
  // one.
  EXPECT_EQ(UiWriteCombiningLength(1920 * 1080 * 4), 0x800000u);
  EXPECT_EQ(UiWriteCombiningLength(0x800001), 0x1000000u);
}

TEST(WriteCombining, FrameBufferGetsOneRangeOnceAndDefaultsStay) {
  DriverBoot boot;
  GiveMtrrs(8);
  // The valid bit in a mask register marks its pair as in use, so the search has to move on to
  // pair 1.
  host::CurrentCpu().WriteMsr(0x201, kValid | 0xFFF000000ull);  // pair 0 is taken
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode{};
  mode.FrameBufferBase = 0x80000000;
  mode.FrameBufferSize = 1024 * 768 * 4;
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
  gop.Mode = &mode;
  mGraphicsOutput = &gop;

  UiMarkFrameBufferWriteCombining();
  EXPECT_TRUE(mFrameBufferWriteCombined);
  EXPECT_EQ(Base(1), 0x80000000u | MtrrWriteCombining);
  // The size 0x300000 rounds up to 0x800000, which gives the mask 0xFFFF800000 plus the valid bit.
  EXPECT_EQ(Mask(1), (~0x7FFFFFull & kAddressMask) | kValid);
  EXPECT_EQ(host::CurrentCpu().ReadMsr(kDefType), kValid | 6);

  mode.FrameBufferBase = 0x90000000;
  UiMarkFrameBufferWriteCombining();  // once per boot
  EXPECT_EQ(Mask(2), 0u);
}

TEST(WriteCombining, WithoutGraphicsOutputNothingIsMarked) {
  DriverBoot boot;
  GiveMtrrs(8);
  UiMarkFrameBufferWriteCombining();
  EXPECT_FALSE(mFrameBufferWriteCombined);
  EXPECT_EQ(Mask(0), 0u);
}

TEST(WriteCombining, WithoutMtrrsTheFlagIsSetAnyway) {
  DriverBoot boot;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode{};
  mode.FrameBufferBase = 0x80000000;
  mode.FrameBufferSize = 0x300000;
  EFI_GRAPHICS_OUTPUT_PROTOCOL gop{};
  gop.Mode = &mode;
  mGraphicsOutput = &gop;
  UiMarkFrameBufferWriteCombining();
  // The flag records that marking was tried, not that a range was written.
  EXPECT_TRUE(mFrameBufferWriteCombined);
  EXPECT_EQ(Mask(0), 0u);
}

TEST(Mtrr, UnalignedRangeSplitsIntoAlignedPowersOfTwo) {
  DriverBoot boot;
  GiveMtrrs(4);
  // 4 MiB aligned, 12 MiB long: 4 MiB, then 8 MiB.
  ASSERT_EQ(MtrrSetMemoryType(0x80400000, 0xC00000, MtrrWriteCombining), EFI_SUCCESS);
  // The low byte holds the memory type, 1 for write-combining. The base is aligned to 4 MiB only,
  // so the first piece ends at 0x80800000, where the remaining 8 MiB are aligned.
  EXPECT_EQ(Base(0), 0x80400001u);
  EXPECT_EQ(Mask(0), (~0x3FFFFFull & kAddressMask) | kValid);
  EXPECT_EQ(Base(1), 0x80800001u);
  EXPECT_EQ(Mask(1), (~0x7FFFFFull & kAddressMask) | kValid);
  EXPECT_EQ(Mask(2), 0u);
}

TEST(Mtrr, RefusesWhatItCannotDoAndWritesNothing) {
  DriverBoot boot;
  struct Case {
    unsigned pairs;
    UINT64 base, length;
    EFI_STATUS expected;
  } cases[] = {
      {0, 0x80000000, 0x800000, EFI_OUT_OF_RESOURCES},
      {1, 0x80400000, 0xC00000, EFI_OUT_OF_RESOURCES},  // needs two pairs
      {4, 0x80000000, 0, EFI_INVALID_PARAMETER},
      {4, 0x80000100, 0x800000, EFI_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    GiveMtrrs(c.pairs);
    EXPECT_EQ(MtrrSetMemoryType(c.base, c.length, MtrrWriteCombining), c.expected) << c.base << " " << c.length;
    // Registers carry over between the cases, so this also catches a write left by an earlier one.
    // With one pair and two pieces, even the free pair must stay untouched.
    EXPECT_EQ(Mask(0), 0u);
  }
  host::CurrentCpu().SetCpuid(1, 0, {0, 0, 0, 0});
  EXPECT_EQ(MtrrSetMemoryType(0x80000000, 0x800000, MtrrWriteCombining), EFI_UNSUPPORTED);
}

}  // namespace
