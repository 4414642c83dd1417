/*
 * Gives a physical address range one memory type by programming variable-range MTRRs on the
 * processor that runs the code. After checking the arguments and the processor's abilities, it
 * gathers the unused register pairs and walks the range twice with NextBlock: once to count the
 * blocks, once to write a pair for each. Both walks must split the range alike, because the count
 * is what keeps the second one within the free pairs.
 */
#include "setup_ui/core/mtrr.h"

#include "lib/cpu_io.h"

namespace {

constexpr UINT32 kMtrrCapMsr = 0xFE;
constexpr UINT32 kMtrrDefTypeMsr = 0x2FF;
constexpr UINT32 kPhysBase0Msr = 0x200;  // pair i: base 0x200 + 2i, mask 0x201 + 2i
constexpr UINT64 kCapVariableCountMask = 0xFF;
constexpr UINT64 kCapWriteCombining = 1ull << 10;
constexpr UINT64 kDefTypeEnable = 1ull << 11;
constexpr UINT64 kMaskValid = 1ull << 11;
constexpr UINT32 kCpuidMtrrBit = 1u << 12;  // leaf 1, EDX
constexpr UINT64 kPageMask = 0xFFF;
constexpr UINT32 kMaxPairs = 32;

UINT32 PhysicalAddressBits() {
  UINT32 maxExtended = 0;
  AsmCpuid(0x80000000, &maxExtended, nullptr, nullptr, nullptr);
  // 36 bits is the fallback when the processor does not report its address width.
  if (maxExtended < 0x80000008) return 36;
  UINT32 eax = 0;
  AsmCpuid(0x80000008, &eax, nullptr, nullptr, nullptr);
  const UINT32 bits = eax & 0xFF;
  return bits == 0 ? 36 : bits;
}

// The largest power of two that both divides Base and fits in Remaining.
UINT64 NextBlock(UINT64 Base, UINT64 Remaining) {
  // Remaining must not be 0, for which __builtin_clzll is undefined. Base 0x3000 with 0x5000
  // remaining gives 0x1000, then 0x4000 at base 0x4000.
  UINT64 block = 1ull << (63 - __builtin_clzll(Remaining));
  if (Base != 0) {
    // Isolates the lowest set bit of Base, its natural alignment. Base 0 is aligned to any size,
    // hence the test above.
    const UINT64 alignment = Base & (~Base + 1);
    if (alignment < block) block = alignment;
  }
  return block;
}

}  // namespace

EFI_STATUS MtrrSetMemoryType(UINT64 Base, UINT64 Length, MTRR_MEMORY_TYPE Type) {
  if (Length == 0 || (Base & kPageMask) != 0 || (Length & kPageMask) != 0 || Base + Length < Base)
    return EFI_INVALID_PARAMETER;
  UINT32 edx = 0;
  AsmCpuid(1, nullptr, nullptr, nullptr, &edx);
  if ((edx & kCpuidMtrrBit) == 0) return EFI_UNSUPPORTED;
  const UINT64 capabilities = AsmReadMsr64(kMtrrCapMsr);
  if (Type == MtrrWriteCombining && (capabilities & kCapWriteCombining) == 0) return EFI_UNSUPPORTED;
  UINT32 pairCount = static_cast<UINT32>(capabilities & kCapVariableCountMask);
  if (pairCount > kMaxPairs) pairCount = kMaxPairs;

  UINT32 freePairs[kMaxPairs];
  UINT32 freeCount = 0;
  for (UINT32 i = 0; i < pairCount; ++i)
    if ((AsmReadMsr64(kPhysBase0Msr + 2 * i + 1) & kMaskValid) == 0) freePairs[freeCount++] = i;

  UINT32 needed = 0;
  for (UINT64 base = Base, left = Length; left != 0; ++needed) {
    const UINT64 block = NextBlock(base, left);
    base += block;
    left -= block;
  }
  if (needed > freeCount) return EFI_OUT_OF_RESOURCES;

  const UINT64 addressMask = (1ull << PhysicalAddressBits()) - 1;
  // The ranges are changed with the MTRRs switched off, then the old default is restored.
  const UINT64 defaultType = AsmReadMsr64(kMtrrDefTypeMsr);
  AsmWriteMsr64(kMtrrDefTypeMsr, defaultType & ~kDefTypeEnable);
  UINT32 used = 0;
  for (UINT64 base = Base, left = Length; left != 0; ++used) {
    const UINT64 block = NextBlock(base, left);
    const UINT32 pair = freePairs[used];
    AsmWriteMsr64(kPhysBase0Msr + 2 * pair, (base & addressMask) | Type);
    // The mask has ones where an address must match the base: a 2 MiB block with 36 address bits
    // gives 0xFFFE00000, or 0xFFFE00800 with the valid bit.
    AsmWriteMsr64(kPhysBase0Msr + 2 * pair + 1, (~(block - 1) & addressMask & ~kPageMask) | kMaskValid);
    base += block;
    left -= block;
  }
  AsmWriteMsr64(kMtrrDefTypeMsr, defaultType);
  return EFI_SUCCESS;
}
