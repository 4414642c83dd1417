// Drawing the help balloon over a copy of the screen, unrolling it from its anchor, and
// waiting until the user closes it.
#include "setup_ui/core/help_balloon.h"

#include "lib/cxx.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "setup_ui/core/screen.h"
#include "setup_ui/core/ui_state.h"
#include "setup_ui/dialogs/button_strip.h"
#include "setup_ui/draw/box.h"
#include "setup_ui/draw/builtin_images.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/value_edit.h"
#include "velk/setup_string_provider.h"

namespace {

constexpr UINT32 kWrapWidth = 800;
// Lower limit for the widest part, so a short text still gets a box of 400 + 20 = 420 pixels.
constexpr UINT32 kMinimumWidth = 400;
constexpr UINT32 kMargin = 20;         // added to the widest part
constexpr UINT32 kTextColumn = 15;
constexpr UINT32 kTitleRow = 10;
constexpr UINT32 kTextGap = 15;        // text row = title height + 15
constexpr UINT32 kButtonGap = 5;       // under the text and under the button
constexpr UINT32 kShadow = 2;
constexpr UINT32 kUnrollSteps = 40;
// Loaded into mTickCounter after each pointer event that WaitForClose handles.
constexpr UINT8 kPointerTicks = 3;

constinit ProtocolCache mBalloonStrings = {&SETUP_STRING_PROVIDER_PROTOCOL_GUID};

// Everything the balloon owns while it is up.
struct BALLOON {
  UI_BITMAP Picture;  // full-screen working copy
  UI_TEXT Text;       // Text points into the caller's string
  UI_TEXT Title;
  UI_BUTTON_STRIP Buttons[2];  // normal, selected
  UI_BITMAP Box;               // box with its shadow
  UI_BITMAP Tail;              // turned upside down for a balloon below its anchor
  CHAR16* Label;
  // Screen position of the button's top-left corner. It must be set before WaitForClose, since
  // both drawing and hit testing use it.
  UINT32 ButtonColumn;
  UINT32 ButtonRow;
};

VOID Release(BALLOON* Balloon) {
  UiFreeBitmap(&Balloon->Picture);
  UiResetText(&Balloon->Text);
  UiResetText(&Balloon->Title);
  for (UI_BUTTON_STRIP& strip : Balloon->Buttons) UiFreeButtonStrip(&strip);
  UiFreeBitmap(&Balloon->Box);
  UiFreeBitmap(&Balloon->Tail);
  FreePool(Balloon->Label);
}

// One translucent row is blended over each picture row in turn, which saves a second full-screen
// bitmap. Without memory for the row the picture simply stays undarkened.
VOID Darken(UI_BITMAP* Picture) {
  UI_BITMAP layer = {};
  if (EFI_ERROR(UiAllocateBitmap(&layer, 1, Picture->Width))) return;
  UiFillRect(&layer, 0, 0, 1, layer.Width, UI_BALLOON_DARKEN);
  for (UINT32 row = 0; row < Picture->Height; ++row) UiBlendBitmap(Picture, &layer, row, 0);
  UiFreeBitmap(&layer);
}

VOID RenderParts(BALLOON* Balloon, const CHAR16* Text, const CHAR16* Title) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL ink = UiPixel(UI_BALLOON_INK);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL fill = UiPixel(UI_BALLOON_FILL);
  Balloon->Text.Text = const_cast<CHAR16*>(Text);
  // A part that cannot be rendered is reset and the balloon is built from what remains.
  if (EFI_ERROR(UiWrapText(&Balloon->Text, &ink, &fill, kWrapWidth, 0))) UiResetText(&Balloon->Text);
  if (Title != nullptr && Title[0] != 0) {
    Balloon->Title.Text = const_cast<CHAR16*>(Title);
    if (EFI_ERROR(UiRenderText(&Balloon->Title, &ink, &fill, nullptr, FALSE, UI_TEXT_FACTOR))) {
      UiResetText(&Balloon->Title);
    }
  }
  auto* provider = LocateCached<SETUP_STRING_PROVIDER_PROTOCOL>(mBalloonStrings);
  // The label stays NULL without a provider, a string id or a string; the built-in word is used
  // then.
  if (provider != nullptr && provider->BalloonClose != 0) {
    Balloon->Label = HiiGetString(provider->Strings, provider->BalloonClose, nullptr);
  }
  CHAR16 fallback[] = u"Close";
  UI_CHOICE choice = {Balloon->Label != nullptr ? Balloon->Label : fallback, 0};
  UI_CHOICE* list[] = {&choice};
  // Highlighted index 1 does not exist: the normal face.
  UiBuildButtonStrip(&Balloon->Buttons[0], list, 1, 1, FALSE);
  // Index 0 is the only choice, so this strip shows it highlighted.
  UiBuildButtonStrip(&Balloon->Buttons[1], list, 1, 0, FALSE);
}

// The box of Width x Height with its shadow, title and text.
VOID BuildBox(BALLOON* Balloon, UINT32 Width, UINT32 Height) {
  UI_BITMAP face = {};
  // Both bitmaps are needed; if either fails the box is given up, and the caller goes on to show
  // the balloon without it.
  if (EFI_ERROR(UiAllocateBitmap(&Balloon->Box, Height + kShadow, Width + kShadow)) ||
      EFI_ERROR(UiAllocateBitmap(&face, Height, Width))) {
    UiFreeBitmap(&Balloon->Box);
    return;
  }
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL ink = UiPixel(UI_BALLOON_INK);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL fill = UiPixel(UI_BALLOON_FILL);
  UiDrawBox(&face, FALSE, &fill, &ink);
  // The two strips meet without overlapping and leave the shadow's offset free at the ends. For a
  // 420 x 100 box the right one covers columns 420-421 in rows 2-101, the lower one rows 100-101
  // in columns 2-419.
  UiFillRect(&Balloon->Box, kShadow, Width, Height, kShadow, UI_BALLOON_SHADOW);
  UiFillRect(&Balloon->Box, Height, kShadow, kShadow, Width - kShadow, UI_BALLOON_SHADOW);
  UiCopyBitmap(&Balloon->Box, &face, 0, 0);
  UiFreeBitmap(&face);
  UiCopyBitmap(&Balloon->Box, &Balloon->Title.Image, kTitleRow, kTextColumn);
  // The title starts at row 10 and the text at title height + 15, which leaves 5 rows between
  // them: a 20-row title fills rows 10-29 and the text begins at row 35.
  UiCopyBitmap(&Balloon->Box, &Balloon->Text.Image, Balloon->Title.Image.Height + kTextGap, kTextColumn);
}

VOID BuildTail(BALLOON* Balloon, BOOLEAN UpsideDown) {
  const UI_BITMAP& tail = mBalloonTailImage;
  if (EFI_ERROR(UiAllocateBitmap(&Balloon->Tail, tail.Height, tail.Width))) return;
  for (UINT32 row = 0; row < tail.Height; ++row) {
    const UINT32 from = UpsideDown ? tail.Height - 1 - row : row;
    // A one-row view into the shared tail image. It owns no pixels and must not be freed. Turned
    // upside down, row 0 is taken from the image's last row.
    UI_BITMAP line = {tail.Pixels + UINTN{from} * tail.Width, 1, tail.Width};
    UiCopyBitmap(&Balloon->Tail, &line, row, 0);
  }
}

VOID PresentRows(const UI_BITMAP* Picture, UINT32 Column, UINT32 Row, UINT32 Width, UINT32 Height) {
  // This test comes before the subtractions below, which would wrap around for a start outside the
  // picture.
  if (Column >= Picture->Width || Row >= Picture->Height) return;
  Width = velk::min(Width, Picture->Width - Column);
  Height = velk::min(Height, Picture->Height - Row);
  if (Width == 0 || Height == 0) return;
  // Source and target positions are the same because the picture has the size of the back buffer.
  UiPresent(FALSE, Picture->Pixels, Column, Row, Column, Row, Width, Height,
            UINTN{Picture->Width} * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
}

// Reveals the rows Top..Top+Height of the picture in steps from the anchor side.
VOID Unroll(const BALLOON* Balloon, UINT32 Column, UINT32 Top, UINT32 Width, UINT32 Height, BOOLEAN FromTop) {
  // The loop bound lets the last pass reach the full height when the step does not divide it.
  // Height 190 gives step 4; shown runs up to 192, which is below 194, and is cut to 190 rows.
  // Heights under 40 go one row at a time.
  const UINT32 step = velk::max(Height / kUnrollSteps, 1u);
  for (UINT32 shown = step; shown < Height + step; shown += step) {
    const UINT32 rows = velk::min(shown, Height);
    // The rows are uncovered in place rather than moved: from the top the start stays fixed, from
    // the bottom it climbs as more rows are shown.
    PresentRows(&Balloon->Picture, Column, FromTop ? Top : Top + Height - rows, Width, rows);
  }
}

VOID DrawButton(BALLOON* Balloon, BOOLEAN Selected) {
  const UI_BITMAP& button = Balloon->Buttons[Selected ? 1 : 0].Bitmap;
  if (button.Pixels == nullptr) return;
  // The face goes into the working picture first, then only its rectangle is sent to the screen.
  UiCopyBitmap(&Balloon->Picture, &button, Balloon->ButtonRow, Balloon->ButtonColumn);
  PresentRows(&Balloon->Picture, Balloon->ButtonColumn, Balloon->ButtonRow, button.Width, button.Height);
}

BOOLEAN OnButton(const BALLOON* Balloon, UINT64 X, UINT64 Y) {
  const UI_BITMAP& button = Balloon->Buttons[0].Bitmap;
  // The lower bounds are tested first so that the unsigned differences cannot wrap. A button
  // without pixels is never hit, which leaves the keys to close the balloon.
  return button.Pixels != nullptr && X >= Balloon->ButtonColumn && Y >= Balloon->ButtonRow &&
         X - Balloon->ButtonColumn < button.Width && Y - Balloon->ButtonRow < button.Height;
}

// Until Esc, Enter or a click on the close button.
VOID WaitForClose(BALLOON* Balloon) {
  UI_VALUE_INPUT input;
  UiOpenValueInput(&input);
  UiPointerOver(&input, &Balloon->Picture);  // not over the screen under the balloon
  BOOLEAN highlighted = FALSE;
  for (;;) {
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&input, &key, TRUE);
    if (event == UiValueEnd) break;
    if (event == UiValueKey) {
      if (key.ScanCode == UI_SCAN_ESCAPE || key.UnicodeChar == UI_CHAR_ENTER) break;
      continue;
    }
    mTickCounter = kPointerTicks;
    const BOOLEAN on = OnButton(Balloon, input.Pointer->X, input.Pointer->Y);
    const BOOLEAN clicked = on && input.Pointer->PrimaryClick;
    UiConsumePointer(&input);
    if (clicked) break;
    if (on != highlighted) {
      highlighted = on;
      DrawButton(Balloon, on);
    }
  }
  UiCloseValueInput(&input);
}

}  // namespace

VOID UiShowHelpBalloon(CHAR16* Title, CHAR16* Text, UINT32 Column, UINT32 Row) {
  if (mTextMode || Text == nullptr || mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return;
  while (*Text == u' ') ++Text;
  if (UiIsBlank(Text)) return;
  // Only a NULL title selects the general form; an empty one still gives an anchored balloon, just
  // without a title line.
  const BOOLEAN general = Title == nullptr;
  BALLOON balloon = {};
  const UI_BITMAP& back = mScreen->BackBuffer;
  if (EFI_ERROR(UiAllocateBitmap(&balloon.Picture, back.Height, back.Width))) {
    // Nothing can be drawn, yet the help is closed by the user as always.
    WaitForClose(&balloon);
    return;
  }
  // All drawing goes into this copy, so the screen's back buffer keeps the picture without the
  // balloon.
  UiCopyBitmap(&balloon.Picture, &back, 0, 0);
  if (general) Darken(&balloon.Picture);
  RenderParts(&balloon, Text, Title);

  const UI_BITMAP& button = balloon.Buttons[0].Bitmap;
  const UINT32 titleHeight = balloon.Title.Image.Height;
  const UINT32 textHeight = balloon.Text.Image.Height;
  const UINT32 widest = velk::max(velk::max(balloon.Text.Image.Width, balloon.Title.Image.Width),
                                  velk::max(button.Width, kMinimumWidth));
  const UINT32 width = widest + kMargin;
  // The button keeps clear of the text also when there is no title to make room.
  const UINT32 height = velk::max(button.Height + 10 + 2 * titleHeight + textHeight,
                                  titleHeight + kTextGap + textHeight + kButtonGap + button.Height + kButtonGap);
  // With a 60-row text and a 24-row button, a 20-row title gives max(134, 129) = 134 rows, and no
  // title gives max(94, 109) = 109.
  BuildBox(&balloon, width, height);
  const UI_BALLOON_PLACE place = UiPlaceHelpBalloon(general, width, height, Column, Row);
  UiBlendBitmap(&balloon.Picture, &balloon.Box, place.Row, place.Column);
  UINT32 top = place.Row;
  UINT32 extent = height + kShadow;
  if (place.HasTail) {
    // The tail is blended after the box because one of its rows has to cover the box's edge.
    BuildTail(&balloon, place.Below);
    UiBlendBitmap(&balloon.Picture, &balloon.Tail, place.TailRow, place.TailColumn);
    top = velk::min(top, place.TailRow);
    // The unrolled area spans box, shadow and tail. For an anchor at row 100 and height 134 the
    // box starts at row 109 and the tail at 102, so top is 102 and the extent 245 - 102 = 143.
    extent = velk::max(place.Row + height + kShadow, place.TailRow + UI_BALLOON_TAIL_HEIGHT) - top;
    Unroll(&balloon, place.Column, top, width + kShadow, extent, place.Below);
  }
  // The button is added after the unrolling, so it first appears with the full picture presented
  // below. A centred balloon has no unrolling and appears in one go.
  balloon.ButtonRow = place.Row + height - button.Height - kButtonGap;
  balloon.ButtonColumn = place.Column + (width - button.Width) / 2;
  if (button.Pixels != nullptr) UiCopyBitmap(&balloon.Picture, &button, balloon.ButtonRow, balloon.ButtonColumn);
  UiPresent(TRUE, balloon.Picture.Pixels, 0, 0, 0, 0, balloon.Picture.Width, balloon.Picture.Height, 0);
  WaitForClose(&balloon);
  // Released only after the wait, which still draws from the picture and the button faces.
  Release(&balloon);
}
