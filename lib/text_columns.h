// Display columns of text on a character console. A console gives a wide glyph (CJK
// ideographs, kana, hangul, full-width forms) two cells and every other glyph one.
//
// Cell lines: a row of console cells held as CHAR16, one per column. A wide character
// sits in its first cell and the second holds TEXT_WIDE_TAIL, which is dropped when the
// row is turned back into a string for the console. Writers keep pairs whole: a wide
// character that does not fit before the limit is left out, and a cell overwritten in the
// middle of a pair blanks the other half.
#pragma once
#include "uefi/base.h"

constexpr CHAR16 TEXT_WIDE_TAIL = 0xFFFF;  // a non-character: never part of real text

constexpr UINT32 TextCharColumns(CHAR16 Char) {
  return (Char >= 0x1100 && Char <= 0x115F) ||  // hangul leading jamo
                 (Char >= 0x2E80 && Char <= 0x303E) ||  // CJK radicals, symbols and punctuation
                 (Char >= 0x3041 && Char <= 0x33FF) ||  // kana, bopomofo, CJK compatibility
                 (Char >= 0x3400 && Char <= 0x4DBF) ||  // CJK extension A
                 (Char >= 0x4E00 && Char <= 0x9FFF) ||  // CJK unified ideographs
                 (Char >= 0xA000 && Char <= 0xA4CF) ||  // Yi
                 (Char >= 0xAC00 && Char <= 0xD7A3) ||  // hangul syllables
                 (Char >= 0xF900 && Char <= 0xFAFF) ||  // CJK compatibility ideographs
                 (Char >= 0xFE30 && Char <= 0xFE4F) ||  // CJK compatibility forms
                 (Char >= 0xFF00 && Char <= 0xFF60) ||  // full-width forms
                 (Char >= 0xFFE0 && Char <= 0xFFE6)
             ? 2
             : 1;
}

// Columns Text takes, up to its terminator or a line feed, looking at no more than MaxChars.
UINTN TextColumns(const CHAR16* Text, UINTN MaxChars = ~static_cast<UINTN>(0));
// How many characters of Text (stopping at the terminator or a line feed) fit in Columns.
UINTN TextCharsInColumns(const CHAR16* Text, UINTN Columns);

// Writes up to MaxChars characters of Text into Line from Column, never at or past Limit;
// stops at the terminator or a line feed; tabs and carriage returns become blanks.
// Returns the column after the last cell written.
UINT32 TextPutCells(CHAR16* Line, UINT32 Column, UINT32 Limit, const CHAR16* Text,
                    UINTN MaxChars = ~static_cast<UINTN>(0));
// Puts one character at Column (when it fits before Limit); returns the columns it took (0 when it did not fit).
UINT32 TextPutCell(CHAR16* Line, UINT32 Column, UINT32 Limit, CHAR16 Char);
// Blanks cells From to To (exclusive), and the half of a wide pair the range cuts.
VOID TextBlankCells(CHAR16* Line, UINT32 From, UINT32 To, UINT32 Length);
// Copies Columns cells from Source to Destination, blanking a pair cut at either end.
VOID TextCopyCells(CHAR16* Destination, const CHAR16* Source, UINT32 Columns);
// Writes the Columns cells of Line as a string for the console (wide tails dropped,
// terminated). Destination holds at least Columns + 1 characters.
VOID TextCellsToString(CHAR16* Destination, const CHAR16* Line, UINT32 Columns);
