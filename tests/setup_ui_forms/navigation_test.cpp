// The navigation stack of open forms.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "setup_ui/widgets/form_navigation.h"

namespace {

// The two GUIDs differ in their first field alone, so the form set is what separates form 1 of A
// from form 1 of B.
constexpr EFI_GUID kGuidA = {0xA, 0, 0, {0}};
constexpr EFI_GUID kGuidB = {0xB, 0, 0, {0}};

// Two loaded form sets, A with forms 1 to 25 and B with form 1.
class NavigationTest : public ::testing::Test {
 protected:
  // FormIds are index + 1, so formsA[0] is form 1. The navigation code finds form sets through the
  // globals mFormSets and mFormSetCount, so both are set here, and the reset gives each test an
  // empty stack.
  void SetUp() override {
    setA.Guid = kGuidA;
    setB.Guid = kGuidB;
    for (UINT16 i = 0; i < formsA.size(); ++i) {
      formsA[i].FormId = static_cast<UINT16>(i + 1);
      formsA[i].FormSet = &setA;
      formPointersA[i] = &formsA[i];
    }
    setA.Forms = formPointersA.data();
    setA.FormCount = static_cast<UINT16>(formsA.size());
    formB.FormId = 1;
    formB.FormSet = &setB;
    setB.Forms = &formPointerB;
    setB.FormCount = 1;
    mFormSets = sets.data();
    mFormSetCount = static_cast<UINT32>(sets.size());
    UiResetNavigation();
  }
  // The globals point into this fixture's members and must not outlive them.
  void TearDown() override {
    mFormSets = nullptr;
    mFormSetCount = 0;
    UiResetNavigation();
  }

  UI_FORM_SET setA{}, setB{};
  std::array<UI_FORM, 25> formsA{};
  std::array<UI_FORM*, 25> formPointersA{};
  UI_FORM formB{};
  // Forms is an array of pointers, so this single pointer serves as B's array of one.
  UI_FORM* formPointerB = &formB;
  std::array<UI_FORM_SET*, 2> sets = {&setA, &setB};
};

TEST_F(NavigationTest, PushesNewFormsAndPopsBackToOneAlreadyOpen) {
  EXPECT_EQ(UiCurrentForm(), nullptr);
  ASSERT_EQ(UiNavigateTo(&formsA[0], nullptr), EFI_SUCCESS);
  ASSERT_EQ(UiNavigateTo(&formsA[1], nullptr), EFI_SUCCESS);
  // Same FormId in another form set is another form.
  ASSERT_EQ(UiNavigateTo(&formB, nullptr), EFI_SUCCESS);
  ASSERT_EQ(UiNavigateTo(&formsA[2], &kGuidA), EFI_SUCCESS);
  EXPECT_EQ(mNavDepth, 4u);
  EXPECT_EQ(UiCurrentForm(), &formsA[2]);
  // Slot 4 is the top entry at depth 4, so entries are counted from 1.
  EXPECT_EQ(mNavStack[4].FocusIndex, UI_NAV_NO_FOCUS);
  EXPECT_EQ(mNavStack[4].Flag, 0);

  // This form is already open at level 2, so the stack is cut from 4 to 2, dropping formB and
  // formsA[2], instead of growing to 5.
  ASSERT_EQ(UiNavigateTo(&formsA[1], nullptr), EFI_SUCCESS);
  EXPECT_EQ(mNavDepth, 2u);
  EXPECT_EQ(UiCurrentForm(), &formsA[1]);
  UiNavigateBack();
  UiNavigateBack();
  EXPECT_EQ(mNavDepth, 1u);  // never below the first form
  EXPECT_EQ(UiCurrentForm(), &formsA[0]);
}

TEST_F(NavigationTest, PushBeyondNineteenLevelsIsRefusedWithTheStackUnchanged) {
  for (UINT16 i = 0; i < UI_NAV_MAX_DEPTH; ++i) ASSERT_EQ(UiNavigateTo(&formsA[i], nullptr), EFI_SUCCESS) << i;
  // The copy takes in every slot, so a refused push that wrote an entry but left the depth alone
  // would still be caught.
  const std::array<UI_NAV_ENTRY, UI_NAV_MAX_DEPTH + 1> before = std::to_array(mNavStack);
  EXPECT_EQ(UiNavigateTo(&formsA[UI_NAV_MAX_DEPTH], nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(mNavDepth, UI_NAV_MAX_DEPTH);
  EXPECT_EQ(std::memcmp(before.data(), mNavStack, sizeof(mNavStack)), 0);
  EXPECT_EQ(UiCurrentForm(), &formsA[UI_NAV_MAX_DEPTH - 1]);
  // A form already open is still reachable at full depth.
  EXPECT_EQ(UiNavigateTo(&formsA[4], nullptr), EFI_SUCCESS);
  EXPECT_EQ(mNavDepth, 5u);
}

TEST_F(NavigationTest, TopEntryOfAFormNoLongerLoadedGivesNoForm) {
  ASSERT_EQ(UiNavigateTo(&formB, nullptr), EFI_SUCCESS);
  // The stack entry stays as it was. Only the lookup among the loaded sets can fail now, and it
  // must give null rather than the old form.
  mFormSetCount = 1;  // only A is loaded now
  EXPECT_EQ(UiCurrentForm(), nullptr);
  EXPECT_EQ(UiNavigateTo(nullptr, &kGuidA), EFI_INVALID_PARAMETER);
}

}  // namespace
