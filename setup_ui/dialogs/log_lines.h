// The lines of a log page: a window of the log's shown lines (entries split at line feeds
// and wrapped to the content width, or to 78 characters in text mode), then, with a
// separator, an empty line, the separator and the tail lines.
#pragma once
#include "velk/setup_ui_dialog.h"

struct UI_LOG_LINES {
  UI_TEXT_LINE** List;     // NULL-terminated, what the page shows
  UI_TEXT_LINE* Records;   // the log's lines and the separator lines
  CHAR16** Texts;          // their texts
  UINTN RecordCount;
};

// The window holds at most MaxLines lines (0: no limit). It starts at FirstLine when that is
// non-zero and the log is longer than the window, but never later than the last full
// window; otherwise at the first line.
VOID UiBuildLogLines(UI_LOG_LINES* Log, UI_TEXT_LINE** LogLines, const CHAR16* Separator, UI_TEXT_LINE** TailLines,
                     UINT64 FirstLine, UINT64 MaxLines);
VOID UiFreeLogLines(UI_LOG_LINES* Log);
