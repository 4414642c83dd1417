#include <cstdint>
#include <vector>

#include "tests/platform_core/platform_fixture.h"

namespace {

using CoreMemoryTest = PlatformTest;

TEST_F(CoreMemoryTest, PoolAllocationsAreCountedUntilFreed) {
  VOID* a = nullptr;
  VOID* b = nullptr;
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 100, &a), EFI_SUCCESS);
  ASSERT_EQ(bs->AllocatePool(EfiLoaderData, 0, &b), EFI_SUCCESS);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 2u);
  EXPECT_EQ(bs->FreePool(a), EFI_SUCCESS);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 1u);
  EXPECT_EQ(bs->FreePool(a), EFI_INVALID_PARAMETER);  // twice
  int onStack;
  EXPECT_EQ(bs->FreePool(&onStack), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->FreePool(static_cast<UINT8*>(b) + 1), EFI_INVALID_PARAMETER);  // inside a block
  EXPECT_EQ(bs->FreePool(b), EFI_SUCCESS);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
  EXPECT_EQ(bs->FreePool(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(platform.BadFrees(), 3u);  // the three strays above; NULL is refused but harmless
}

TEST_F(CoreMemoryTest, InjectedFailureHitsTheChosenAllocationOnly) {
  std::vector<VOID*> buffers(2);
  EFI_PHYSICAL_ADDRESS pages = 0;
  const size_t asked = platform.AllocationsAsked();
  platform.FailAllocationAfter(2);
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &buffers[0]), EFI_SUCCESS);
  ASSERT_EQ(bs->AllocatePages(AllocateAnyPages, EfiBootServicesData, 1, &pages), EFI_SUCCESS);
  VOID* failed = nullptr;
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &failed), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(failed, nullptr);
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &buffers[1]), EFI_SUCCESS);  // only once
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 2u);
  EXPECT_EQ(platform.AllocationsAsked(), asked + 4);  // the failed one counts
  for (VOID* p : buffers) bs->FreePool(p);
  bs->FreePages(pages, 1);

  platform.FailAllocationAfter(0);
  platform.FailAllocationAfter(std::nullopt);  // disarmed again
  ASSERT_EQ(bs->AllocatePool(EfiBootServicesData, 8, &buffers[0]), EFI_SUCCESS);
  bs->FreePool(buffers[0]);
}

TEST_F(CoreMemoryTest, RejectsTypesThatCannotBeAllocated) {
  VOID* buffer;
  EFI_PHYSICAL_ADDRESS address;
  for (EFI_MEMORY_TYPE type : {EfiConventionalMemory, EfiPersistentMemory, EfiMaxMemoryType}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(bs->AllocatePool(type, 8, &buffer), EFI_INVALID_PARAMETER);
    EXPECT_EQ(bs->AllocatePages(AllocateAnyPages, type, 1, &address), EFI_INVALID_PARAMETER);
  }
  EXPECT_EQ(bs->AllocatePool(EfiBootServicesData, 8, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->AllocatePool(static_cast<EFI_MEMORY_TYPE>(0x80000001u), 8, &buffer), EFI_SUCCESS);  // OS range
  bs->FreePool(buffer);
}

TEST_F(CoreMemoryTest, PagesAreAlignedTrackedAndShownInTheMemoryMap) {
  EFI_PHYSICAL_ADDRESS address = 0;
  ASSERT_EQ(bs->AllocatePages(AllocateAnyPages, EfiRuntimeServicesData, 3, &address), EFI_SUCCESS);
  EXPECT_EQ(address % EFI_PAGE_SIZE, 0u);
  reinterpret_cast<UINT8*>(address)[3 * EFI_PAGE_SIZE - 1] = 0x5A;  // the whole range is usable
  // One call counts as one allocation, however many pages it covers.
  EXPECT_EQ(platform.OutstandingPageAllocations(), 1u);

  UINTN size = 0, key = 0, descriptorSize = 0;
  UINT32 version = 0;
  // The first call only asks for sizes: it fails but fills in size and descriptorSize, from which
  // the buffer is made.
  ASSERT_EQ(bs->GetMemoryMap(&size, nullptr, &key, &descriptorSize, &version), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(descriptorSize, sizeof(EFI_MEMORY_DESCRIPTOR));
  std::vector<EFI_MEMORY_DESCRIPTOR> map(size / descriptorSize);
  ASSERT_EQ(bs->GetMemoryMap(&size, map.data(), &key, &descriptorSize, &version), EFI_SUCCESS);
  bool listed = false;
  for (const auto& d : map)
    listed |= d.PhysicalStart == address && d.NumberOfPages == 3 && d.Type == EfiRuntimeServicesData;
  EXPECT_TRUE(listed);

  // Pages must be given back exactly as allocated. A wrong count at the right start and an address
  // inside the range are both refused, and the range stays allocated for the full free below.
  EXPECT_EQ(bs->FreePages(address, 2), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->FreePages(address + EFI_PAGE_SIZE, 1), EFI_NOT_FOUND);
  EXPECT_EQ(bs->FreePages(address, 3), EFI_SUCCESS);
  EXPECT_EQ(platform.OutstandingPageAllocations(), 0u);
  UINTN newKey = 0;
  // GetMemoryMap overwrites size with the bytes it used, so it is set back to the buffer's full
  // capacity.
  size = map.size() * sizeof(EFI_MEMORY_DESCRIPTOR);
  ASSERT_EQ(bs->GetMemoryMap(&size, map.data(), &newKey, &descriptorSize, &version), EFI_SUCCESS);
  EXPECT_NE(newKey, key);  // the map changed
}

}  // namespace
