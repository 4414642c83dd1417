/*
 * Draws one text page from a title, lines and progress items, between a begin call and the end
 * call that takes its saved state; the progress rows start at the row UiPutTitleAndLines returns.
 */
#include "setup_ui/dialogs/text_page.h"

#include "setup_ui/core/screen.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/dialogs/progress_bar.h"

namespace {

constexpr UINT32 kLabelChars = 49;
constexpr UINT32 kOpenColumn = 51;
constexpr UINT32 kStarColumn = 52;
constexpr UINT32 kMaxStars = 25;
constexpr UINT32 kCloseColumn = 77;

}  // namespace

VOID UiShowTextPage(const CHAR16* Title, UI_TEXT_LINE** Lines, UI_PROGRESS_ITEM** Progress) {
  UI_TEXT_PAGE_SAVE* save = UiBeginTextPage();
  UINT32 row = UiPutTitleAndLines(Title, Lines, UI_TEXT_PAGE_WIDTH, TRUE);
  UiClampProgress(Progress);
  for (UINTN i = 0; i < UiProgressCount(Progress); ++i, ++row) {
    UiPutText(row, 0, Progress[i]->Label, kLabelChars);
    UiPutText(row, kOpenColumn, u"[", 1);
    // One star stands for 4 percent, rounded down: 50 gives 12 and 100 gives 25. The cap keeps the
    // stars in columns 52 to 76, before the closing bracket.
    const UINT32 stars = velk::min<UINT32>(Progress[i]->Percent / 4u, kMaxStars);
    for (UINT32 s = 0; s < stars; ++s) UiPutText(row, kStarColumn + s, u"*", 1);
    UiPutText(row, kCloseColumn, u"]", 1);
  }
  UiPresentTextPage();
  UiEndTextPage(save);
}
