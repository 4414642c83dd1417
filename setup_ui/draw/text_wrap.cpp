// Wrapping a text into a block of lines. Line widths are measured from the font's
// advances (the rendered width of a run is its raster width / 4, rounded up), so every
// line is rendered once, when its length is known.
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/draw/font.h"
#include "setup_ui/draw/text_raster.h"

namespace {

constexpr CHAR16 kLineFeed = 0x000A;
constexpr CHAR16 kSpace = 0x0020;
constexpr CHAR16 kIdeographicComma = 0x3001;
constexpr CHAR16 kIdeographicFullStop = 0x3002;

inline bool IsIdeographicBreak(CHAR16 c) { return c == kIdeographicComma || c == kIdeographicFullStop; }
inline bool IsBreak(CHAR16 c) { return c == kSpace || IsIdeographicBreak(c); }

// Kana, ideographs, Hangul and full-width forms: scripts written without spaces.
inline bool IsEastAsian(CHAR16 c) {
  return (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

struct Line {
  UINTN Start;
  UINTN Length;
  UINT32 Column;
  UINT32 MaxWidth;  // the line is clipped to this
};

inline UINT32 RenderedWidth(const CHAR16* text, UINTN start, UINTN length) {
  return UiReducedSize(UiMeasureRun(text + start, length), UI_TEXT_FACTOR);
}

inline bool Fits(UINT64 rasterWidth, UINT32 maxWidth) {
  return (rasterWidth + UI_TEXT_FACTOR - 1) / UI_TEXT_FACTOR <= maxWidth;
}

// Where a line of at most maxWidth pixels starting at `start` ends (its length), and where
// the next line starts. Breaks at the last space or ideographic comma / full stop that
// lets the line fit; spaces around the break are dropped, ideographic punctuation stays at
// the end of its line (dropping it would change the sentence). One pass from the start:
// line widths only grow, so the scan stops at the first break point that no longer fits.
VOID FitLine(const CHAR16* text, UINTN start, UINTN end, UINT32 maxWidth, UINTN* length, UINTN* next) {
  if (Fits(UiMeasureRun(text + start, end - start), maxWidth)) {
    *length = end - start;
    *next = end;
    return;
  }
  UINT64 width = UiMeasureRun(text, 0);  // of text[start, i): the margins so far
  UINT64 inkWidth = width;               // of text[start, inkEnd), without trailing spaces
  UINTN inkEnd = start;
  UINTN breakAt = end;                   // the last break point that fits
  UINTN breakLength = 0;
  UINTN eastAsianBreak = end;            // the last fitting place between East Asian characters
  for (UINTN i = start; i < end; ++i) {
    const CHAR16 c = text[i];
    const UINT32 advance = UiCharAdvance(c);
    if (i > start && c == kSpace && inkEnd > start && Fits(inkWidth, maxWidth)) {
      breakAt = i;
      breakLength = inkEnd - start;
    } else if (i > start && IsIdeographicBreak(c) && Fits(width + advance, maxWidth)) {
      breakAt = i;
      breakLength = i + 1 - start;
    }
    if (i > start && IsEastAsian(text[i - 1]) && IsEastAsian(c) && !IsIdeographicBreak(c) && Fits(width, maxWidth))
      eastAsianBreak = i;
    width += advance;
    if (c != kSpace) {
      inkWidth = width;
      inkEnd = i + 1;
    }
    if (!Fits(inkWidth, maxWidth)) break;
  }
  if (breakAt != end) {
    UINTN rest = breakAt + 1;
    while (rest < end && text[rest] == kSpace) ++rest;
    *length = breakLength;
    *next = rest;
    return;
  }
  // No break point fits. Text in a script without spaces would lose everything past the
  // edge, so it breaks between two East Asian characters, as far right as fits (never
  // before ideographic punctuation, which ends its line).
  if (eastAsianBreak != end) {
    *length = eastAsianBreak - start;
    *next = eastAsianBreak;
    return;
  }
  // Otherwise the line holds the text up to the first break point, clipped to the width.
  UINTN b = start;
  while (b < end && !IsBreak(text[b])) ++b;
  if (b < end && IsIdeographicBreak(text[b])) ++b;
  *length = b - start;
  UINTN rest = b;
  while (rest < end && text[rest] == kSpace) ++rest;
  *next = rest;
}

// Lays out the paragraph text[start, end): the first line up to maxWidth at column 0,
// the others up to maxWidth - indent at column indent. Appends to lines (Count grows).
EFI_STATUS LayOutParagraph(const CHAR16* text, UINTN start, UINTN end, UINT32 maxWidth, UINT32 indent,
                           Line* lines, UINTN capacity, UINTN* count) {
  // An indent that leaves no room would give lines of width 0: continue at column 0.
  if (indent >= maxWidth) indent = 0;
  UINT32 column = 0;
  UINT32 width = maxWidth;
  do {
    if (*count == capacity) return EFI_BUFFER_TOO_SMALL;
    UINTN length;
    UINTN next;
    FitLine(text, start, end, width, &length, &next);
    lines[(*count)++] = {start, length, column, width};
    start = next;
    column = indent;
    width = maxWidth - indent;
  } while (start < end);
  return EFI_SUCCESS;
}

// Upper bound on the number of lines: every line but a paragraph's first begins after a
// break point, a line feed or an East Asian character.
UINTN MaxLines(const CHAR16* text, UINTN length) {
  UINTN lines = 1;
  for (UINTN i = 0; i < length; ++i)
    if (IsBreak(text[i]) || text[i] == kLineFeed || IsEastAsian(text[i])) ++lines;
  return lines;
}

}  // namespace

EFI_STATUS UiWrapText(UI_TEXT* Text, const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Foreground,
                      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL* Background, UINT32 MaxWidth, UINT32 Indent) {
  if (Text == nullptr || Foreground == nullptr || Background == nullptr || MaxWidth == 0) return EFI_INVALID_PARAMETER;
  UiFreeBitmap(&Text->Image);
  EFI_STATUS status = UiLoadFont();
  if (EFI_ERROR(status)) return status;
  const CHAR16* text = Text->Text != nullptr ? Text->Text : u"";
  const UINTN length = StrLen(text);

  const UINTN capacity = MaxLines(text, length);
  PoolPtr<Line> lines = PoolPtr<Line>::AllocateZeroed(capacity);
  if (!lines) return EFI_OUT_OF_RESOURCES;
  UINTN count = 0;
  for (UINTN start = 0;;) {
    UINTN end = start;
    while (end < length && text[end] != kLineFeed) ++end;
    status = LayOutParagraph(text, start, end, MaxWidth, Indent, lines.Get(), capacity, &count);
    if (EFI_ERROR(status)) return status;
    if (end == length) break;
    start = end + 1;
  }

  const UINT32 lineHeight = UiReducedSize(UiFontHeader()->LineHeight, UI_TEXT_FACTOR);
  UINT32 blockWidth = 0;
  for (UINTN i = 0; i < count; ++i) {
    const UINT32 shown = velk::min(RenderedWidth(text, lines[i].Start, lines[i].Length), lines[i].MaxWidth);
    blockWidth = velk::max(blockWidth, lines[i].Column + shown);
  }
  UI_BITMAP block;
  status = UiAllocateBitmap(&block, static_cast<UINT32>(count) * lineHeight, blockWidth);
  if (EFI_ERROR(status)) return status;
  if (block.Pixels != nullptr) UiFillPixels(block.Pixels, static_cast<UINTN>(block.Height) * block.Width, Background);

  const UINT32 foreground = UiPixelValue(*Foreground);
  const UINT32 background = UiPixelValue(*Background);
  UI_BITMAP lineImage = {};
  for (UINTN i = 0; i < count && !EFI_ERROR(status); ++i) {
    UI_RASTER raster;
    status = UiRasterizeRun(text + lines[i].Start, lines[i].Length, &raster);
    if (!EFI_ERROR(status)) status = UiReduceRaster(&raster, foreground, background, UI_TEXT_FACTOR, &lineImage);
    FreePool(raster.Bits);
    if (EFI_ERROR(status)) break;
    // A line too long for its width reaches the block's right edge and is clipped there.
    UiCopyBitmap(&block, &lineImage, static_cast<UINT32>(i) * lineHeight, lines[i].Column);
  }
  UiFreeBitmap(&lineImage);
  if (EFI_ERROR(status)) {
    UiFreeBitmap(&block);
    return status;
  }
  Text->Image = block;
  return EFI_SUCCESS;
}
