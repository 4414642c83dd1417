// Text mode: the screen lives in a buffer of 25 rows of 80 characters with one attribute
// per row and is written to the console output row by row.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/text_columns.h"
#include "setup_ui/core/screen_text.h"

UI_TEXT_CONSOLE mTextConsole;

namespace {

constexpr UINT32 kRuleRows[] = {1, 22};
constexpr UINT32 kFirstFormRow = 2;
constexpr UINT32 kHelpRow = 23;
constexpr CHAR16 kRule = u'\u2500';
constexpr UINT32 kRuleLength = 79;
// Where each tab title starts; the entry after the last ends it.
constexpr UINT32 kTabStops[] = {2, 21, 40, 59, 81};
constexpr UINT32 kTextTabCount = 4;
constexpr CHAR16 kMoreTabsLeft = u'\u25C4';   // left-pointing triangle
constexpr CHAR16 kMoreTabsRight = u'\u25BA';  // right-pointing triangle

struct HelpItem {
  UINT32 Column;
  const CHAR16* Text;
};
constexpr HelpItem kHelpItems[] = {
    {1, u"\u2191\u2193 = Change Items"},
    {21, u"\u2190\u2192 = Change Window"},
    {42, u"ENTER = Select Item"},
    {64, u"ESC = Back/Exit"},
};

VOID BlankRow(UINT32 Row) {
  SetMem16(mTextConsole.Rows[Row], UI_TEXT_COLUMNS * sizeof(CHAR16), u' ');
  mTextConsole.Rows[Row][UI_TEXT_COLUMNS] = 0;
}

// Copies Text into Row from Column, stopping before column Limit (and at the row's end).
VOID PutText(UINT32 Row, UINT32 Column, const CHAR16* Text, UINT32 Limit) {
  TextPutCells(mTextConsole.Rows[Row], Column, velk::min(Limit, UI_TEXT_COLUMNS), Text);
}

VOID SetRowAttribute(UINT32 Row, UINT64 Attribute) {
  mTextConsole.Attributes[Row] = Attribute;
  mTextConsole.DefaultAttributes[Row] = Attribute;
}

}  // namespace

VOID UiFillTextFrame() {
  for (UINT32 row = 0; row < UI_TEXT_ROWS; ++row) {
    BlankRow(row);
    SetRowAttribute(row, row == 0 ? UI_TEXT_ATTR_TABS : row <= 22 ? UI_TEXT_ATTR_FORM : UI_TEXT_ATTR_HELP);
  }
  for (UINT32 row : kRuleRows) SetMem16(mTextConsole.Rows[row], kRuleLength * sizeof(CHAR16), kRule);
  for (const HelpItem& item : kHelpItems) PutText(kHelpRow, item.Column, item.Text, UI_TEXT_COLUMNS);
}

VOID UiFillTextTabRow(const UI_SCREEN_SOURCES* Sources, const VOID* CurrentFormSet) {
  BlankRow(0);
  if (Sources == nullptr) return;
  const UINT32 total = Sources->FormSetCount;
  UINT32 current = 0;
  while (current < total && Sources->FormSets[current] != CurrentFormSet) ++current;
  // The row has room for four titles. With more form sets it shows four that include the
  // current one, and a triangle at either end tells that further tabs lie that way.
  const UINT32 first = current < total && current >= kTextTabCount ? current - (kTextTabCount - 1) : 0;
  const UINT32 shown = velk::min<UINT32>(total - first, kTextTabCount);
  for (UINT32 i = 0; i < shown; ++i) {
    const UINT32 start = kTabStops[i];
    if (first + i == current) mTextConsole.Rows[0][start - 1] = u'>';
    PutText(0, start, Sources->Titles[first + i], kTabStops[i + 1] - 2);
  }
  if (first > 0) mTextConsole.Rows[0][0] = kMoreTabsLeft;
  if (first + shown < total) mTextConsole.Rows[0][UI_TEXT_COLUMNS - 1] = kMoreTabsRight;
}

VOID UiFillTextContent(const UI_FORM_VIEW* Form, UINT64* ScrollOffset) {
  const UINT32 lines = Form != nullptr && Form->TextPage != nullptr ? Form->TextLineCount : 0;
  UINT64 first = ScrollOffset != nullptr ? *ScrollOffset : 0;
  if (lines <= UI_TEXT_VIEW_LINES) first = 0;
  else if (first > lines - UI_TEXT_VIEW_LINES) first = lines - UI_TEXT_VIEW_LINES;
  if (ScrollOffset != nullptr) *ScrollOffset = first;

  for (UINT32 i = 0; i < UI_TEXT_VIEW_LINES; ++i) {
    const UINT32 row = kFirstFormRow + i;
    BlankRow(row);
    const UINT64 line = first + i;
    if (line >= lines) {
      mTextConsole.Attributes[row] = UI_TEXT_ATTR_HELP;
      continue;
    }
    const CHAR16* text = Form->TextPage + line * UI_TEXT_PAGE_WIDTH;
    UINT32 length = 0;
    while (length < UI_TEXT_PAGE_WIDTH && text[length] != 0) ++length;
    TextCopyCells(mTextConsole.Rows[row] + 1, text, length);
    mTextConsole.Attributes[row] = Form->TextAttributes != nullptr ? Form->TextAttributes[line] : UI_TEXT_ATTR_FORM;
  }
}

VOID UiPresentText() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST != nullptr ? gST->ConOut : nullptr;
  if (out == nullptr) return;
  for (UINT32 row = 0; row < UI_TEXT_PRESENTED_ROWS; ++row) {
    out->SetAttribute(out, mTextConsole.Attributes[row]);
    out->SetCursorPosition(out, 0, row);
    // The rows hold one cell per column; the console is given the characters.
    CHAR16 text[UI_TEXT_COLUMNS + 1];
    TextCellsToString(text, mTextConsole.Rows[row], UI_TEXT_COLUMNS);
    out->OutputString(out, text);
  }
}

VOID UiShowTextCursor(UINT32 Column, UINT32 Row) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST != nullptr ? gST->ConOut : nullptr;
  if (out == nullptr || Column >= UI_TEXT_COLUMNS || Row >= UI_TEXT_PRESENTED_ROWS) return;
  out->SetCursorPosition(out, Column, Row);
  out->EnableCursor(out, TRUE);
}

VOID UiHideTextCursor() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* out = gST != nullptr ? gST->ConOut : nullptr;
  if (out != nullptr) out->EnableCursor(out, FALSE);
}
