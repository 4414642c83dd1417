// Framing a picture with up to eight border pieces.
#include "setup_ui/draw/text.h"

namespace {

// A missing piece counts as size 0, so it adds nothing to the margin it belongs to.
inline UINT32 HeightOf(const UI_BITMAP* piece) { return piece != nullptr ? piece->Height : 0; }
inline UINT32 WidthOf(const UI_BITMAP* piece) { return piece != nullptr ? piece->Width : 0; }

UINT32 Tallest(const UI_BITMAP* a, const UI_BITMAP* b, const UI_BITMAP* c) {
  return velk::max(HeightOf(a), velk::max(HeightOf(b), HeightOf(c)));
}
UINT32 Widest(const UI_BITMAP* a, const UI_BITMAP* b, const UI_BITMAP* c) {
  return velk::max(WidthOf(a), velk::max(WidthOf(b), WidthOf(c)));
}

// Repeats an edge piece from `from` until it reaches `to` (columns across, rows down).
VOID TileAcross(UI_BITMAP* result, const UI_BITMAP* edge, UINT32 row, UINT32 from, UINT32 to) {
  // A piece of zero width would never advance the loop below.
  if (edge == nullptr || edge->Width == 0) return;
  // The last copy may reach past `to` when the span is not a multiple of the piece: a 4-pixel edge
  // over 10 columns is copied at offsets 0, 4 and 8 and ends at 12.
  for (UINT32 column = from; column < to; column += edge->Width) UiCopyBitmap(result, edge, row, column);
}

VOID TileDown(UI_BITMAP* result, const UI_BITMAP* edge, UINT32 column, UINT32 from, UINT32 to) {
  if (edge == nullptr || edge->Height == 0) return;
  for (UINT32 row = from; row < to; row += edge->Height) UiCopyBitmap(result, edge, row, column);
}

}  // namespace

// Sizes each margin by its thickest piece, allocates Result to fit, then draws edges, corners and
// content in that order. Pieces thinner than their margin are pushed against the content, so any
// gap lies on the outside. On success Result holds a newly allocated bitmap; on failure nothing
// has been drawn.
EFI_STATUS UiFrameBitmap(UI_BITMAP* Result, const UI_BITMAP* Content, const UI_FRAME* Frame, BOOLEAN Framed) {
  if (Result == nullptr || Content == nullptr || Frame == nullptr) return EFI_INVALID_PARAMETER;
  // The top and bottom margins are reserved even when Framed is FALSE, so an unframed picture is
  // as tall as its framed counterpart; only the side margins disappear.
  const UINT32 top = Tallest(Frame->TopLeft, Frame->TopEdge, Frame->TopRight);
  const UINT32 bottom = Tallest(Frame->BottomLeft, Frame->BottomEdge, Frame->BottomRight);
  const UINT32 left = Framed ? Widest(Frame->TopLeft, Frame->LeftEdge, Frame->BottomLeft) : 0;
  const UINT32 right = Framed ? Widest(Frame->TopRight, Frame->RightEdge, Frame->BottomRight) : 0;
  const EFI_STATUS status = UiAllocateBitmap(Result, top + Content->Height + bottom, left + Content->Width + right);
  if (EFI_ERROR(status)) return status;

  const UINT32 contentRight = left + Content->Width;
  const UINT32 contentBottom = top + Content->Height;
  if (Framed) {
    // The null checks here guard the reads of the piece's own size; the bottom and right edges
    // start at the content's border and leave that check to the tiling helpers. With a top margin
    // of 6 and an edge 2 high, the edge goes to row 4 and touches the content at row 6.
    if (Frame->TopEdge != nullptr) TileAcross(Result, Frame->TopEdge, top - Frame->TopEdge->Height, left, contentRight);
    TileAcross(Result, Frame->BottomEdge, contentBottom, left, contentRight);
    if (Frame->LeftEdge != nullptr) TileDown(Result, Frame->LeftEdge, left - Frame->LeftEdge->Width, top, contentBottom);
    TileDown(Result, Frame->RightEdge, contentRight, top, contentBottom);
    // Corners come after the edges so that they are drawn over whatever a last edge tile left in
    // the corner area.
    if (Frame->TopLeft != nullptr)
      UiCopyBitmap(Result, Frame->TopLeft, top - Frame->TopLeft->Height, left - Frame->TopLeft->Width);
    if (Frame->TopRight != nullptr) UiCopyBitmap(Result, Frame->TopRight, top - Frame->TopRight->Height, contentRight);
    if (Frame->BottomLeft != nullptr) UiCopyBitmap(Result, Frame->BottomLeft, contentBottom, left - Frame->BottomLeft->Width);
    if (Frame->BottomRight != nullptr) UiCopyBitmap(Result, Frame->BottomRight, contentBottom, contentRight);
  }
  UiCopyBitmap(Result, Content, top, left);
  return EFI_SUCCESS;
}
