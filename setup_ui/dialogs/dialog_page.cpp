#include "setup_ui/dialogs/dialog_page.h"

#include "lib/bmp.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/screen_parts.h"
#include "setup_ui/core/screen_text.h"
#include "setup_ui/draw/bitmap_edit.h"
#include "setup_ui/draw/draw_mode.h"

namespace {

constexpr CHAR16 kBlank = 0x0020;
constexpr UINT32 kLineGap = 1;

// Four fifths of Source: every pixel repeated into a 4 x 4 block, then each run of five
// pixels of a row averaged (rounding up) and every fifth row kept.
VOID ScaleToFourFifths(const UI_BITMAP* Source, UI_BITMAP* Result) {
  const UINT32 width = Source->Width * 4 / 5;
  const UINT32 height = Source->Height * 4 / 5;
  if (EFI_ERROR(UiAllocateBitmap(Result, height, width)) || Result->Pixels == nullptr) return;
  for (UINT32 row = 0; row < height; ++row) {
    // Rows 0 to 3 of the result come from source rows 0 to 3 and row 4 from row 5, so one source
    // row in five is skipped, not averaged.
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* sourceRow = Source->Pixels + static_cast<UINTN>(row * 5 / 4) * Source->Width;
    for (UINT32 column = 0; column < width; ++column) {
      UINT32 sum[4] = {};
      for (UINT32 k = 0; k < 5; ++k) {
        // Column 0 averages source pixels 0, 0, 0, 0, 1 and column 1 takes 1, 1, 1, 2, 2. Since
        // width is at most four fifths of the source, the highest index stays inside the row.
        const EFI_GRAPHICS_OUTPUT_BLT_PIXEL& p = sourceRow[(column * 5 + k) / 4];
        sum[0] += p.Blue;
        sum[1] += p.Green;
        sum[2] += p.Red;
        sum[3] += p.Reserved;
      }
      EFI_GRAPHICS_OUTPUT_BLT_PIXEL& out = Result->Pixels[static_cast<UINTN>(row) * width + column];
      // Adding 4 before dividing rounds up; five times 255 still gives 255, so the byte cannot
      // overflow.
      out.Blue = static_cast<UINT8>((sum[0] + 4) / 5);
      out.Green = static_cast<UINT8>((sum[1] + 4) / 5);
      out.Red = static_cast<UINT8>((sum[2] + 4) / 5);
      out.Reserved = static_cast<UINT8>((sum[3] + 4) / 5);
    }
  }
}

// Takes the rendered image out of a text and frees the rest.
VOID TakeImage(UI_TEXT* Text, UI_BITMAP* Result) {
  *Result = Text->Image;
  // Clearing the text's copy of the image first keeps the reset from releasing pixels that Result
  // now owns.
  Text->Image = {};
  UiResetText(Text);
}

// A copy of Start..End of a line: carriage returns dropped, tabs as blanks, never empty.
CHAR16* CleanLine(const CHAR16* Start, const CHAR16* End) {
  const UINTN length = static_cast<UINTN>(End - Start);
  // Two extra characters: the terminator, and the blank put in for an empty line.
  CHAR16* copy = static_cast<CHAR16*>(AllocateZeroPool((length + 2) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  UINTN out = 0;
  for (const CHAR16* c = Start; c < End; ++c) {
    if (*c == CHAR_CARRIAGE_RETURN) continue;
    copy[out++] = *c == CHAR_TAB ? kBlank : *c;
  }
  // The blank gives an empty line something to render, so it keeps its height in the block.
  if (out == 0) copy[out++] = kBlank;
  copy[out] = 0;
  return copy;
}

// The rendered sub-lines of a list, in order; Count is set to how many there are.
struct RenderedLines {
  // Array that owns the pixels of its images. The destructor frees them, so UiRenderTextLines can
  // return early at any point without cleaning up.
  UI_BITMAP* Images = nullptr;
  UINTN Count = 0;
  UINTN Capacity = 0;
  ~RenderedLines() {
    for (UINTN i = 0; i < Count; ++i) UiFreeBitmap(&Images[i]);
    FreePool(Images);
  }
  // Takes over the image's pixels on TRUE. On FALSE the list is unchanged and the caller still
  // owns them. Capacity goes 8, 16, 32 and so on.
  BOOLEAN Add(const UI_BITMAP& Image) {
    if (Count == Capacity) {
      const UINTN grown = Capacity == 0 ? 8 : Capacity * 2;
      auto* images = static_cast<UI_BITMAP*>(
          ReallocatePool(Capacity * sizeof(UI_BITMAP), grown * sizeof(UI_BITMAP), Images));
      if (images == nullptr) return FALSE;
      Images = images;
      Capacity = grown;
    }
    Images[Count++] = Image;
    return TRUE;
  }
};

// Renders one sub-line, wrapped to the content width, and hands the image to Out. A failure drops
// this sub-line only; the rest of the block is still built.
VOID RenderOneLine(const CHAR16* Start, const CHAR16* End, BOOLEAN Greyed, UINT32 Foreground, UINT32 Background,
                   RenderedLines* Out) {
  UI_TEXT text = {};
  text.Text = CleanLine(Start, End);
  if (text.Text == nullptr) return;
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL foreground = UiPixel(Foreground);
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL background = UiPixel(Background);
  UI_BITMAP image = {};
  if (!EFI_ERROR(UiWrapText(&text, &foreground, &background, UI_DIALOG_TEXT_WIDTH, 0))) TakeImage(&text, &image);
  UiResetText(&text);
  FreePool(text.Text);
  if (Greyed && image.Pixels != nullptr) {
    UI_BITMAP greyed = {};
    // The plain image is replaced only once the greyed one exists; if greying fails, the line
    // appears in its normal colour.
    if (!EFI_ERROR(UiMakeGreyed(&image, &greyed)) && greyed.Pixels != nullptr) {
      UiFreeBitmap(&image);
      image = greyed;
    }
  }
  // Frees the image only when the list did not take it over.
  if (image.Pixels == nullptr || !Out->Add(image)) UiFreeBitmap(&image);
}

}  // namespace

UINT32 UiDialogContentTop(UINT32 Height) {
  // Parts taller than the budget start at the top of the page band, under the title, and
  // are cut at its bottom (UiPlaceOnPage).
  if (Height > UI_DIALOG_HEIGHT_BUDGET) return UI_PAGE_BAND_TOP;
  if (Height + 240 > UI_DIALOG_HEIGHT_BUDGET) return (UI_DIALOG_HEIGHT_BUDGET - Height) / 2 + 64;
  return UI_DIALOG_CONTENT_TOP;
}

UINT32 UiDialogTextColour() {
  return mScreen != nullptr ? mScreen->StatementColours[0].Foreground : UI_COLOUR_BLACK;
}

VOID UiRenderDialogString(const CHAR16* Text, const UI_COLOUR_PAIR& Colours, UI_BITMAP* Result) {
  *Result = {};
  if (Text == nullptr || Text[0] == 0 || mTextMode) return;
  UI_TEXT text = {};
  text.Text = const_cast<CHAR16*>(Text);
  if (!EFI_ERROR(UiRenderLabel(&text, Colours))) TakeImage(&text, Result);
  UiResetText(&text);
}

VOID UiRenderDialogTitle(const CHAR16* Title, UI_BITMAP* Result) {
  UiRenderDialogString(Title, {UI_DIALOG_TITLE_COLOUR, UI_COLOUR_CLEAR_WHITE}, Result);
  // A title 900 wide is reduced to 720; one of 734 or less keeps its size.
  if (Result->Width <= UI_DIALOG_TITLE_MAX_WIDTH) return;
  UI_BITMAP scaled = {};
  ScaleToFourFifths(Result, &scaled);
  UiFreeBitmap(Result);
  *Result = scaled;
}

VOID UiRenderTextLines(UI_TEXT_LINE** Lines, UINT32 DefaultColour, const UINT32* Override, UINT32 Background,
                       UI_BITMAP* Result) {
  *Result = {};
  if (Lines == nullptr || mTextMode) return;
  RenderedLines rendered;
  for (UI_TEXT_LINE** item = Lines; *item != nullptr; ++item) {
    const UI_TEXT_LINE* line = *item;
    const UINT32 colour = Override != nullptr ? *Override : (line->Colour != 0 ? line->Colour : DefaultColour);
    // A missing text counts as an empty line and still takes up a row of the block.
    const CHAR16* text = line->Text != nullptr ? line->Text : u"";
    for (const CHAR16* start = text;;) {
      const CHAR16* end = start;
      while (*end != 0 && *end != CHAR_LINEFEED) ++end;
      RenderOneLine(start, end, line->Greyed != 0, colour, Background, &rendered);
      // The check comes after rendering, so a text ending in a line feed yields a final blank
      // line, and "a" and "b" separated by two feeds give three sub-lines.
      if (*end == 0) break;
      start = end + 1;
    }
  }
  if (rendered.Count == 0) return;
  UINT32 width = 0, height = 0;
  for (UINTN i = 0; i < rendered.Count; ++i) {
    width = velk::max(width, rendered.Images[i].Width);
    // The gap is counted between images only: two of 20 pixels need 41.
    height += rendered.Images[i].Height + (i != 0 ? kLineGap : 0);
  }
  if (EFI_ERROR(UiAllocateBitmap(Result, height, width)) || Result->Pixels == nullptr) return;
  UiFillRect(Result, 0, 0, height, width, Background);
  UINT32 row = 0;
  for (UINTN i = 0; i < rendered.Count; ++i) {
    UiCopyBitmap(Result, &rendered.Images[i], row, 0);
    row += rendered.Images[i].Height + kLineGap;
  }
}

VOID UiLoadDialogImage(const UI_DIALOG_IMAGE* Image, UI_BITMAP* Result) {
  *Result = {};
  if (Image == nullptr || Image->Data == nullptr || mTextMode) return;
  if (Image->Format == UI_DIALOG_IMAGE_BMP) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL* pixels = nullptr;
    UINTN size = 0, height = 0, width = 0;
    if (EFI_ERROR(TranslateBmpToGopBlt(Image->Data, Image->Size, &pixels, &size, &height, &width))) return;
    // The alpha bytes are set to opaque because the page blends its bitmaps rather than copying
    // them.
    for (UINTN i = 0; i < height * width; ++i) pixels[i].Reserved = 0xFF;
    *Result = {pixels, static_cast<UINT32>(height), static_cast<UINT32>(width)};
  } else if (Image->Format == UI_DIALOG_IMAGE_BITMAP) {
    const auto* source = static_cast<const UI_BITMAP*>(Image->Data);
    if (source->Pixels == nullptr) return;
    if (EFI_ERROR(UiAllocateBitmap(Result, source->Height, source->Width))) return;
    // A copy is made so that the caller's bitmap stays its own and the dialog can free the result
    // like any other.
    UiCopyBitmap(Result, source, 0, 0);
  }
}

UINT32 UiDialogImagePlacement(const UI_DIALOG_IMAGE* Image, const UI_BITMAP* Loaded) {
  // Placement 0 for a failed load makes the layout behave as if no image had been passed.
  return Image != nullptr && Loaded->Pixels != nullptr ? Image->Placement : 0;
}

namespace {

UINT32 PartHeight(const UI_STACK_PART& Part) {
  return Part.Height != 0 ? Part.Height : (Part.Bitmap != nullptr ? Part.Bitmap->Height : 0);
}

}  // namespace

UINT32 UiStackedHeight(const UI_STACK_PART* Parts, UINTN Count) {
  UINT32 total = 0;
  for (UINTN i = 0; i < Count; ++i) total += Parts[i].GapBefore + PartHeight(Parts[i]);
  return total;
}

VOID UiStackPartsAt(UI_STACK_PART* Parts, UINTN Count, UINT32 Top) {
  UINT32 row = Top;
  for (UINTN i = 0; i < Count; ++i) {
    row += Parts[i].GapBefore;
    Parts[i].Row = row;
    row += PartHeight(Parts[i]);
  }
}

UINT32 UiStackParts(UI_STACK_PART* Parts, UINTN Count) {
  const UINT32 top = UiDialogContentTop(UiStackedHeight(Parts, Count));
  UiStackPartsAt(Parts, Count, top);
  return top;
}

UI_BITMAP* UiBeginDialogPage() {
  if (mScreen == nullptr || mScreen->BackBuffer.Pixels == nullptr) return nullptr;
  // Copying the background wipes the previous page, so every part has to be placed again after
  // this.
  UiCopyBitmap(&mScreen->BackBuffer, &mScreen->PageBackground, 0, 0);
  return &mScreen->BackBuffer;
}

VOID UiPlaceOnPage(UI_BITMAP* Page, const UI_BITMAP* Bitmap, UINT32 Row, UINT32 Column) {
  if (Page == nullptr || Bitmap == nullptr || Bitmap->Pixels == nullptr || Row > UI_PAGE_BAND_BOTTOM) return;
  // Rows are contiguous: the part above the band's end is the same pixels with fewer rows.
  UI_BITMAP shown = *Bitmap;
  shown.Height = velk::min(Bitmap->Height, UI_PAGE_BAND_BOTTOM + 1 - Row);
  UiBlendBitmap(Page, &shown, Row, Column);
}

VOID UiPlaceDialogTitle(UI_BITMAP* Page, const CHAR16* Title) {
  UI_BITMAP title = {};
  UiRenderDialogTitle(Title, &title);
  UiPlaceOnPage(Page, &title, UI_DIALOG_TITLE_ROW, UI_DIALOG_TITLE_COLUMN);
  UiFreeBitmap(&title);
}

VOID UiPlaceSideImage(UI_BITMAP* Page, const UI_BITMAP* Image, UINT32 Placement) {
  // Placements above and below are left to UiStackParts; only side images stand outside the stack.
  if (Placement != UI_DIALOG_IMAGE_LEFT && Placement != UI_DIALOG_IMAGE_RIGHT) return;
  const UINT32 column = Placement == UI_DIALOG_IMAGE_LEFT ? UI_DIALOG_CONTENT_COLUMN : UI_DIALOG_SECOND_COLUMN;
  // An image 256 high starts at 64 + (656 - 256) / 2 = 264. One that fills or exceeds the budget
  // starts at 64, which avoids an unsigned wrap.
  const UINT32 row = Image->Height < UI_DIALOG_HEIGHT_BUDGET ? 64 + (UI_DIALOG_HEIGHT_BUDGET - Image->Height) / 2 : 64;
  UiPlaceOnPage(Page, Image, row, column);
}

VOID UiPresentDialogPage(BOOLEAN ShowPointer) { UiPresentScreen(ShowPointer); }

// ---- Text mode ---------------------------------------------------------------------------

VOID UiClearTextPage() {
  for (UINT32 row = 0; row < UI_TEXT_ROWS; ++row) {
    for (UINT32 column = 0; column < UI_TEXT_COLUMNS; ++column) mTextConsole.Rows[row][column] = kBlank;
    // The column past the last visible one holds the row's terminator; UiPutText stops short of
    // it.
    mTextConsole.Rows[row][UI_TEXT_COLUMNS] = 0;
    mTextConsole.Attributes[row] = mTextConsole.DefaultAttributes[row];
  }
}

UI_TEXT_PAGE_SAVE* UiBeginTextPage() {
  // The save structure must hold nothing but the console, since its size decides how much is
  // copied from mTextConsole.
  auto* save = static_cast<UI_TEXT_PAGE_SAVE*>(AllocateCopyPool(sizeof(UI_TEXT_PAGE_SAVE), &mTextConsole));
  UiClearTextPage();
  return save;
}

VOID UiEndTextPage(UI_TEXT_PAGE_SAVE*& Save) {
  if (Save != nullptr) CopyMem(&mTextConsole, Save, sizeof(UI_TEXT_CONSOLE));
  FreePool(Save);
}

VOID UiPutText(UINT32 Row, UINT32 Column, const CHAR16* Text, UINT32 MaxChars) {
  if (Row >= UI_TEXT_ROWS || Text == nullptr) return;
  TextPutCells(mTextConsole.Rows[Row], Column, UI_TEXT_COLUMNS, Text, MaxChars);
}

UINT32 UiPutTextLines(UI_TEXT_LINE** Lines, UINT32 Row, UINT32 Column, UINT32 Width, BOOLEAN Wrap) {
  if (Lines == nullptr) return Row;
  for (UI_TEXT_LINE** item = Lines; *item != nullptr; ++item) {
    const CHAR16* text = (*item)->Text != nullptr ? (*item)->Text : u"";
    for (const CHAR16* start = text;;) {
      const CHAR16* end = start;
      while (*end != 0 && *end != CHAR_LINEFEED) ++end;
      const CHAR16* piece = start;
      do {
        // Width counts display columns: a wide character takes two.
        const UINTN length = static_cast<UINTN>(end - piece);
        UINTN take = length;
        if (TextColumns(piece, length) > Width) {
          take = TextCharsInColumns(piece, Width);
          if (Wrap) {
            UINTN blank = take;
            while (blank > 0 && piece[blank] != kBlank) --blank;
            if (blank > 0) take = blank;
          }
          if (take == 0) take = 1;  // never stall on a character wider than the room
        }
        UiPutText(Row++, Column, piece, static_cast<UINT32>(take));
        piece += take;
        if (!Wrap) break;
        while (piece < end && *piece == kBlank) ++piece;
      } while (piece < end);
      if (*end == 0) break;
      start = end + 1;
    }
  }
  return Row;
}

UINT32 UiPutTitleAndLines(const CHAR16* Title, UI_TEXT_LINE** Lines, UINT32 Width, BOOLEAN Wrap) {
  // Row 0 is the title bar, left blank without a title; the lines always start on row 2.
  constexpr UINT32 kFirstLineRow = 2;
  if (Title != nullptr) UiPutText(0, 0, Title, UI_TEXT_COLUMNS);
  return UiPutTextLines(Lines, kFirstLineRow, 0, Width, Wrap);
}

VOID UiPresentTextPage() { UiPresentText(); }

UINTN UiLongestSubLine(const CHAR16* Text) {
  UINTN longest = 0, current = 0;
  for (const CHAR16* c = Text; c != nullptr && *c != 0; ++c) {
    current = *c == CHAR_LINEFEED ? 0 : current + TextCharColumns(*c);
    longest = velk::max(longest, current);
  }
  return longest;
}
