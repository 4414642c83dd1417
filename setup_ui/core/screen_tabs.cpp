// The tabs of the header: one per form set, laid out once when the screen is built and
// drawn in their normal, hovered or current picture.
#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

// The values index both TabTitles::Text and the screen's TabColours, so their order must match the
// order of those colours.
enum TabColour : UINT32 { kTabNormal = 0, kTabHovered = 1, kTabCurrent = 2 };

constexpr UINT32 kWideMargin = 40;   // around the title when all tabs fit
constexpr UINT32 kNarrowMargin = 5;
constexpr UINT32 kFitAllowance = 45;  // per tab, in the test whether all tabs fit
constexpr UINT32 kFitLimit = 735;
constexpr UINT32 kFacelessPadding = 12;  // height added to the title when there is no tab face

// One tab's picture: the face stretched to Width with Title centred on it.
EFI_STATUS MakeTabImage(const UI_SCREEN* screen, const UI_BITMAP* title, UINT32 width, UI_BITMAP* image) {
  // Both branches give image new pixels of the asked width; only the height differs, coming from
  // the face or from the title plus padding.
  EFI_STATUS status = screen->TabFace.Pixels != nullptr
                          ? UiStretchWidth(image, &screen->TabFace, width)
                          : UiAllocateBitmap(image, title->Height + kFacelessPadding, width);
  if (EFI_ERROR(status)) return status;
  // The sizes are unsigned, so a title larger than the picture starts at 0 instead of at a
  // wrapped-around offset.
  const UINT32 row = image->Height > title->Height ? (image->Height - title->Height) / 2 : 0;
  const UINT32 column = width > title->Width ? (width - title->Width) / 2 : 0;
  UiBlendBitmap(image, title, row, column);
  return EFI_SUCCESS;
}

// The title rendered in each of the three tab colours.
struct TabTitles {
  UI_TEXT Text[3];
};

VOID FreeTitles(TabTitles* titles, UINT32 count) {
  for (UINT32 i = 0; i < count; ++i)
    for (UI_TEXT& text : titles[i].Text) UiResetText(&text);
  FreePool(titles);
}

// Without a font the titles stay empty and the tabs show their faces only.
VOID RenderTitles(const UI_SCREEN* screen, TabTitles* titles, UINT32 count) {
  for (UINT32 i = 0; i < count; ++i) {
    for (UINT32 colour = 0; colour < 3; ++colour) {
      UI_TEXT& text = titles[i].Text[colour];
      text.Text = const_cast<CHAR16*>(mScreenSources->Titles[i]);
      UiRenderLabel(&text, screen->TabColours[colour]);
    }
  }
}

EFI_STATUS MakeTab(UI_SCREEN* screen, UI_SCREEN_TAB* tab, TabTitles* titles, UINT32 width) {
  EFI_STATUS status = MakeTabImage(screen, &titles->Text[kTabNormal].Image, width, &tab->NormalImage);
  if (!EFI_ERROR(status)) status = MakeTabImage(screen, &titles->Text[kTabHovered].Image, width, &tab->HoverImage);
  if (!EFI_ERROR(status)) status = MakeTabImage(screen, &titles->Text[kTabCurrent].Image, width, &tab->CurrentImage);
  if (EFI_ERROR(status)) return status;
  UI_BITMAP& current = tab->CurrentImage;
  UiFillRect(&current, 0, 0, current.Height, 1, UI_COLOUR_WHITE);
  UiFillRect(&current, 0, current.Width - 1, current.Height, 1, UI_COLOUR_WHITE);

  tab->HitId = UiRegisterHitTarget(tab);
  status = UiAllocateBitmap(&tab->HitMap, tab->NormalImage.Height, width);
  if (EFI_ERROR(status)) return status;
  UiFillRect(&tab->HitMap, 0, 0, tab->HitMap.Height, width, UiHitCode(tab->HitId, UI_HIT_PART_TAB));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS UiBuildTabs(UI_SCREEN* Screen) {
  const UINT32 count = mScreenSources != nullptr ? mScreenSources->FormSetCount : 0;
  if (count == 0) return EFI_SUCCESS;
  Screen->Tabs = static_cast<UI_SCREEN_TAB*>(AllocateZeroPool(count * sizeof(UI_SCREEN_TAB)));
  auto* titles = static_cast<TabTitles*>(AllocateZeroPool(count * sizeof(TabTitles)));
  if (Screen->Tabs == nullptr || titles == nullptr) {
    FreePool(titles);
    FreePool(Screen->Tabs);
    return EFI_OUT_OF_RESOURCES;
  }
  // Set before any tab is made, so that UiFreeTabs also covers a build that stops halfway; the
  // records not reached are still zero from the allocation.
  Screen->TabCount = static_cast<UINT16>(count);

  RenderTitles(Screen, titles, count);
  EFI_STATUS status = EFI_SUCCESS;
  // Only the normal titles are measured. With 5 tabs the allowance is 225: titles 500 wide in
  // total give 725 and the wide margin, while 510 gives 735, which is no longer below the limit,
  // and the narrow one.
  UINT64 fitTest = static_cast<UINT64>(count) * kFitAllowance;
  for (UINT32 i = 0; i < count; ++i) fitTest += titles[i].Text[kTabNormal].Image.Width;
  const UINT32 margin = fitTest < kFitLimit ? kWideMargin : kNarrowMargin;

  UINT32 column = Screen->HeaderRect.Column + UI_TAB_FIRST_OFFSET;
  const UINT32 headerBottom = Screen->HeaderRect.Row + Screen->HeaderRect.Height;
  for (UINT32 i = 0; i < count && !EFI_ERROR(status); ++i) {
    UI_SCREEN_TAB* tab = &Screen->Tabs[i];
    tab->FormSet = mScreenSources->FormSets[i];
    const UINT32 width = titles[i].Text[kTabNormal].Image.Width + margin;
    status = MakeTab(Screen, tab, &titles[i], width);
    tab->Column = column;
    // Tabs stand on the bottom edge of the header: with the header at row 10 and 50 high, a
    // picture 30 high starts at row 30. One taller than the space above that edge starts at row 0.
    tab->Row = headerBottom > tab->NormalImage.Height ? headerBottom - tab->NormalImage.Height : 0;
    column += width + UI_TAB_GAP;
  }
  // The titles are already blended into the tab pictures, so they can go on success and on failure
  // alike.
  FreeTitles(titles, count);
  return status;
}

VOID UiFreeTabs(UI_SCREEN* Screen) {
  for (UINT32 i = 0; i < Screen->TabCount; ++i) {
    UI_SCREEN_TAB& tab = Screen->Tabs[i];
    UiReleaseHitTarget(tab.HitId);
    UI_BITMAP* const bitmaps[] = {&tab.NormalImage, &tab.CurrentImage, &tab.HoverImage, &tab.HitMap};
    for (UI_BITMAP* bitmap : bitmaps) UiFreeBitmap(bitmap);
  }
  FreePool(Screen->Tabs);
  Screen->TabCount = 0;
}

// In graphics mode this only composes into the back buffer and the hit buffer, and the caller has
// to present the result; in text mode the rows are written out at once.
VOID UiDrawTabBar(const VOID* CurrentFormSet, const VOID* HoveredFormSet) {
  if (mTextMode) {
    UiFillTextTabRow(mScreenSources, CurrentFormSet);
    UiPresentText();
    return;
  }
  UI_SCREEN* screen = mScreen;
  if (screen == nullptr || screen->BackBuffer.Pixels == nullptr) return;
  const UI_RECT& header = screen->HeaderRect;
  UiCopyBitmap(&screen->BackBuffer, &screen->HeaderBackground, header.Row, header.Column);
  // Old hit codes must go along with the old pictures, or the tab that has just become current
  // would still answer to clicks. UiClearRect takes the column before the row, the reverse of
  // UiCopyBitmap.
  UiClearRect(&screen->HitBuffer, header.Column, header.Row, header.Width, header.Height);
  for (UINT32 i = 0; i < screen->TabCount; ++i) {
    const UI_SCREEN_TAB& tab = screen->Tabs[i];
    const BOOLEAN current = tab.FormSet == CurrentFormSet;
    // Current is tested before hovered, so a tab that is both is drawn as current.
    const UI_BITMAP* image = current ? &tab.CurrentImage
                             : tab.FormSet == HoveredFormSet ? &tab.HoverImage
                                                             : &tab.NormalImage;
    UiBlendBitmap(&screen->BackBuffer, image, tab.Row, tab.Column);
    // The current tab is not clickable.
    if (!current) UiCopyBitmap(&screen->HitBuffer, &tab.HitMap, tab.Row, tab.Column);
  }
}
