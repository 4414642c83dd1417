/*
 * Turns log entries into the NULL-terminated list of lines that a page shows, with the window
 * counted in shown lines, not in entries. ForEachShownLine runs twice over the same input, first
 * to count and then to copy, so both passes must wrap alike or the array sizes no longer hold. The
 * log's texts are copies that UiFreeLogLines releases; tail lines are only pointed to and must
 * outlive the list.
 */
#include "setup_ui/dialogs/log_lines.h"

#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/dialogs/dialog_page.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text.h"
#include "setup_ui/draw/text_raster.h"
#include "uefi/protocol/simple_text.h"

namespace {

constexpr CHAR16 kBlank = 0x0020;
constexpr UINTN kTextModeWidth = 78;

// How many of Length characters fit on one shown line: the content width in graphics, 78
// characters in text mode.
UINTN FittingLength(const CHAR16* Start, UINTN Length) {
  if (mTextMode) return Length < kTextModeWidth ? Length : kTextModeWidth;
  UINTN fit = 0;
  while (fit < Length && UiReducedSize(UiMeasureRun(Start, fit + 1), UI_TEXT_FACTOR) <= UI_DIALOG_TEXT_WIDTH) ++fit;
  return fit == 0 ? 1 : fit;  // a character wider than the line still takes a line of its own
}

// Calls Visit(line, start, length) for every shown line of the log: entries split at line
// feeds, then wrapped at blanks (or mid-word when a word does not fit).
template <typename Visitor> VOID ForEachShownLine(UI_TEXT_LINE** LogLines, Visitor Visit) {
  for (UI_TEXT_LINE** line = LogLines; line != nullptr && *line != nullptr; ++line) {
    const CHAR16* text = (*line)->Text != nullptr ? (*line)->Text : u"";
    for (const CHAR16* piece = text;;) {
      const CHAR16* end = piece;
      while (*end != 0 && *end != CHAR_LINEFEED) ++end;
      const CHAR16* start = piece;
      do {
        const UINTN remaining = static_cast<UINTN>(end - start);
        UINTN take = FittingLength(start, remaining);
        if (take < remaining) {
          // Goes back from the first character that does not fit to a blank. For "alpha beta" with
          // room for 7, it stops at index 5, so "alpha" is shown and "beta" starts the next line.
          UINTN blank = take;
          while (blank > 0 && start[blank] != kBlank) --blank;
          if (blank > 0) take = blank;
        }
        Visit(*line, start, take);
        // Blanks at the cut are dropped, so a continued line does not begin with one.
        start += take;
        while (start < end && *start == kBlank) ++start;
      } while (start < end);
      if (*end == 0) break;
      piece = end + 1;
    }
  }
}

UINTN CountLines(UI_TEXT_LINE** Lines) {
  UINTN count = 0;
  while (Lines != nullptr && Lines[count] != nullptr) ++count;
  return count;
}

CHAR16* CopyRange(const CHAR16* Start, UINTN Length) {
  // The extra zeroed character ends the copy, since Start may point into the middle of an entry.
  auto* copy = static_cast<CHAR16*>(AllocateZeroPool((Length + 1) * sizeof(CHAR16)));
  if (copy != nullptr) CopyMem(copy, Start, Length * sizeof(CHAR16));
  return copy;
}

// Appends without a bounds check: UiBuildLogLines must have sized the arrays for the window and
// the separator lines.
VOID AddRecord(UI_LOG_LINES* Log, UINT8 Greyed, UINT32 Colour, const CHAR16* Start, UINTN Length) {
  const UINTN i = Log->RecordCount++;
  Log->Texts[i] = CopyRange(Start, Length);
  Log->Records[i] = {Greyed, Colour, Log->Texts[i]};
  Log->List[i] = &Log->Records[i];
}

}  // namespace

VOID UiBuildLogLines(UI_LOG_LINES* Log, UI_TEXT_LINE** LogLines, const CHAR16* Separator, UI_TEXT_LINE** TailLines,
                     UINT64 FirstLine, UINT64 MaxLines) {
  *Log = {};
  UINTN total = 0;
  ForEachShownLine(LogLines, [&](const UI_TEXT_LINE*, const CHAR16*, UINTN) { ++total; });
  const UINTN window = (MaxLines == 0 || MaxLines > total) ? total : static_cast<UINTN>(MaxLines);
  UINTN first = 0;
  // With 100 lines and a window of 30, FirstLine 50 starts at index 50, while 90 is brought back
  // to 70.
  if (FirstLine != 0 && total > window) first = FirstLine > total - window ? total - window : static_cast<UINTN>(FirstLine);
  const UINTN separatorLines = Separator != nullptr ? 2 : 0;
  const UINTN tail = Separator != nullptr ? CountLines(TailLines) : 0;
  const UINTN records = window + separatorLines;
  // The added byte keeps the size above zero when the log is empty and there is no separator.
  Log->Records = static_cast<UI_TEXT_LINE*>(AllocateZeroPool(records * sizeof(UI_TEXT_LINE) + 1));
  Log->Texts = static_cast<CHAR16**>(AllocateZeroPool(records * sizeof(CHAR16*) + 1));
  // One pointer more than the lines; it stays zero and ends the list.
  Log->List = static_cast<UI_TEXT_LINE**>(AllocateZeroPool((records + tail + 1) * sizeof(UI_TEXT_LINE*)));
  if (Log->Records == nullptr || Log->Texts == nullptr || Log->List == nullptr) {
    UiFreeLogLines(Log);
    return;
  }
  UINTN index = 0;
  ForEachShownLine(LogLines, [&](const UI_TEXT_LINE* Line, const CHAR16* Start, UINTN Length) {
    // Each wrapped part keeps the colour and the greyed state of its entry.
    if (index >= first && index < first + window) AddRecord(Log, Line->Greyed, Line->Colour, Start, Length);
    ++index;
  });
  if (Separator != nullptr) {
    AddRecord(Log, 0, 0, u"", 0);
    AddRecord(Log, 0, 0, Separator, StrLen(Separator));
  }
  // RecordCount is not raised for these, so UiFreeLogLines leaves the caller's tail lines alone.
  for (UINTN i = 0; i < tail; ++i) Log->List[Log->RecordCount + i] = TailLines[i];
}

VOID UiFreeLogLines(UI_LOG_LINES* Log) {
  for (UINTN i = 0; Log->Texts != nullptr && i < Log->RecordCount; ++i) FreePool(Log->Texts[i]);
  FreePool(Log->Texts);
  FreePool(Log->Records);
  FreePool(Log->List);
  Log->RecordCount = 0;
}
