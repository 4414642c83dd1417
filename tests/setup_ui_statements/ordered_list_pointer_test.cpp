// The ordered-list editor driven by mouse clicks, and options hidden by a condition inside
// the list: Main's twelve devices (bytes 1 to 12 at SharedConfig offset 4) and Boot's form 2,
// three devices at BootConfig offset 1 whose second one is hidden while BootConfig[0] is 0.
#include <algorithm>
#include <deque>

#include "hii/mFormSetTestBoot_ids.h"
#include "lib/globals.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/ordered_list.h"
#include "setup_ui/widgets/statement_screen.h"
#include "statement_env.h"
#include "uefi/ifr.h"
#include "uefi/protocol/simple_pointer.h"

namespace statementtest {
namespace {

constexpr UINT32 kPromptRows = 11;  // rows above the prompt
constexpr UINT32 kExtraRows = 17;   // image rows besides the item pitches
constexpr UINT32 kItemColumn = 40;

// A click: on the item at a display position, on the prompt, outside the list, or with the
// right button (on the prompt).
struct Click {
  enum Kind { Item, Prompt, Outside, Right } kind;
  UINT32 position = 0;
};
constexpr Click At(UINT32 position) { return {Click::Item, position}; }
constexpr Click kOutside{Click::Outside};
constexpr Click kRight{Click::Right};
constexpr Click kPrompt{Click::Prompt};

// A mouse that reports the states it was given, one per read, in screen pixels.
struct ScriptedMouse {
  EFI_SIMPLE_POINTER_PROTOCOL protocol{};
  EFI_SIMPLE_POINTER_MODE mode{8, 8, 0, TRUE, TRUE};
  std::deque<EFI_SIMPLE_POINTER_STATE> states;
  ScriptedMouse() {
    protocol.GetState = GetState;
    protocol.Mode = &mode;
  }
  static EFI_STATUS EFIAPI GetState(EFI_SIMPLE_POINTER_PROTOCOL* This, EFI_SIMPLE_POINTER_STATE* State) {
    auto* self = reinterpret_cast<ScriptedMouse*>(This);
    if (self->states.empty()) return EFI_NOT_READY;
    *State = self->states.front();
    self->states.pop_front();
    return EFI_SUCCESS;
  }
};

class OrderedListPointerTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    ASSERT_EQ(gBS->InstallMultipleProtocolInterfaces(&mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol,
                                                     nullptr),
              EFI_SUCCESS);
  }
  void TearDown() override {
    gBS->UninstallMultipleProtocolInterfaces(mouseHandle, &EFI_SIMPLE_POINTER_PROTOCOL_GUID, &mouse.protocol, nullptr);
    StatementTest::TearDown();
  }

  // Lays out form FormId of the form set and returns its ordered list; Stored() then reads
  // Count stored bytes at Offset of store StoreId.
  UI_STATEMENT* List(const EFI_GUID& guid, UINT16 formId, UINT16 storeId, UINT32 offset, UINT32 count) {
    UI_FORM_SET* formSet = UiFindFormSet(&guid);
    EXPECT_NE(formSet, nullptr);
    if (formSet == nullptr) return nullptr;
    UI_FORM* form = UiFindForm(formSet, formId);
    EXPECT_NE(form, nullptr);
    if (form == nullptr) return nullptr;
    EXPECT_EQ(UiLayoutForm(form), EFI_SUCCESS);
    UiNavigateTo(form, &guid);
    UINT64 size = 0;
    store = UiFindStorageBuffer(storeId, formSet->HiiHandle, &size);
    EXPECT_NE(store, nullptr);
    stored = store + offset;
    storedCount = count;
    return Find(form, EFI_IFR_ORDERED_LIST_OP);
  }
  UI_STATEMENT* MainList() { return List(kMainFormSet, 1, 1, 4, 12); }
  UI_STATEMENT* BootList() { return List(BOOT_FORMS_FORMSET_GUID, 2, BOOT_FORMS_VARSTORE_BootConfig, 1, 3); }
  std::vector<UINT8> Stored() const { return {stored, stored + storedCount}; }

  // Rows from one item to the next, from the image: pitch x (shown + 1) + 17 rows.
  static UINT32 Pitch(const UI_STATEMENT* list, UINT32 shown) {
    return (list->NormalImage.Height - kExtraRows) / (shown + 1);
  }

  // Moves the mouse to the screen pixel (x, y) and clicks there.
  void MouseClick(UINT32 x, UINT32 y, bool right) {
    mouse.states.push_back({static_cast<INT32>(x) - static_cast<INT32>(pointerX),
                            static_cast<INT32>(y) - static_cast<INT32>(pointerY), 0, FALSE, FALSE});
    mouse.states.push_back({0, 0, 0, !right, right});
    mouse.states.push_back({0, 0, 0, FALSE, FALSE});
    pointerX = x;
    pointerY = y;
  }
  // Queues the clicks, then two right clicks that end an editor the clicks left running
  // (so that a fault fails the test instead of leaving the editor waiting); Activate() runs
  // the editor and drops what it did not read.
  void Script(const UI_STATEMENT* list, UINT32 shown, std::vector<Click> clicks) {
    // The editor's pointer starts where the pointer was last put.
    UiPointerImagePosition(&pointerX, &pointerY);
    UINT32 left = 0, top = 0;
    UiStatementScreenPoint(list, 0, 0, &left, &top);
    const UINT32 pitch = Pitch(list, shown);
    clicks.insert(clicks.end(), {kRight, kRight});
    for (const Click& click : clicks) {
      if (click.kind == Click::Outside) MouseClick(2, 2, false);  // the screen's corner
      const UINT32 promptRow = top + kPromptRows + pitch / 2;
      if (click.kind == Click::Prompt) MouseClick(left + kItemColumn, promptRow, false);
      if (click.kind == Click::Right) MouseClick(left + kItemColumn, promptRow, true);
      if (click.kind == Click::Item)
        MouseClick(left + kItemColumn + 4, top + (click.position + 1) * pitch + kPromptRows + pitch / 2,
                   false);
    }
  }
  EFI_STATUS Activate(UI_STATEMENT* list) {
    const EFI_STATUS status = UiClassOf(list)->Activate(list);
    mouse.states.clear();
    return status;
  }
  static std::vector<UINT8> Sequence(std::initializer_list<UINT8> head) {
    std::vector<UINT8> order(head);
    for (UINT8 value = 1; value <= 12; ++value)
      if (std::find(order.begin(), order.end(), value) == order.end()) order.push_back(value);
    return order;
  }
  // TRUE when the normal image shows something in the row band of display position p.
  static bool ItemDrawn(const UI_STATEMENT* list, UINT32 shown, UINT32 position) {
    const UI_BITMAP& image = list->NormalImage;
    const UINT32 pitch = Pitch(list, shown);
    const UINT32 background = UiPixelValue(image.Pixels[0]);
    for (UINT32 row = (position + 1) * pitch + kPromptRows; row < (position + 2) * pitch + kPromptRows - 5; ++row)
      for (UINT32 column = kItemColumn; column < image.Width; ++column)
        if (UiPixelValue(image.Pixels[size_t{row} * image.Width + column]) != background) return true;
    return false;
  }

  ScriptedMouse mouse;
  EFI_HANDLE mouseHandle = nullptr;
  UINT64 pointerX = 0, pointerY = 0;
  UINT8* store = nullptr;
  UINT8* stored = nullptr;
  UINT32 storedCount = 0;
};

TEST_F(OrderedListPointerTest, ClicksPickMoveAndEscape) {
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    std::vector<UINT8> expected;
  };
  const Case cases[] = {
      {"a click picks, a click above moves up, a click on it puts down",
       {At(2), At(0), At(1), kOutside}, Sequence({1, 3, 2})},
      {"clicks below move down one step each", {At(0), At(6), At(6), At(2), kRight}, Sequence({2, 3, 1})},
      {"a right click in move mode restores the order", {At(0), At(5), At(5), kRight, kRight}, Sequence({})},
      {"a click outside in move mode restores the order", {At(3), At(0), kOutside, kOutside}, Sequence({})},
      {"a click on the prompt moves up", {At(4), kPrompt, At(3), kRight}, Sequence({1, 2, 3, 5, 4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiReleaseFormSets();
    UiReleaseStorage();
    ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
    UI_STATEMENT* list = MainList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Stored(), Sequence({}));
    Script(list, 10, c.clicks);
    ASSERT_EQ(Activate(list), EFI_SUCCESS);
    EXPECT_EQ(Stored(), c.expected);
  }
}

TEST_F(OrderedListPointerTest, KeysStillWorkBesideThePointer) {
  UI_STATEMENT* list = MainList();
  ASSERT_NE(list, nullptr);
  screentest::Env().consoles->Keys().Push(0, 0x0D);  // Enter picks the first item
  screentest::Env().consoles->Keys().Push(0x02, 0);  // Down
  Script(list, 10, {At(1), kRight});                  // put down by a click, then leave
  ASSERT_EQ(Activate(list), EFI_SUCCESS);
  EXPECT_EQ(Stored(), Sequence({2, 1}));
}

TEST_F(OrderedListPointerTest, HiddenOptionIsNotShownAndIsSkipped) {
  struct Case {
    const char* what;
    UINT8 fastBoot;
    std::vector<Click> clicks;
    std::vector<UINT8> expected;
  };
  const Case cases[] = {
      {"shown: Down swaps with the next item", 1, {At(0), At(1), At(1), kRight}, {2, 1, 3}},
      {"hidden: Down swaps with the nearest visible item", 0, {At(0), At(1), At(2), kRight}, {3, 2, 1}},
      {"hidden: a click on its place picks nothing", 0, {At(1), kRight}, {1, 2, 3}},
      {"hidden: Up from the last item skips it", 0, {At(2), At(0), At(0), kRight}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiReleaseFormSets();
    UiReleaseStorage();
    ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
    UI_STATEMENT* list = BootList();
    ASSERT_NE(list, nullptr);
    store[0] = c.fastBoot;
    ASSERT_EQ(UiClassOf(list)->RenderNormal(list), EFI_SUCCESS);
    ASSERT_EQ(Stored(), (std::vector<UINT8>{1, 2, 3}));
    EXPECT_TRUE(ItemDrawn(list, 3, 0));
    EXPECT_EQ(ItemDrawn(list, 3, 1), c.fastBoot != 0);
    EXPECT_TRUE(ItemDrawn(list, 3, 2));
    Script(list, 3, c.clicks);
    ASSERT_EQ(Activate(list), EFI_SUCCESS);
    EXPECT_EQ(Stored(), c.expected);
  }
}

TEST_F(OrderedListPointerTest, ShowingAgainFollowsTheCondition) {
  UI_STATEMENT* list = BootList();
  ASSERT_NE(list, nullptr);
  store[0] = 0;
  ASSERT_EQ(UiClassOf(list)->RenderNormal(list), EFI_SUCCESS);
  EXPECT_FALSE(ItemDrawn(list, 3, 1));
  store[0] = 1;  // the store changes while the form is shown: the next render shows it
  ASSERT_EQ(UiClassOf(list)->RenderNormal(list), EFI_SUCCESS);
  EXPECT_TRUE(ItemDrawn(list, 3, 1));
}

}  // namespace
}  // namespace statementtest
