#include "lib/text_columns.h"

namespace {
constexpr CHAR16 kBlank = u' ';

BOOLEAN EndsLine(CHAR16 Char) { return Char == 0 || Char == u'\n'; }

// A cell about to be overwritten must not leave half a pair behind.
VOID Unpair(CHAR16* Line, UINT32 Column, UINT32 Length) {
  if (Column >= Length) return;
  if (Line[Column] == TEXT_WIDE_TAIL && Column > 0) Line[Column - 1] = kBlank;
  if (Line[Column] != TEXT_WIDE_TAIL && TextCharColumns(Line[Column]) == 2 && Column + 1 < Length &&
      Line[Column + 1] == TEXT_WIDE_TAIL) {
    Line[Column + 1] = kBlank;
  }
}
}  // namespace

UINTN TextColumns(const CHAR16* Text, UINTN MaxChars) {
  UINTN columns = 0;
  for (UINTN i = 0; Text != nullptr && i < MaxChars && !EndsLine(Text[i]); ++i) columns += TextCharColumns(Text[i]);
  return columns;
}

UINTN TextCharsInColumns(const CHAR16* Text, UINTN Columns) {
  UINTN chars = 0, used = 0;
  while (Text != nullptr && !EndsLine(Text[chars]) && used + TextCharColumns(Text[chars]) <= Columns) {
    used += TextCharColumns(Text[chars]);
    ++chars;
  }
  return chars;
}

UINT32 TextPutCell(CHAR16* Line, UINT32 Column, UINT32 Limit, CHAR16 Char) {
  if (Char == u'\t' || Char == u'\r' || Char == u'\n') Char = kBlank;
  const UINT32 width = TextCharColumns(Char);
  if (Column + width > Limit) return 0;
  Unpair(Line, Column, Limit);
  if (width == 2) Unpair(Line, Column + 1, Limit);
  Line[Column] = Char;
  if (width == 2) Line[Column + 1] = TEXT_WIDE_TAIL;
  return width;
}

UINT32 TextPutCells(CHAR16* Line, UINT32 Column, UINT32 Limit, const CHAR16* Text, UINTN MaxChars) {
  for (UINTN i = 0; Text != nullptr && i < MaxChars && !EndsLine(Text[i]); ++i) {
    const UINT32 width = TextPutCell(Line, Column, Limit, Text[i]);
    if (width == 0) break;
    Column += width;
  }
  return Column;
}

VOID TextBlankCells(CHAR16* Line, UINT32 From, UINT32 To, UINT32 Length) {
  if (To > Length) To = Length;
  if (From >= To) return;
  Unpair(Line, From, Length);
  Unpair(Line, To - 1, Length);
  for (UINT32 c = From; c < To; ++c) Line[c] = kBlank;
}

VOID TextCopyCells(CHAR16* Destination, const CHAR16* Source, UINT32 Columns) {
  for (UINT32 c = 0; c < Columns; ++c) Destination[c] = Source[c];
  if (Columns == 0) return;
  if (Destination[0] == TEXT_WIDE_TAIL) Destination[0] = kBlank;
  const CHAR16 last = Destination[Columns - 1];
  if (last != TEXT_WIDE_TAIL && TextCharColumns(last) == 2) Destination[Columns - 1] = kBlank;
}

VOID TextCellsToString(CHAR16* Destination, const CHAR16* Line, UINT32 Columns) {
  UINT32 out = 0;
  for (UINT32 c = 0; c < Columns && Line[c] != 0; ++c) {
    if (Line[c] != TEXT_WIDE_TAIL) Destination[out++] = Line[c];
  }
  Destination[out] = 0;
}
