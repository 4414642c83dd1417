// The hit-target registry: ids in order, lookups across page boundaries.
#include "screen_test_env.h"
#include "setup_ui/core/hit_targets.h"

namespace screentest {
namespace {

using HitTargetsTest = ScreenTest;

TEST_F(HitTargetsTest, IdsCountFromOneAndLookUpTheirObjects) {
  int objects[3];
  // Ids start at 1 because 0 stands for no target, as the lookup of 0 below shows.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UiRegisterHitTarget(&objects[i]), static_cast<UINT32>(i + 1));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UiLookupHitTarget(i + 1), &objects[i]);
  EXPECT_EQ(UiLookupHitTarget(0), nullptr);
  EXPECT_EQ(UiLookupHitTarget(4), nullptr);           // not yet registered
  EXPECT_EQ(UiLookupHitTarget(0x123456), nullptr);    // table never made
}

TEST_F(HitTargetsTest, Id256OpensTheSecondPage) {
  std::vector<int> objects(300);
  // objects[0] stays unused so that index and id agree. Id 254 leaves one free slot in the first
  // page.
  for (UINT32 id = 1; id <= 254; ++id) ASSERT_EQ(UiRegisterHitTarget(&objects[id]), id);
  const size_t before255 = OutstandingPool();
  EXPECT_EQ(UiRegisterHitTarget(&objects[255]), 255u);
  EXPECT_EQ(OutstandingPool(), before255) << "id 255 still fits the first page";
  EXPECT_EQ(UiRegisterHitTarget(&objects[256]), 256u);
  // A page covers 256 ids, the first one 0 to 255 with 0 never given out, so id 256 is the first
  // slot of the second page.
  EXPECT_EQ(OutstandingPool(), before255 + 1) << "id 256 needs a page of its own";
  EXPECT_EQ(UiLookupHitTarget(255), &objects[255]);
  EXPECT_EQ(UiLookupHitTarget(256), &objects[256]);
  // The page for 257 exists by now, but its slot is unfilled and must read as null.
  EXPECT_EQ(UiLookupHitTarget(257), nullptr);
}

TEST_F(HitTargetsTest, FreeingStartsAgainAtOneWithoutLeaks) {
  const size_t before = OutstandingPool();
  int object;
  // Ids up to 600 reach into a third page, 512 to 767, so freeing has to release more than the
  // first one.
  for (int i = 0; i < 600; ++i) UiRegisterHitTarget(&object);
  UiFreeHitTargets();
  EXPECT_EQ(OutstandingPool(), before);
  EXPECT_EQ(UiRegisterHitTarget(&object), 1u);
}

}  // namespace
}  // namespace screentest
