/*
 * Exercises pool memory, raw copying and comparison, the intrusive list and the span views. The
 * pool tests run on fake::Firmware, which counts live allocations, keeps the contents of freed
 * blocks and can be told to refuse requests. That lets a test see what a block held after its
 * pointer is gone. The firmware object has to exist before the first allocation of a test; the
 * other tests work on locals.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "lib/list.h"
#include "lib/pool.h"
#include "lib/span.h"
#include "lib/unicode_string.h"
#include "tests/lib/fake_firmware.h"

namespace {

// An empty vector also counts as all zero.
bool AllZero(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes)
    if (b != 0) return false;
  return true;
}

TEST(Pool, FreeClearsThePointerAndSecretsAreZeroedFirst) {
  fake::Firmware firmware;
  auto* plain = static_cast<UINT8*>(AllocateCopyPool(4, "abc"));
  FreePool(plain);
  EXPECT_EQ(plain, nullptr);
  FreePool(plain);  // a second free of the cleared pointer does nothing
  // The contrast matters: a plain free leaves the letters in the block, so the zeros seen below
  // come from the secure variants and not from the fake.
  EXPECT_FALSE(AllZero(firmware.FreedContents().back()));

  auto* password = static_cast<CHAR16*>(AllocateCopyPool(StrSize(u"s3cret"), u"s3cret"));
  SecureFreeString(password);
  EXPECT_EQ(password, nullptr);
  EXPECT_TRUE(AllZero(firmware.FreedContents().back()));

  auto* key = static_cast<UINT8*>(AllocatePool(16));
  // A non-zero fill, so that zeros in the freed block can only come from the secure free.
  std::memset(key, 0xA5, 16);
  SecureFreePool(key, 16);
  EXPECT_EQ(key, nullptr);
  EXPECT_TRUE(AllZero(firmware.FreedContents().back()));
  {
    SecretBuffer secret = SecretBuffer::Allocate(8);
    ASSERT_TRUE(secret);
    std::memset(secret.Data(), 0x5A, 8);
    // The move empties the source, so the block is wiped and released once, when moved leaves its
    // scope.
    SecretBuffer moved = velk::move(secret);
    EXPECT_FALSE(secret);
  }
  EXPECT_TRUE(AllZero(firmware.FreedContents().back()));
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(Pool, PoolPtrFreesOnEveryPath) {
  fake::Firmware firmware;
  {
    PoolPtr<UINT32> numbers = PoolPtr<UINT32>::AllocateZeroed(4);
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers[3], 0u);
    PoolPtr<UINT32> other = velk::move(numbers);
    EXPECT_FALSE(numbers);
    PoolPtr<CHAR16> empty;
    EXPECT_EQ(*empty.OutParam(), nullptr);
  }
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);

  PoolPtr<CHAR16> text(static_cast<CHAR16*>(AllocateCopyPool(StrSize(u"x"), u"x")));
  // A callee storing through the slot would overwrite the only pointer to the old block, so that
  // block has to go first.
  CHAR16** out = text.OutParam();  // frees what it held
  EXPECT_EQ(*out, nullptr);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);

  // 2^62 - 1 elements of 8 bytes make 2^65 - 8 bytes, more than a 64-bit size can hold.
  EXPECT_FALSE(PoolPtr<UINT64>::AllocateZeroed(~0ull / 4));  // size overflows
  firmware.FailAllocations(true);
  EXPECT_EQ(AllocateZeroPool(8), nullptr);
  EXPECT_FALSE(SecretBuffer::Allocate(8));
}

TEST(Pool, ReallocateKeepsContentsAndTheOldBufferOnFailure) {
  fake::Firmware firmware;
  auto* buffer = static_cast<CHAR8*>(AllocateCopyPool(4, "abc"));
  // The old size tells how much to copy and the added tail is zeroed. Success also releases the
  // old block, so buffer must not be used or freed afterwards.
  auto* grown = static_cast<CHAR8*>(ReallocatePool(4, 8, buffer));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "abc");
  EXPECT_EQ(grown[7], 0);
  firmware.FailAllocations(true);
  EXPECT_EQ(ReallocatePool(8, 16, grown), nullptr);
  EXPECT_STREQ(grown, "abc");  // still ours
  FreePool(grown);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

TEST(Memory, CopyHandlesOverlapAndCompareIsUnsigned) {
  char text[] = "abcdef";
  // The ranges overlap with the target higher up. A plain forward copy would read bytes it had
  // just written and give "ababab".
  CopyMem(text + 2, text, 4);
  EXPECT_STREQ(text, "ababcd");
  CopyMem(text, text + 2, 4);
  EXPECT_STREQ(text, "abcdcd");
  const UINT8 a[] = {1, 0x80}, b[] = {1, 0x7F};
  // As signed bytes 0x80 would be -128 and sort below 0x7F.
  EXPECT_GT(CompareMem(a, b, 2), 0);
  EXPECT_EQ(CompareMem(a, b, 1), 0);
  UINT32 pixels[3];
  SetMem32(pixels, sizeof(pixels), 0xFF00FF00);
  EXPECT_EQ(pixels[2], 0xFF00FF00u);
}

// The link is not the first member, so ContainerOf has to subtract a real offset to get back to
// the record.
struct Record {
  UINT32 signature;
  LIST_ENTRY link;
  int value;
};

TEST(List, InsertRemoveAndWalk) {
  LIST_ENTRY head;
  InitializeListHead(&head);
  EXPECT_TRUE(IsListEmpty(&head));
  Record one{1, {}, 10}, two{2, {}, 20}, three{3, {}, 30};
  // Going in as two at the tail, one at the head and three at the tail gives the order 1, 2, 3.
  InsertTailList(&head, &two.link);
  InsertHeadList(&head, &one.link);
  InsertTailList(&head, &three.link);
  EXPECT_EQ(ListLength(&head), 3u);

  std::vector<int> seen;
  for (LIST_ENTRY* link = GetFirstNode(&head); !IsNull(&head, link); link = GetNextNode(&head, link))
    seen.push_back(ContainerOf(link, &Record::link)->value);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(IsNodeAtEnd(&head, &three.link));

  // Returns the node that followed the removed one and clears the removed node's links.
  EXPECT_EQ(RemoveEntryList(&two.link), &three.link);
  EXPECT_EQ(two.link.ForwardLink, nullptr);
  EXPECT_EQ(GetPreviousNode(&head, &three.link), &one.link);
  RemoveEntryList(&one.link);
  RemoveEntryList(&three.link);
  EXPECT_TRUE(IsListEmpty(&head));
}

TEST(Span, SubviewsStayInsideTheRange) {
  const UINT8 bytes[] = {1, 2, 3, 4, 5};
  ByteSpan all(bytes);
  EXPECT_EQ(all.Size(), 5u);
  EXPECT_EQ(all.Subspan(3).Size(), 2u);
  EXPECT_EQ(all.Subspan(3)[0], 4);
  EXPECT_EQ(all.Subspan(1, 2).Size(), 2u);
  EXPECT_EQ(all.Subspan(4, 100).Size(), 1u);
  // A start equal to the size gives an empty view; a start past it gives a null one instead of a
  // pointer outside the array.
  EXPECT_TRUE(all.Subspan(5).Empty());
  EXPECT_EQ(all.Subspan(99).Data(), nullptr);
  EXPECT_EQ(StringSpan(u"abc").Size(), 3u);
  EXPECT_TRUE(StringSpan(nullptr).Empty());
  int sum = 0;
  for (UINT8 b : all.First(3)) sum += b;
  EXPECT_EQ(sum, 6);
}

}  // namespace
