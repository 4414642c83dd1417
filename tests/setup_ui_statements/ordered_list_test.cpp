// The ordered list of the Main test form: twelve devices stored as the bytes 1 to 12 at
// SharedConfig.Order (offset 4).
#include <numeric>

#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_navigation.h"
#include "statement_env.h"
#include "uefi/ifr.h"
#include "velk/setup_string_provider.h"
#include "lib/globals.h"

namespace statementtest {
namespace {

// Runs the ordered-list editor from queued key strokes and compares the twelve stored bytes with
// the expected order. OrderList lays out the form and points the fixture at the store, Type fills
// the key queue, and Activate then reads that queue until the editor ends. The remaining tests
// check the picture's measures, the text-mode line, a damaged store and the hint under the list.
// Keys must be queued before Activate, and a script has to end with an Esc in browse mode.
constexpr UINT16 kUp = 0x01, kDown = 0x02, kEsc = 0x17;
constexpr CHAR16 kEnter = 0x0D;
constexpr UINT32 kOrderOffset = 4;

// A key carries either a scan code or a character, and the other member is 0, as in EFI_INPUT_KEY.
struct Key {
  UINT16 scan;
  CHAR16 character;
};
constexpr Key Up{kUp, 0}, Down{kDown, 0}, Esc{kEsc, 0}, Enter{0, kEnter}, Plus{0, u'+'}, Minus{0, u'-'};

class OrderedListTest : public StatementTest {
 protected:
  // Has to run before Stored, since it sets the pointer that Stored reads through. After the
  // storage is released it must run again.
  UI_STATEMENT* OrderList() {
    UI_FORM* form = MainForm(1);
    UiNavigateTo(form, &kMainFormSet);
    UINT64 size = 0;
    UINT8* shared = UiFindStorageBuffer(1, UiFindFormSet(&kMainFormSet)->HiiHandle, &size);
    EXPECT_NE(shared, nullptr);
    stored = shared + kOrderOffset;
    return Find(form, EFI_IFR_ORDERED_LIST_OP);
  }
  std::vector<UINT8> Stored() const { return {stored, stored + 12}; }
  // Completes a partial order with the values not yet named, ascending: {3, 1, 2} becomes 3, 1, 2,
  // 4 and so on to 12, and an empty head gives 1 to 12.
  static std::vector<UINT8> Sequence(std::initializer_list<UINT8> head) {
    std::vector<UINT8> order(head);
    for (UINT8 value = 1; value <= 12; ++value)
      if (std::find(order.begin(), order.end(), value) == order.end()) order.push_back(value);
    return order;
  }
  void Type(const std::vector<Key>& keys) {
    for (const Key& key : keys) screentest::Env().consoles->Keys().Push(key.scan, key.character);
  }
  // Points into the storage buffer itself, not a copy, so tests can also change the store through
  // it.
  UINT8* stored = nullptr;
};

TEST_F(OrderedListTest, TwelveItemsShowTenAtATime) {
  UI_STATEMENT* list = OrderList();
  ASSERT_NE(list, nullptr);
  const UINT32 height = list->NormalImage.Height;
  // Checked first because the subtraction below is unsigned and would wrap for a smaller image.
  ASSERT_GT(height, 17u);
  // (item height + 5) x (positions shown + 1) + 17
  EXPECT_EQ((height - 17) % 11, 0u) << height;
  // Eleven pitches are ten visible positions plus one for the prompt.
  const UINT32 itemRows = (height - 17) / 11;
  EXPECT_GT(itemRows, 10u);
  EXPECT_LT(itemRows, 60u);
  // The hit area spans rows 11 to height - 12.
  const UINT32 width = list->HitMap.Width;
  EXPECT_EQ(UiPixelValue(list->HitMap.Pixels[size_t{10} * width]), 0u);
  EXPECT_EQ(UiPixelValue(list->HitMap.Pixels[size_t{11} * width]) & 0xFF, 38u);
  // The end is exclusive: row height - 12 is the first one below the hit area.
  EXPECT_EQ(UiPixelValue(list->HitMap.Pixels[size_t{height - 12} * width]), 0u);
}

TEST_F(OrderedListTest, EditorKeys) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::vector<UINT8> expected;
  };
  // In "browse then move up" two Downs put the cursor on item 3, Enter picks it, and two Ups carry
  // it past 2 and 1, giving 3, 1, 2. The last case presses Down twelve times although eleven reach
  // the last item, so it also shows that browsing stops at the end.
  const Case cases[] = {
      {"the first item does not move up", {Enter, Up, Plus, Enter, Esc}, Sequence({})},
      {"Esc in move mode restores the order", {Enter, Down, Down, Esc, Esc}, Sequence({})},
      {"Down swaps with the item below", {Enter, Down, Enter, Esc}, Sequence({2, 1})},
      {"minus moves down too", {Enter, Minus, Minus, Enter, Esc}, Sequence({2, 3, 1})},
      {"browse then move up", {Down, Down, Enter, Up, Up, Enter, Esc}, Sequence({3, 1, 2})},
      {"the cursor does not wrap", {Up, Enter, Down, Enter, Esc}, Sequence({2, 1})},
      {"the last item does not move down",
       {Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Enter, Down, Enter, Esc}, Sequence({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Form sets and storage are dropped and loaded again so that each case starts from the order 1
    // to 12, whatever the previous one stored.
    UiReleaseFormSets();
    UiReleaseStorage();
    ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
    UI_STATEMENT* list = OrderList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Stored(), Sequence({}));
    Type(c.keys);
    ASSERT_EQ(UiClassOf(list)->Activate(list), EFI_SUCCESS);
    // An empty queue shows that the editor did not leave before the final Esc.
    EXPECT_TRUE(screentest::Env().consoles->Keys().Empty());
    EXPECT_EQ(Stored(), c.expected);
    EXPECT_NE(list->NormalImage.Pixels, nullptr);
  }
  EXPECT_TRUE(Callbacks().empty());  // none of the devices asks for a callback
}

TEST_F(OrderedListTest, TextModeFollowsAStoreChangedElsewhere) {
  mTextMode = TRUE;
  UI_STATEMENT* list = OrderList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Line(list).substr(0, 10), u"Boot order");
  EXPECT_EQ(Line(list).substr(44, 10), u"[Device 1]");
  // Another party reverses the stored sequence: the list shows it in that order.
  std::vector<UINT8> reversed(12);
  // Filling through reverse iterators puts 1 in the last place and 12 in the first.
  std::iota(reversed.rbegin(), reversed.rend(), UINT8{1});
  std::copy(reversed.begin(), reversed.end(), stored);
  ASSERT_EQ(UiClassOf(list)->RenderNormal(list), EFI_SUCCESS);
  EXPECT_EQ(Line(list).substr(44, 11), u"[Device 12]");
  EXPECT_EQ(Stored(), reversed);
  // The same editor runs in text mode.
  Type({Enter, Down, Enter, Esc});
  ASSERT_EQ(UiClassOf(list)->Activate(list), EFI_SUCCESS);
  std::vector<UINT8> expected = reversed;
  // Enter picks Device 12 and Down moves it below Device 11, so the store must begin 11, 12, 10.
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(Stored(), expected);
}

TEST_F(OrderedListTest, StoreThatIsNoPermutationKeepsTheOrder) {
  UI_STATEMENT* list = OrderList();
  ASSERT_NE(list, nullptr);
  std::vector<UINT8> broken = Sequence({});
  broken[3] = 0;   // no option number
  broken[5] = 40;  // beyond the options
  std::copy(broken.begin(), broken.end(), stored);
  ASSERT_EQ(UiClassOf(list)->RenderNormal(list), EFI_SUCCESS);
  // The bad bytes at positions 3 and 5 are back to 4 and 6.
  EXPECT_EQ(Stored(), Sequence({}));  // every render writes the list's own order back
}

// Each key the editor reads: the back-buffer row just under the list, as it is then.
EFI_INPUT_READ_KEY gRealReadKey = nullptr;
UINT32 gHintRow = 0;
std::vector<bool> gHintShown;
// Samples the row before passing the read on, so an entry shows the screen as the editor left it
// while waiting for that key. gHintRow and gRealReadKey must be set before this is hooked in.
EFI_STATUS EFIAPI ReadKeyWatchingHint(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  const UI_BITMAP& back = mScreen->BackBuffer;
  bool blue = false;
  for (UINT32 column = 0; column < back.Width; ++column)
    blue |= (UiPixelValue(back.Pixels[size_t{gHintRow} * back.Width + column]) & 0xFFFFFF) == 0x0096D6;
  gHintShown.push_back(blue);
  return gRealReadKey(This, Key);
}

TEST_F(OrderedListTest, HintLineWhileEditing) {
  UI_STATEMENT* list = OrderList();
  ASSERT_NE(list, nullptr);
  UI_FORM_SET* formSet = UiFindFormSet(&kMainFormSet);
  UI_STATEMENT_INFO info{};
  ASSERT_EQ(UiGetStatementInfo(list, &info), EFI_SUCCESS);
  // The name is a pool buffer that the caller has to free; only the prompt id is used here.
  gBS->FreePool(info.StorageName);
  SETUP_STRING_PROVIDER_PROTOCOL provider{};
  provider.Strings = formSet->HiiHandle;
  // The list's own prompt serves as the hint text, as it is a string known to exist in this
  // package.
  provider.OrderBrowseHint = info.PromptId;
  provider.OrderMoveHint = info.PromptId;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &provider),
            EFI_SUCCESS);
  const std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> before(mScreen->BackBuffer.Pixels,
                                                          mScreen->BackBuffer.Pixels + size_t{1024} * 768);
  // Two rows below the list's image, converted from page to screen coordinates.
  gHintRow = UI_CONTENT_RECT.Row + static_cast<UINT32>(list->PageRow) + list->NormalImage.Height + 2;
  ASSERT_LT(gHintRow, 768u);
  gHintShown.clear();
  gRealReadKey = gST->ConIn->ReadKeyStroke;
  gST->ConIn->ReadKeyStroke = ReadKeyWatchingHint;
  Type({Enter, Esc, Esc});
  // The status is kept and checked only after the cleanup: a failing ASSERT returns at once and
  // would leave the hook in place and a protocol installed that lives on this stack.
  const EFI_STATUS status = UiClassOf(list)->Activate(list);
  gST->ConIn->ReadKeyStroke = gRealReadKey;
  gBS->UninstallProtocolInterface(handle, &SETUP_STRING_PROVIDER_PROTOCOL_GUID, &provider);
  ASSERT_EQ(status, EFI_SUCCESS);
  // Enter, Esc and Esc take three reads. The first happens while browsing, the second after Enter
  // has started the move.
  ASSERT_GE(gHintShown.size(), 3u);
  EXPECT_TRUE(gHintShown[0]);  // browse mode
  EXPECT_TRUE(gHintShown[1]);  // move mode
  // Afterwards the row under the list is as it was.
  const UI_BITMAP& back = mScreen->BackBuffer;
  for (UINT32 column = 0; column < back.Width; ++column)
    ASSERT_EQ(UiPixelValue(back.Pixels[size_t{gHintRow} * back.Width + column]),
              UiPixelValue(before[size_t{gHintRow} * 1024 + column]))
        << column;
}

}  // namespace
}  // namespace statementtest
