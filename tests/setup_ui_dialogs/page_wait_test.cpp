// ShowPageAndWait: it arms a setup session (kept for the rest of the program, so these
// tests run last) and waits for Enter, Esc or the Esc button. The session loads two form
// sets of the information class: one of another sub-class, published first, and the one
// the page shows, whose form is taller than the page.
#include <cstring>
#include <vector>

#include "dialog_test_env.h"
#include "hii/mInfoFormStrings.h"
#include "hii/mInfoLongForms.h"
#include "hii/mInfoOtherForms.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/widgets/form_set.h"

namespace dialogtest {
namespace {

constexpr UINT16 kInfoFormId = 2;

std::vector<UINT8> Framed(const UINT8* package, size_t size) {
  std::vector<UINT8> framed(sizeof(UINT32) + size);
  const UINT32 length = static_cast<UINT32>(framed.size());
  std::memcpy(framed.data(), &length, sizeof(length));
  std::memcpy(framed.data() + sizeof(length), package, size);
  return framed;
}

UINT32 Rgb(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& pixel) {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = pixel;
  p.Reserved = 0;
  UINT32 value;
  std::memcpy(&value, &p, sizeof(value));
  return value;
}

class PageWaitTest : public DialogTest {
 protected:
  static void SetUpTestSuite() {
    std::vector<UINT8> strings = Framed(mInfoFormStrings, mInfoFormStringsSize);
    std::vector<UINT8> other = Framed(mInfoOtherForms, mInfoOtherFormsSize);
    std::vector<UINT8> info = Framed(mInfoLongForms, mInfoLongFormsSize);
    ASSERT_NE(HiiAddPackages(&INFO_OTHER_FORMSET_GUID, nullptr, strings.data(), other.data(), nullptr), nullptr);
    ASSERT_NE(HiiAddPackages(&INFO_LONG_FORMSET_GUID, nullptr, strings.data(), info.data(), nullptr), nullptr);
  }
  static const UI_FORM* InfoForm(const EFI_GUID& formSet) {
    const UI_FORM_SET* set = UiFindFormSet(&formSet);
    return set != nullptr ? UiFindForm(set, kInfoFormId) : nullptr;
  }
  EFI_STATUS Show() {
    return mDialogProtocol.ShowPageAndWait(u"System Information", nullptr, items_.Lines({u"Details:"}), 0,
                                           items_.Lines({u"Press Enter to continue"}));
  }
};

TEST_F(PageWaitTest, EndsOnEnterEscOrTheEscButton) {
  for (const char* script : {"wait 2s Enter", "wait 2s Esc", "rmove -3000 -3000 wait 2s click 60 210"}) {
    SCOPED_TRACE(script);
    Script(script);
    EXPECT_EQ(Show(), EFI_SUCCESS);
    EXPECT_GT(SecondsSinceScript(), 1.9);
  }
  SaveScreenshot("page_and_wait");
}

// The form of sub-class 0 is shown, not the first one of its class; though taller than the
// page it stays inside the page band: the title above and the band below it are untouched
// and the lines after the form are shown whole.
TEST_F(PageWaitTest, ShowsTheInformationFormInsideThePageBand) {
  Script("wait 1s Enter");
  ASSERT_EQ(Show(), EFI_SUCCESS);
  SaveScreenshot("page_and_wait_long");
  const UI_FORM* shown = InfoForm(INFO_LONG_FORMSET_GUID);
  const UI_FORM* passed = InfoForm(INFO_OTHER_FORMSET_GUID);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(passed, nullptr);
  EXPECT_NE(shown->VisualPage.Pixels, nullptr);
  EXPECT_EQ(passed->VisualPage.Pixels, nullptr) << "the form of the other sub-class was laid out";
  ASSERT_GT(shown->VisualPage.Height, UI_DIALOG_HEIGHT_BUDGET);

  // Outside the band: the page background with the title, nothing else.
  UI_BITMAP expected = {};
  ASSERT_EQ(UiAllocateBitmap(&expected, mScreen->PageBackground.Height, mScreen->PageBackground.Width), EFI_SUCCESS);
  UiCopyBitmap(&expected, &mScreen->PageBackground, 0, 0);
  UiPlaceDialogTitle(&expected, u"System Information");
  const Frame screen = Screen();
  size_t changed = 0;
  for (UINT32 y = 0; y < expected.Height; ++y) {
    if (y >= UI_PAGE_BAND_TOP && y <= UI_PAGE_BAND_BOTTOM) continue;
    for (UINT32 x = 0; x < expected.Width; ++x)
      changed += screen.At(x, y) != Rgb(expected.Pixels[size_t{y} * expected.Width + x]);
  }
  UiFreeBitmap(&expected);
  EXPECT_EQ(changed, 0u) << "pixels outside the page band";

  // The lines after the form stand whole in the band at the content column.
  UI_TEXT_LINE** more = items_.Lines({u"Press Enter to continue"});
  UI_BITMAP block = {}, onWhite = {};
  UiRenderTextLines(more, UiDialogTextColour(), nullptr, UI_COLOUR_CLEAR_WHITE, &block);
  ASSERT_EQ(UiAllocateBitmap(&onWhite, block.Height, block.Width), EFI_SUCCESS);
  UiFillRect(&onWhite, 0, 0, block.Height, block.Width, 0xFFFFFFFF);
  UiBlendBitmap(&onWhite, &block, 0, 0);
  bool found = false;
  for (UINT32 row = UI_PAGE_BAND_TOP; !found && row + block.Height <= UI_PAGE_BAND_BOTTOM + 1; ++row) {
    bool same = true;
    for (UINT32 y = 0; same && y < block.Height; ++y)
      for (UINT32 x = 0; same && x < block.Width; ++x)
        same = screen.At(UI_DIALOG_CONTENT_COLUMN + x, row + y) == Rgb(onWhite.Pixels[size_t{y} * block.Width + x]);
    found = same;
  }
  UiFreeBitmap(&block);
  UiFreeBitmap(&onWhite);
  EXPECT_TRUE(found) << "the lines after the form are not shown whole";
}

TEST_F(PageWaitTest, TextModeShowsTheLinesTheFormAndWaits) {
  UseTextMode();
  Script("\"x\" wait 1s Enter");
  EXPECT_EQ(Show(), EFI_SUCCESS);
  const std::vector<std::string> lines = TextLines();
  EXPECT_EQ(lines[0].rfind("System Information", 0), 0u);
  EXPECT_EQ(lines[2].rfind("Details:", 0), 0u);
  const UI_FORM* form = InfoForm(INFO_LONG_FORMSET_GUID);
  ASSERT_NE(form, nullptr);
  ASSERT_GT(form->TextLineCount, 0u);
  const size_t moreRow = 3 + form->TextLineCount;
  ASSERT_LT(moreRow, lines.size());
  EXPECT_NE(lines[3].find("System information line"), std::string::npos);
  EXPECT_EQ(lines[moreRow].rfind("Press Enter", 0), 0u);
}

}  // namespace
}  // namespace dialogtest
