// Where a statement is on screen: its help balloon anchored at the help point, and showing
// a freshly drawn state image in place without a full layout.
#pragma once
#include "setup_ui/widgets/statement.h"

// Shows the help balloon (Title NULL: the centred general form; else anchored with its tail
// at Column, Row) and returns when it is closed.
typedef VOID (*UI_HELP_BALLOON_FUNCTION)(CHAR16* Title, CHAR16* Text, UINT32 Column, UINT32 Row);

// Set by the session: the balloon, and the scroll offset (pixels) of the form on screen.
extern UI_HELP_BALLOON_FUNCTION mStatementHelpBalloon;
extern const UINT64* mStatementScrollOffset;

// The screen position of a point (Column, Row) of the statement's image: content origin +
// the statement's page row − the form's scroll offset.
VOID UiStatementScreenPoint(const UI_STATEMENT* Statement, UINT32 Column, UINT32 Row, UINT32* ScreenColumn,
                            UINT32* ScreenRow);
// Shows HelpText anchored at the help point. EFI_NOT_READY without a balloon, EFI_NOT_FOUND
// for a blank help text.
EFI_STATUS UiShowStatementHelp(UI_STATEMENT* Statement, CHAR16* HelpText, UINT32 HelpColumn, UINT32 HelpRow);
// Copies Image (one of the statement's state images) into the form's visual page at the
// statement's PageRow and into the back buffer at its screen place, clipped to the content
// area, then presents the screen. Nothing happens in text mode.
VOID UiShowStatementImage(UI_STATEMENT* Statement, const UI_BITMAP* Image);
// Text mode: copies the statement's line into its form's text page and shows the form's
// rows on the console again, the focused one marked by ">".
VOID UiShowStatementLine(UI_STATEMENT* Statement);
// Text mode: shows the console cursor at LineColumn of the statement's line (nothing when
// the line is not on screen), for an editor typing into it; and hides it again.
VOID UiShowTextEditCursor(const UI_STATEMENT* Statement, UINT32 LineColumn);
VOID UiHideTextEditCursor();
