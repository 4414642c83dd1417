// Pages in text mode: the title, the lines and one row per progress item, shown once with
// the console buffer restored afterwards.
#pragma once
#include "velk/setup_ui_dialog.h"

VOID UiShowTextPage(const CHAR16* Title, UI_TEXT_LINE** Lines, UI_PROGRESS_ITEM** Progress);
