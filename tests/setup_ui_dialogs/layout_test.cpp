// The page layout rules the families share, and the edit buffer of the input dialogs.
#include "dialog_test_env.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/input_field.h"
#include "setup_ui/dialogs/text_entry.h"

namespace dialogtest {
namespace {

using LayoutTest = DialogTest;

TEST_F(LayoutTest, ContentStartsAtRow184UnlessTheStackIsTall) {
  // A stack taller than the budget starts under the title, at the top of the page band.
  const std::pair<UINT32, UINT32> cases[] = {{0, 184}, {416, 184}, {417, 183}, {656, 64}, {657, 115}, {900, 115}};
  for (const auto& [height, row] : cases) EXPECT_EQ(UiDialogContentTop(height), row) << height;
}

TEST_F(LayoutTest, LongTitlesShrinkToFourFifths) {
  ASSERT_EQ(mDialogProtocol.ShowPage(nullptr, nullptr, nullptr, nullptr), EFI_SUCCESS);  // builds the screen
  const CHAR16* shortTitle = u"Recovery";
  const CHAR16* longTitle =
      u"A title that is far too long to fit into the title space of the page at its normal size, not at all, not even close to it";
  UI_BITMAP plain = {}, title = {};
  UiRenderDialogString(longTitle, {UI_DIALOG_TITLE_COLOUR, UI_COLOUR_CLEAR_WHITE}, &plain);
  // Without this the title might fit at its normal size and the comparison below would not
  // exercise the shrinking.
  ASSERT_GT(plain.Width, UI_DIALOG_TITLE_MAX_WIDTH);
  UiRenderDialogTitle(longTitle, &title);
  EXPECT_EQ(title.Width, plain.Width * 4 / 5);
  EXPECT_EQ(title.Height, plain.Height * 4 / 5);
  UiFreeBitmap(&plain);
  UiFreeBitmap(&title);
  UiRenderDialogString(shortTitle, {UI_DIALOG_TITLE_COLOUR, UI_COLOUR_CLEAR_WHITE}, &plain);
  UiRenderDialogTitle(shortTitle, &title);
  EXPECT_EQ(title.Width, plain.Width);
  UiFreeBitmap(&plain);
  UiFreeBitmap(&title);
}

// The entry is masked, so it shows stars while its result is the typed text. A failed copy must
// leave the entry intact, since the same call is repeated and has to succeed.
TEST_F(LayoutTest, FailedCopyOfTheTypedTextIsReported) {
  UI_TEXT_ENTRY entry = {};
  ASSERT_EQ(UiTextEntryInit(&entry, TRUE, 0), EFI_SUCCESS);
  UiTextEntryAppend(&entry, u'a');
  UiTextEntryAppend(&entry, u'b');
  EXPECT_EQ(std::u16string(UiTextEntryShown(&entry)), u"**");
  UINT16 length = 0;
  CHAR16* string = nullptr;
  // Makes the very next allocation fail; std::nullopt below switches the failure off again.
  Env().platform->FailAllocationAfter(0);
  EXPECT_EQ(UiTextEntryResult(&entry, &length, &string), EFI_OUT_OF_RESOURCES);
  Env().platform->FailAllocationAfter(std::nullopt);
  // The length is reported even though the copy failed.
  EXPECT_EQ(length, 2);
  EXPECT_EQ(string, nullptr);
  EXPECT_EQ(UiTextEntryResult(&entry, &length, &string), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(string), u"ab");
  // The result is a pool copy that belongs to the caller, separate from the entry freed next.
  FreePool(string);
  UiTextEntryFree(&entry);
}

TEST_F(LayoutTest, PopupWindowAndPlace) {
  // Builds the screen that the pop-up calls below work on.
  ASSERT_EQ(mDialogProtocol.ShowPage(u"Language", nullptr, nullptr, nullptr), EFI_SUCCESS);
  std::vector<std::u16string> names;
  // Names repeat after 26 entries, so entry 26 is "Entry A" again; the checks go by index.
  for (int i = 0; i < 30; ++i) names.push_back(u"Entry " + std::u16string(1, u'A' + i % 26));
  UI_DROPDOWN dropdown = {const_cast<CHAR16*>(u"Language"), items_.Choices(names), 25, nullptr};
  // Twenty rows at most; pushed up so that the pop-up ends at row 720.
  const UI_RECT rect = UiDropdownPopupRect(&dropdown, 600);
  EXPECT_EQ(rect.Column, 310u);
  EXPECT_EQ(rect.Row + rect.Height, 720u);
  EXPECT_EQ(rect.Height % 20, 0u);
  Script("wait 1s Esc");
  // Esc returns the index the pop-up opened with. The second run starts from 25 again, so five
  // Downs end at 0.
  EXPECT_EQ(UiRunDropdownPopup(&dropdown, 300), 25u);
  SaveScreenshot("dropdown_popup");  // entries 6 to 25, the last one highlighted
  Script("Down Down Down Down Down Enter");  // 26..29, then wraps to 0
  EXPECT_EQ(UiRunDropdownPopup(&dropdown, 300), 0u);
}

}  // namespace
}  // namespace dialogtest
