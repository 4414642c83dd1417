// The class records of the statement kinds, each defined with its own renderer, and the
// helpers every statement class shares: header release, the text-mode line, the hit id.
#pragma once
#include "setup_ui/draw/help_icon.h"
#include "setup_ui/widgets/statement.h"

extern const UI_STATEMENT_CLASS mMarkerClass;     // header-only markers
extern const UI_STATEMENT_CLASS mConditionClass;  // SUPPRESS_IF, GRAY_OUT_IF, DISABLE_IF
extern const UI_STATEMENT_CLASS mSubtitleClass;
extern const UI_STATEMENT_CLASS mTextClass;
extern const UI_STATEMENT_CLASS mCheckBoxClass;
extern const UI_STATEMENT_CLASS mRefClass;
extern const UI_STATEMENT_CLASS mActionClass;  // builds REF objects
extern const UI_STATEMENT_CLASS mOrderedListClass;
extern const UI_STATEMENT_CLASS mOneOfClass;
extern const UI_STATEMENT_CLASS mOneOfOptionClass;
extern const UI_STATEMENT_CLASS mNumericClass;
extern const UI_STATEMENT_CLASS mStringClass;

// The pictures of the header as the drawing code's record of them (same order).
UI_STATE_IMAGES* UiStatementImages(UI_STATEMENT* Statement);

// Allocates a zeroed object of Size bytes whose header carries Opcode; NULL without memory.
UI_STATEMENT* UiAllocateStatement(UINTN Size, UINT8 Opcode);
// Frees the header's bitmaps and text-mode line (not the object).
VOID UiReleaseStatementHeader(UI_STATEMENT* Statement);
// Frees every bitmap of the header but the text-mode line, forcing a redraw.
VOID UiReleaseStatementImages(UI_STATEMENT* Statement);

// Fills the text-mode line (allocated on first use) with Prompt padded with spaces.
// EFI_OUT_OF_RESOURCES without memory.
EFI_STATUS UiSetTextLinePrompt(UI_STATEMENT* Statement, const CHAR16* Prompt);
// The same for a line with a value at UI_TEXT_VALUE_COLUMN: a prompt longer than
// UI_TEXT_PROMPT_WIDTH is cut to end in "..." before the value, with a blank between.
EFI_STATUS UiSetTextLinePromptBeforeValue(UI_STATEMENT* Statement, const CHAR16* Prompt);
// Writes Text into the text-mode line from Column on, clipped to the line.
UINT32 UiWriteTextLine(UI_STATEMENT* Statement, UINT32 Column, const CHAR16* Text);

// The statement's hit id, registered on the first call; 0 when the registry is full.
UINT32 UiStatementHitId(UI_STATEMENT* Statement, UINT32* HitId);
// Gives the statement's hit id back (its class's Destroy calls it) and clears it.
VOID UiReleaseStatementHitId(UINT32* HitId);

// Width of every statement bitmap: the screen's content width.
UINT32 UiStatementWidth();
// Column where a question's value starts: 40 % of the content width.
inline UINT32 UiValueColumn(UINT32 Width) { return Width * 40 / 100; }

// TRUE when Text is missing or holds only spaces.
BOOLEAN UiIsBlank(const CHAR16* Text);

// Runs a condition statement over its scope in its form (class operations 3 to 6 and the
// condition entries of the option evaluators). EFI_NOT_READY outside a form.
EFI_STATUS EFIAPI UiRunConditionStatement(UI_STATEMENT* Statement);

// The colour pair of a visual state, as pixels.
struct UI_STATE_COLOURS {
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Foreground;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL Background;
};
UI_STATE_COLOURS UiStateColours(UI_VISUAL_STATE State);
// The state's bitmap of the header.
UI_BITMAP* UiStateImage(UI_STATEMENT* Statement, UI_VISUAL_STATE State);
// The help icon of a state from the screen context (the hovered and selected states share
// one); NULL without a screen.
const UI_BITMAP* UiStateHelpIcon(UI_VISUAL_STATE State);
// Allocates Bitmap at Height x Width filled with Colour.
EFI_STATUS UiAllocateFilledBitmap(UI_BITMAP* Bitmap, UINT32 Height, UINT32 Width, UINT32 Colour);
// Fetches string Id of HiiHandle into *Text (freeing the old one); NULL when it has none.
VOID UiFetchString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID Id, CHAR16** Text);
