// The content area: the visible window of the current form's pages, the back control and
// the scroll column with its thumb.
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/blend.h"
#include "setup_ui/draw/draw_mode.h"
#include "lib/mem.h"

namespace {

// Rows [Top, Bottom) of the thumb for a page of PageHeight scrolled to Offset.
struct ThumbRows {
  UINT32 Top;
  UINT32 Bottom;
};

// The page is mapped onto the 429-row track in proportion, with the margin taken off both ends.
// For a 924-row page and a 462-row view, offset 0 gives 207 to 412 and offset 462 gives 421 to
// 627. pageHeight must not be 0; UiDrawContent draws the scroll column only for pages taller than
// the view.
ThumbRows ThumbFor(UINT64 offset, UINT64 pageHeight, UINT32 viewHeight) {
  ThumbRows thumb;
  thumb.Top = static_cast<UINT32>(UI_TRACK_TOP + UI_THUMB_MARGIN + UI_TRACK_LENGTH * offset / pageHeight);
  // The + 1 turns the last thumb row into the exclusive end.
  thumb.Bottom =
      static_cast<UINT32>(UI_TRACK_TOP - UI_THUMB_MARGIN + UI_TRACK_LENGTH * (offset + viewHeight) / pageHeight) + 1;
  return thumb;
}

VOID FillHit(UI_SCREEN* screen, UINT32 top, UINT32 bottom, UINT32 code) {
  // The test also guards the unsigned subtraction: on a very long page the margins use up the
  // thumb, as at 22022 rows and offset 0, where Top and Bottom are both 207.
  if (bottom > top) UiFillRect(&screen->HitBuffer, top, UI_SCROLL_COLUMN, bottom - top, UI_SCROLL_WIDTH, code);
}

VOID DrawScrollColumn(UI_SCREEN* screen, UINT64 offset, UINT64 pageHeight) {
  // The strip, arrows included, is restored first because the thumb is translucent and would
  // darken with each redraw if blended over itself.
  UiCopyBitmap(&screen->BackBuffer, &screen->ScrollBackground, UI_SCROLL_UP_ROW, UI_SCROLL_COLUMN);
  const ThumbRows thumb = ThumbFor(offset, pageHeight, screen->ContentRect.Height);
  for (UINT32 row = thumb.Top; row < thumb.Bottom; ++row)
    UiBlendBitmap(&screen->BackBuffer, &screen->ThumbLine, row, UI_THUMB_COLUMN);
  FillHit(screen, UI_TRACK_TOP, thumb.Top, screen->TrackAbove.HitCode);
  FillHit(screen, thumb.Top, thumb.Bottom, screen->Thumb.HitCode);
  // UI_SCROLL_DOWN_ROW, 631, is the first row after the track and serves as its exclusive end.
  FillHit(screen, thumb.Bottom, UI_SCROLL_DOWN_ROW, screen->TrackBelow.HitCode);
  UiMarkControl(screen, &screen->ScrollUpControl);
  UiMarkControl(screen, &screen->ScrollDownControl);
}

// No scroll bar: the column is white and nothing in it reacts (the track's codes of an
// earlier, taller page are cleared with the arrows').
VOID HideScrollColumn(UI_SCREEN* screen) {
  const UINT32 height = UI_SCROLL_CLEAR_BOTTOM - UI_SCROLL_CLEAR_TOP + 1;
  // Mind the argument orders: UiFillRect takes row, column, height, width, while UiClearRect takes
  // column, row, width, height.
  UiFillRect(&screen->BackBuffer, UI_SCROLL_CLEAR_TOP, UI_SCROLL_COLUMN, height, UI_SCROLL_WIDTH, UI_COLOUR_WHITE);
  UiClearRect(&screen->HitBuffer, UI_SCROLL_COLUMN, UI_SCROLL_CLEAR_TOP, UI_SCROLL_WIDTH, height);
}

VOID DrawBackControl(UI_SCREEN* screen, UINT64 depth) {
  const UI_SCREEN_CONTROL& back = screen->BackControl;
  if (depth <= 1) {
    const UI_RECT& rect = UI_BACK_RECT;
    UiFillRect(&screen->BackBuffer, rect.Row, rect.Column, rect.Height, rect.Width, UI_COLOUR_WHITE);
    UiClearRect(&screen->HitBuffer, rect.Column, rect.Row, rect.Width, rect.Height);
    return;
  }
  UiCopyBitmap(&screen->BackBuffer, &back.NormalImage, back.Row, back.Column);
  UiMarkControl(screen, &back);
}

// The rows of Page from Offset on, as a bitmap of its own (rows are contiguous).
UI_BITMAP Window(const UI_BITMAP* page, UINT64 offset, UINT32 height) {
  // Shares the page's pixels, so the result must not be freed, and offset + height must stay
  // within the page.
  return {page->Pixels + offset * page->Width, height, page->Width};
}

// The content background with Window (the page rows shown, as tall as the area) blended
// over it, row by row so that each row is blended while the copy is still in the cache.
// The same pixels as copying the background whole and then blending the window.
VOID DrawBackgroundAndPage(UI_SCREEN* screen, const UI_BITMAP* window) {
  const UI_RECT& rect = screen->ContentRect;
  const UI_BITMAP& background = screen->ContentBackground;
  UI_BITMAP& back = screen->BackBuffer;
  const BOOLEAN rowWise = background.Pixels != nullptr && background.Width == rect.Width &&
                          background.Height == rect.Height && window->Width == rect.Width &&
                          window->Height == rect.Height && rect.Column + rect.Width <= back.Width &&
                          rect.Row + rect.Height <= back.Height;
  if (!rowWise) {
    UiCopyBitmap(&back, &background, rect.Row, rect.Column);
    UiBlendBitmap(&back, window, rect.Row, rect.Column);
    return;
  }
  for (UINT32 r = 0; r < rect.Height; ++r) {
    UI_PIXEL_WORD* target = reinterpret_cast<UI_PIXEL_WORD*>(back.Pixels) + static_cast<UINTN>(rect.Row + r) * back.Width + rect.Column;
    CopyMem(target, reinterpret_cast<const UI_PIXEL_WORD*>(background.Pixels) + static_cast<UINTN>(r) * background.Width,
            rect.Width * sizeof(UI_PIXEL_WORD));
    UiBlendRow(target, reinterpret_cast<const UI_PIXEL_WORD*>(window->Pixels) + static_cast<UINTN>(r) * window->Width,
               rect.Width);
  }
}

}  // namespace

VOID UiDrawContent(const UI_FORM_VIEW* Form, UINT64* ScrollOffset) {
  if (mTextMode) {
    UiFillTextContent(Form, ScrollOffset);
    return;
  }
  UI_SCREEN* screen = mScreen;
  if (screen == nullptr || screen->BackBuffer.Pixels == nullptr || Form == nullptr) return;
  const UI_RECT& rect = screen->ContentRect;
  DrawBackControl(screen, Form->Depth);
  const UI_BITMAP* visual = Form->VisualPage;
  const UI_BITMAP* hits = Form->HitPage;
  const UINT32 pageHeight = visual != nullptr && visual->Pixels != nullptr ? visual->Height : 0;
  if (pageHeight > rect.Height) {
    UINT64 offset = ScrollOffset != nullptr ? *ScrollOffset : 0;
    offset = velk::min<UINT64>(offset, pageHeight - rect.Height);
    if (ScrollOffset != nullptr) *ScrollOffset = offset;
    const UI_BITMAP visualWindow = Window(visual, offset, rect.Height);
    DrawBackgroundAndPage(screen, &visualWindow);
    const BOOLEAN hitWindowShown = hits != nullptr && hits->Pixels != nullptr && hits->Height == pageHeight;
    // A hit window as wide as the area covers it whole: nothing to clear first.
    if (!hitWindowShown || hits->Width != rect.Width)
      UiClearRect(&screen->HitBuffer, rect.Column, rect.Row, rect.Width, rect.Height);
    if (hitWindowShown) {
      const UI_BITMAP hitWindow = Window(hits, offset, rect.Height);
      UiCopyBitmap(&screen->HitBuffer, &hitWindow, rect.Row, rect.Column);
    }
    DrawScrollColumn(screen, offset, pageHeight);
    return;
  }
  UiCopyBitmap(&screen->BackBuffer, &screen->ContentBackground, rect.Row, rect.Column);
  UiClearRect(&screen->HitBuffer, rect.Column, rect.Row, rect.Width, rect.Height);
  if (pageHeight > 0) UiBlendBitmap(&screen->BackBuffer, visual, rect.Row, rect.Column);
  if (hits != nullptr) UiCopyBitmap(&screen->HitBuffer, hits, rect.Row, rect.Column);
  HideScrollColumn(screen);
}

VOID UiDrawContentRows(const UI_FORM_VIEW* Form, UINT64 ScrollOffset, UINT32 PageRow, UINT32 Rows) {
  UI_SCREEN* screen = mScreen;
  if (mTextMode || screen == nullptr || screen->BackBuffer.Pixels == nullptr || Form == nullptr) return;
  const UI_RECT& rect = screen->ContentRect;
  const UI_BITMAP* visual = Form->VisualPage;
  const UI_BITMAP* hits = Form->HitPage;
  const UINT32 pageHeight = visual != nullptr && visual->Pixels != nullptr ? visual->Height : 0;
  // The page rows shown, as UiDrawContent places them.
  const BOOLEAN scrolled = pageHeight > rect.Height;
  const UINT64 offset = scrolled ? velk::min<UINT64>(ScrollOffset, pageHeight - rect.Height) : 0;
  const UINT64 shownEnd = scrolled ? offset + rect.Height : pageHeight;
  const UINT64 first = velk::max<UINT64>(PageRow, offset);
  const UINT64 end = velk::min<UINT64>(static_cast<UINT64>(PageRow) + Rows, shownEnd);
  if (first >= end) return;
  const UINT32 count = static_cast<UINT32>(end - first);
  const UINT32 viewRow = static_cast<UINT32>(first - offset);
  const UINT32 screenRow = rect.Row + viewRow;
  const UI_BITMAP& background = screen->ContentBackground;
  if (background.Pixels != nullptr && viewRow < background.Height) {
    const UI_BITMAP band = Window(&background, viewRow, velk::min(count, background.Height - viewRow));
    UiCopyBitmap(&screen->BackBuffer, &band, screenRow, rect.Column);
  }
  UiClearRect(&screen->HitBuffer, rect.Column, screenRow, rect.Width, count);
  const UI_BITMAP visualBand = Window(visual, first, count);
  UiBlendBitmap(&screen->BackBuffer, &visualBand, screenRow, rect.Column);
  if (hits != nullptr && hits->Pixels != nullptr && hits->Height == pageHeight) {
    const UI_BITMAP hitBand = Window(hits, first, count);
    UiCopyBitmap(&screen->HitBuffer, &hitBand, screenRow, rect.Column);
  }
}

namespace {

// Moves Count rows of the Width x rect rows at Column from row From to row To in Bitmap
// (the rows may overlap: they are taken in the order that keeps the source).
VOID MoveRows(UI_BITMAP* Bitmap, UINT32 Column, UINT32 Width, UINT32 From, UINT32 To, UINT32 Count) {
  auto* pixels = reinterpret_cast<UI_PIXEL_WORD*>(Bitmap->Pixels);
  const UINTN bytes = static_cast<UINTN>(Width) * sizeof(UI_PIXEL_WORD);
  for (UINT32 i = 0; i < Count; ++i) {
    const UINT32 r = To < From ? i : Count - 1 - i;
    CopyMem(pixels + static_cast<UINTN>(To + r) * Bitmap->Width + Column,
            pixels + static_cast<UINTN>(From + r) * Bitmap->Width + Column, bytes);
  }
}

}  // namespace

BOOLEAN UiScrollContent(const UI_FORM_VIEW* Form, UINT64 DrawnOffset, UINT64* ScrollOffset) {
  UI_SCREEN* screen = mScreen;
  if (mTextMode || screen == nullptr || screen->BackBuffer.Pixels == nullptr || Form == nullptr || ScrollOffset == nullptr)
    return FALSE;
  const UI_RECT& rect = screen->ContentRect;
  const UI_BITMAP* visual = Form->VisualPage;
  const UI_BITMAP* hits = Form->HitPage;
  if (visual == nullptr || visual->Pixels == nullptr || visual->Height <= rect.Height || visual->Width != rect.Width ||
      hits == nullptr || hits->Pixels == nullptr || hits->Height != visual->Height || hits->Width != rect.Width ||
      rect.Column + rect.Width > screen->BackBuffer.Width || rect.Row + rect.Height > screen->BackBuffer.Height)
    return FALSE;
  const UINT64 last = visual->Height - rect.Height;
  const UINT64 offset = velk::min<UINT64>(*ScrollOffset, last);
  if (DrawnOffset > last || offset == DrawnOffset) return FALSE;
  // View rows [top, bottom) whose background is the same in every row can take each other's
  // pixels; the rest are composed again.
  const UINT32 top = screen->ContentUniformTop, bottom = velk::min(screen->ContentUniformBottom, rect.Height);
  const BOOLEAN up = offset > DrawnOffset;  // the page moves up on the screen
  const UINT64 distance = up ? offset - DrawnOffset : DrawnOffset - offset;
  if (bottom <= top || distance >= bottom - top) return FALSE;
  const UINT32 shift = static_cast<UINT32>(distance);
  const UINT32 moved = bottom - top - shift;
  const UINT32 from = up ? top + shift : top, to = up ? top : top + shift;
  MoveRows(&screen->BackBuffer, rect.Column, rect.Width, rect.Row + from, rect.Row + to, moved);
  MoveRows(&screen->HitBuffer, rect.Column, rect.Width, rect.Row + from, rect.Row + to, moved);
  *ScrollOffset = offset;
  // The view rows not moved into: above, between the moved rows and the uniform run's end,
  // and below.
  const UINT32 firstFresh = top + moved, freshCount = up ? shift : 0;
  UiDrawContentRows(Form, offset, static_cast<UINT32>(offset), to);  // rows above the run
  UiDrawContentRows(Form, offset, static_cast<UINT32>(offset + firstFresh), freshCount);
  UiDrawContentRows(Form, offset, static_cast<UINT32>(offset + bottom), rect.Height - bottom);
  DrawScrollColumn(screen, offset, visual->Height);
  return TRUE;
}
