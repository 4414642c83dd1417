// The hit-target registry: ids in order, lookups across page boundaries, released ids
// handed out again.
#include <vector>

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

// A setup left open on a form that rebuilds itself: every rebuild releases the ids of the
// statements it drops and registers the new ones. Ids stay nonzero and unique among the
// live objects, and the registry keeps the size of one rebuild.
TEST_F(HitTargetsTest, RebuildsReuseReleasedIdsForALongSession) {
  constexpr UINT32 kControls = 8;      // live for the whole session
  constexpr UINT32 kStatements = 256;  // one form's statements, built again every round
  constexpr UINT32 kRebuilds = 100000;
  std::vector<int> controls(kControls), statements(kStatements);
  for (int& control : controls) ASSERT_NE(UiRegisterHitTarget(&control), 0u);
  std::vector<UINT32> ids(kStatements);
  std::vector<UINT32> owner(kControls + kStatements + 1, 0);  // round + 1 that used each id
  size_t pool = 0;
  for (UINT32 round = 0; round < kRebuilds; ++round) {
    for (UINT32 i = 0; i < kStatements; ++i) {
      ids[i] = UiRegisterHitTarget(&statements[i]);
      ASSERT_NE(ids[i], 0u) << "round " << round;
      ASSERT_LE(ids[i], kControls + kStatements) << "round " << round;
      ASSERT_NE(owner[ids[i]], round + 1) << "id " << ids[i] << " given twice in round " << round;
      owner[ids[i]] = round + 1;
    }
    for (UINT32 i = 0; i < kStatements; i += 37) ASSERT_EQ(UiLookupHitTarget(ids[i]), &statements[i]);
    for (UINT32 id : ids) UiReleaseHitTarget(id);
    if (round == 0) pool = OutstandingPool();
  }
  EXPECT_EQ(OutstandingPool(), pool) << "no growth after the first rebuild";
  EXPECT_EQ(UiLookupHitTarget(ids[0]), nullptr) << "a released id finds nothing";
  for (UINT32 i = 0; i < kControls; ++i) EXPECT_EQ(UiLookupHitTarget(i + 1), &controls[i]);
  // Releasing again, or an id never handed out, changes nothing.
  UiReleaseHitTarget(ids.back());
  UiReleaseHitTarget(0);
  UiReleaseHitTarget(0x123456);
  int late;
  EXPECT_EQ(UiRegisterHitTarget(&late), ids.back()) << "the last released id comes back first";
  EXPECT_NE(UiRegisterHitTarget(&late), ids.back()) << "and only once";
}

}  // namespace
}  // namespace screentest
