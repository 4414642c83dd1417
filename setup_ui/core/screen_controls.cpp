// The screen's controls: the back control, the help button in the bottom band, the scroll
// arrows and the three parts of the scroll track, with the strips kept to redraw the
// scroll column.
#include "lib/pool.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/core/screen_images.h"
#include "setup_ui/core/screen_parts.h"

namespace {

constexpr UINT32 kArrowColour = 0xFF767676;
constexpr UINT32 kArrowHoverColour = UI_COLOUR_SELECTION_BLUE;
// Total for both sides of the label, so 16 pixels each when the button is wider than its minimum.
constexpr UINT32 kHelpLabelMargin = 32;
constexpr UINT32 kArrowRows = 5;  // of the triangle, widest row 9 pixels

// A triangle pointing up or down, centred on a transparent Height x Width picture.
EFI_STATUS MakeArrow(UI_BITMAP* image, UINT32 height, UINT32 width, BOOLEAN up, UINT32 colour) {
  const EFI_STATUS status = UiAllocateBitmap(image, height, width);
  if (EFI_ERROR(status)) return status;
  const UINT32 top = (height - kArrowRows) / 2;
  for (UINT32 i = 0; i < kArrowRows; ++i) {
    // Each row is one pixel wider on both sides than its neighbour nearer the tip: pointing up,
    // the spans are 1, 3, 5, 7 and 9; pointing down, the reverse. In a picture 17 high and 33 wide
    // the triangle takes rows 6 to 10, and its widest row covers columns 12 to 20.
    const UINT32 span = 2 * (up ? i : kArrowRows - 1 - i) + 1;
    UiFillRect(image, top + i, (width - span) / 2, 1, span, colour);
  }
  return EFI_SUCCESS;
}

// The two pictures differ only in colour. A failure skips the remaining steps and leaves what was
// made in the control for UiFreeControl.
EFI_STATUS MakeArrowControl(UI_SCREEN_CONTROL* control, UINT32 row, BOOLEAN up, UI_CONTROL_ACTION action) {
  EFI_STATUS status = UiInitControl(control, UI_SCROLL_COLUMN, row, UI_SCROLL_WIDTH, UI_SCROLL_ARROW_HEIGHT,
                                    UI_HIT_PART_CONTROL, action);
  if (!EFI_ERROR(status)) status = MakeArrow(&control->NormalImage, UI_SCROLL_ARROW_HEIGHT, UI_SCROLL_WIDTH, up, kArrowColour);
  if (!EFI_ERROR(status))
    status = MakeArrow(&control->HoverImage, UI_SCROLL_ARROW_HEIGHT, UI_SCROLL_WIDTH, up, kArrowHoverColour);
  return status;
}

// The back control: the background under it (or white when hovered) with the arrow icon.
EFI_STATUS MakeBackControl(UI_SCREEN* screen) {
  UI_SCREEN_CONTROL* back = &screen->BackControl;
  const UI_RECT& rect = UI_BACK_RECT;
  EFI_STATUS status = UiInitControl(back, rect.Column, rect.Row, rect.Width, rect.Height, UI_HIT_PART_CONTROL, UiActionBack);
  if (!EFI_ERROR(status)) status = UiAllocateBitmap(&back->NormalImage, rect.Height, rect.Width);
  if (!EFI_ERROR(status)) status = UiSolidBitmap(&back->HoverImage, rect.Height, rect.Width, UI_COLOUR_WHITE);
  if (EFI_ERROR(status)) return status;
  // The normal picture carries its own backdrop, so a plain copy in DrawBackControl restores
  // background and arrow together.
  UiGrabRegion(&back->NormalImage, &screen->Background, rect.Row, rect.Column);
  for (UINT32 state = 0; state < 2; ++state) {
    const UI_BITMAP& icon = screen->BackArrowFrames[state];
    UI_BITMAP* image = state == 0 ? &back->NormalImage : &back->HoverImage;
    // A larger icon is left out, because the unsigned centring below would wrap.
    if (icon.Width <= rect.Width && icon.Height <= rect.Height)
      UiBlendBitmap(image, &icon, (rect.Height - icon.Height) / 2, (rect.Width - icon.Width) / 2);
  }
  return EFI_SUCCESS;
}

// The help button: a button face at least 80 pixels wide with the label on it, right-aligned
// in the bottom band.
EFI_STATUS MakeHelpControl(UI_SCREEN* screen) {
  UI_TEXT label = {};
  label.Text = const_cast<CHAR16*>(mScreenSources != nullptr ? mScreenSources->HelpLabel : nullptr);
  if (label.Text != nullptr) UiRenderLabel(&label, screen->ButtonColours[0]);
  // An absent label has an image width of 0 and gives the minimum of 80. A label 100 pixels wide
  // gives 132, which puts the button at column 906 + 1 - 132 = 775, so its last column is 906.
  const UINT32 width = velk::max(UI_HELP_BUTTON_MIN_WIDTH, label.Image.Width + kHelpLabelMargin);

  UI_SCREEN_CONTROL* help = &screen->HelpControl;
  UI_BITMAP* images[2] = {&help->NormalImage, &help->HoverImage};
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 i = 0; i < 2 && !EFI_ERROR(status); ++i) {
    // Without a platform picture the button is a plain blue bar, 12 rows taller than the label.
    status = screen->ButtonFaces[i].Pixels != nullptr ? UiStretchWidth(images[i], &screen->ButtonFaces[i], width)
                                                      : UiSolidBitmap(images[i], label.Image.Height + 12, width,
                                                                      UI_COLOUR_SELECTION_BLUE);
    // Only the height needs checking before the subtraction, since width is at least the label's
    // width plus 32.
    if (!EFI_ERROR(status) && images[i]->Height >= label.Image.Height)
      UiBlendBitmap(images[i], &label.Image, (images[i]->Height - label.Image.Height) / 2,
                    (width - label.Image.Width) / 2);
  }
  UiResetText(&label);
  if (EFI_ERROR(status)) return status;
  // Copies the bitmap records, not the pixels, so both places refer to the same memory and
  // HelpControl remains the one that frees it.
  screen->HelpButtonImages[0] = help->NormalImage;
  screen->HelpButtonImages[1] = help->HoverImage;
  // Comes last because the hit map needs the final width and the height of the finished picture.
  return UiInitControl(help, UI_HELP_BUTTON_RIGHT + 1 - width, UI_HELP_BUTTON_ROW, width, help->NormalImage.Height,
                       UI_HIT_PART_CONTROL, UiActionGeneralHelp);
}

// White band with the help button; nothing else in the band reacts to the pointer.
VOID DrawBottomBand(UI_SCREEN* screen) {
  const UINT32 height = UI_BOTTOM_BAND_BOTTOM - UI_BOTTOM_BAND_TOP + 1;
  const UINT32 width = UI_BOTTOM_BAND_RIGHT - UI_BOTTOM_BAND_LEFT + 1;
  UiFillRect(&screen->BackBuffer, UI_BOTTOM_BAND_TOP, UI_BOTTOM_BAND_LEFT, height, width, UI_COLOUR_WHITE);
  // Clearing has to precede UiMarkControl, or the help button's codes would be wiped with the rest
  // of the band.
  UiClearRect(&screen->HitBuffer, UI_BOTTOM_BAND_LEFT, UI_BOTTOM_BAND_TOP, width, height);
  const UI_SCREEN_CONTROL& help = screen->HelpControl;
  UiBlendBitmap(&screen->BackBuffer, &help.NormalImage, help.Row, help.Column);
  UiMarkControl(screen, &help);
}

// The scroll column's strips, with the arrows drawn in, and the thumb line.
EFI_STATUS KeepScrollStrips(UI_SCREEN* screen) {
  // The column is composed in the back buffer and then grabbed, so DrawScrollColumn can restore
  // background and arrows with one copy. Both arrow pictures must exist by now.
  UiFillRect(&screen->BackBuffer, UI_SCROLL_UP_ROW, UI_SCROLL_COLUMN, UI_SCROLL_BACKGROUND_HEIGHT, UI_SCROLL_WIDTH,
             UI_COLOUR_WHITE);
  UiBlendBitmap(&screen->BackBuffer, &screen->ScrollUpControl.NormalImage, UI_SCROLL_UP_ROW, UI_SCROLL_COLUMN);
  UiBlendBitmap(&screen->BackBuffer, &screen->ScrollDownControl.NormalImage, UI_SCROLL_DOWN_ROW, UI_SCROLL_COLUMN);
  EFI_STATUS status = UiAllocateBitmap(&screen->ScrollBackground, UI_SCROLL_BACKGROUND_HEIGHT, UI_SCROLL_WIDTH);
  if (!EFI_ERROR(status)) status = UiAllocateBitmap(&screen->TrackBackground, UI_TRACK_LENGTH, UI_SCROLL_WIDTH);
  if (EFI_ERROR(status)) return status;
  UiGrabRegion(&screen->ScrollBackground, &screen->BackBuffer, UI_SCROLL_UP_ROW, UI_SCROLL_COLUMN);
  UiGrabRegion(&screen->TrackBackground, &screen->BackBuffer, UI_TRACK_TOP, UI_SCROLL_COLUMN);
  return UiSolidBitmap(&screen->ThumbLine, 1, UI_THUMB_WIDTH, UI_THUMB_COLOUR);
}

}  // namespace

// Leaves the pictures alone, so they may be made before this call, as for the help button, or
// after it, as for the arrows and the back control.
EFI_STATUS UiInitControl(UI_SCREEN_CONTROL* Control, UINT32 Column, UINT32 Row, UINT32 Width, UINT32 Height,
                         UINT32 Part, UI_CONTROL_ACTION Action) {
  Control->Column = Column;
  Control->Row = Row;
  Control->Action = Action;
  // The code combines the registered target with its part, and filling the whole hit map with it
  // makes the control react over its full rectangle.
  Control->HitCode = UiHitCode(UiRegisterHitTarget(Control), Part);
  const EFI_STATUS status = UiAllocateBitmap(&Control->HitMap, Height, Width);
  if (!EFI_ERROR(status)) UiFillRect(&Control->HitMap, 0, 0, Height, Width, Control->HitCode);
  return status;
}

VOID UiFreeControl(UI_SCREEN_CONTROL* Control) {
  UiReleaseHitTarget(UiHitId(Control->HitCode));
  Control->HitCode = 0;
  UiFreeBitmap(&Control->NormalImage);
  UiFreeBitmap(&Control->HoverImage);
  UiFreeBitmap(&Control->HitMap);
}

VOID UiMarkControl(UI_SCREEN* Screen, const UI_SCREEN_CONTROL* Control) {
  UiCopyBitmap(&Screen->HitBuffer, &Control->HitMap, Control->Row, Control->Column);
}

EFI_STATUS UiRenderLabel(UI_TEXT* Text, const UI_COLOUR_PAIR& Colours) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground = UiPixel(Colours.Foreground);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL background = UiPixel(Colours.Background);
  // The rendered picture lands in Text->Image, which MakeHelpControl then measures and blends.
  return UiRenderText(Text, &foreground, &background, nullptr, FALSE, UI_TEXT_FACTOR);
}

EFI_STATUS UiBuildControls(UI_SCREEN* Screen) {
  EFI_STATUS status = MakeBackControl(Screen);
  if (!EFI_ERROR(status)) status = MakeHelpControl(Screen);
  if (EFI_ERROR(status)) return status;
  // Needs the finished help button, whose picture and hit map it draws.
  DrawBottomBand(Screen);
  status = MakeArrowControl(&Screen->ScrollUpControl, UI_SCROLL_UP_ROW, TRUE, UiActionScrollUp);
  if (!EFI_ERROR(status)) status = MakeArrowControl(&Screen->ScrollDownControl, UI_SCROLL_DOWN_ROW, FALSE, UiActionScrollDown);
  if (EFI_ERROR(status)) return status;
  // The track parts change size with the thumb: their hit areas are filled with their codes
  // when the scroll column is drawn.
  Screen->TrackAbove.Action = UiActionScrollUp;
  // Registered directly instead of through UiInitControl, which would allocate a hit map of fixed
  // size.
  Screen->TrackAbove.HitCode = UiHitCode(UiRegisterHitTarget(&Screen->TrackAbove), UI_HIT_PART_CLICK_ONLY);
  Screen->Thumb.Action = UiActionDrag;
  Screen->Thumb.ReactsWhileDragged = TRUE;
  Screen->Thumb.HitCode = UiHitCode(UiRegisterHitTarget(&Screen->Thumb), UI_HIT_PART_THUMB);
  Screen->TrackBelow.Action = UiActionScrollDown;
  Screen->TrackBelow.HitCode = UiHitCode(UiRegisterHitTarget(&Screen->TrackBelow), UI_HIT_PART_CLICK_ONLY);
  return KeepScrollStrips(Screen);
}
