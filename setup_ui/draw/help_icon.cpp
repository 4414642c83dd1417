/*
 * Draws help icons into statement pictures and marks the same rectangle in a hit map. UiPlaceIcon
 * finds the place by scanning the picture's pixels and draws the icon it is given, while
 * UiPlaceMarkedIcon takes a place from the caller and draws one of the icons last passed to
 * UiSetHelpIcons. The row that UiPlaceIcon reports is the icon's top, whereas the Row given to
 * UiPlaceMarkedIcon is its centre.
 */
#include "setup_ui/draw/help_icon.h"

#include "setup_ui/draw/draw_mode.h"

namespace {

constexpr UINT32 kIconGap = 10;  // pixels between a statement's content and its help icon

// Only the pointers are kept, so the bitmaps must outlive every placement that uses them.
const UI_BITMAP* mHelpIconNormal = nullptr;
const UI_BITMAP* mHelpIconHighlighted = nullptr;

bool HasVisibleText(const CHAR16* text) {
  if (text == nullptr) return false;
  for (; *text != 0; ++text)
    if (*text != u' ') return true;
  return false;
}

// The column after which an icon goes: 10 past the last column (1 or more) holding a
// pixel other than background, or 0.
UINT32 IconColumn(const UI_BITMAP* bitmap, UINT32 background) {
  const UI_PIXEL_WORD* pixels = UiPixelWords(bitmap);
  // Scanning from the right lets the first hit end the search: if column 120 is the last one in
  // use, the result is 130. The width must not be 0, because Width - 1 would wrap; UiPlaceIcon
  // checks this beforehand.
  for (UINT32 column = bitmap->Width - 1; column > 0; --column)
    for (UINT32 row = 0; row < bitmap->Height; ++row)
      if (pixels[static_cast<UINTN>(row) * bitmap->Width + column] != background) return column + kIconGap;
  return 0;
}

UI_BITMAP* StateImage(UI_STATE_IMAGES* owner, UI_VISUAL_STATE state) {
  switch (state) {
    case UiStateHovered: return &owner->HoverImage;
    case UiStateSelected: return &owner->SelectedImage;
    default: return &owner->NormalImage;
  }
}

}  // namespace

VOID UiPlaceIcon(UI_BITMAP* Bitmap, const CHAR16* Text, UINT32 Background, const UI_BITMAP* Icon,
                 UI_BITMAP* OwnerHitMap, UINT32 HitCode, UINT32* OutColumn, UINT32* OutRow) {
  if (mTextMode || !HasVisibleText(Text) || Bitmap == nullptr || Bitmap->Pixels == nullptr || Bitmap->Width == 0 ||
      Icon == nullptr)
    return;
  const UINT32 column = IconColumn(Bitmap, Background);
  // An icon at least as tall as the picture starts at row 0, which also keeps the unsigned
  // subtraction from wrapping. A 16-row icon in a 30-row picture starts at row 7.
  const UINT32 row = Bitmap->Height > Icon->Height ? (Bitmap->Height - Icon->Height) / 2 : 0;
  if (Background != 0) {
    UiBlendBitmap(Bitmap, Icon, row, column);
  } else {
    UiCopyBitmap(Bitmap, Icon, row, column);
  }
  if (OutColumn != nullptr) *OutColumn = column;
  if (OutRow != nullptr) *OutRow = row;
  // The picture's coordinates are used unchanged, so the hit map must share its origin and scale.
  if (HitCode != 0 && OwnerHitMap != nullptr) UiFillRect(OwnerHitMap, row, column, Icon->Height, Icon->Width, HitCode);
}

VOID UiSetHelpIcons(const UI_BITMAP* Normal, const UI_BITMAP* Highlighted) {
  mHelpIconNormal = Normal;
  mHelpIconHighlighted = Highlighted;
}

VOID UiPlaceMarkedIcon(UI_STATE_IMAGES* Owner, const CHAR16* Text, UI_VISUAL_STATE State, UINT32 HitCode,
                       UINT32 Column, UINT32 Row) {
  if (mTextMode || Owner == nullptr || !HasVisibleText(Text)) return;
  const UI_BITMAP* icon = State == UiStateNormal ? mHelpIconNormal : mHelpIconHighlighted;
  if (icon == nullptr) return;
  // Turns the centre row into the top row, stopping at 0: Row 40 with a 16-row icon gives 32, and
  // Row 5 gives 0.
  const UINT32 top = Row > icon->Height / 2 ? Row - icon->Height / 2 : 0;
  UiCopyBitmap(StateImage(Owner, State), icon, top, Column);
  if (HitCode != 0) UiFillRect(&Owner->HitMap, top, Column, icon->Height, icon->Width, HitCode);
}
