// The 80 x 25 text-console form of the setup screen.
#pragma once
#include "setup_ui/core/screen.h"

// Fills the text-console buffer with the empty frame: blank tab row, the two rules, the
// form rows and the help line, with their attributes.
VOID UiFillTextFrame();
// Rewrites row 0 with the tab titles, the current one marked by ">".
VOID UiFillTextTabRow(const UI_SCREEN_SOURCES* Sources, const VOID* CurrentFormSet);
// Fills the form rows 2 to 21 from Form's text page, starting at line *ScrollOffset.
VOID UiFillTextContent(const UI_FORM_VIEW* Form, UINT64* ScrollOffset);
// Writes rows 0 to 23 to the console output.
VOID UiPresentText();
// Shows the console cursor at (Column, Row) of the presented rows, where an editor types;
// and hides it again.
VOID UiShowTextCursor(UINT32 Column, UINT32 Row);
VOID UiHideTextCursor();
