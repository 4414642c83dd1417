// What the value questions (drop-down choice, number and text entry) share: values held in
// a variable store at a width of 1 to 8 bytes, the prompt-and-value picture of a statement
// line, the dimmed backdrop and hint line of the in-place editors, their input loop, the
// driver call after a change and the choice dialog of the driver's own messages.
#pragma once
#include "setup_ui/draw/help_icon.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/draw/text.h"
#include "setup_ui/widgets/statement.h"
#include "uefi/ifr.h"
#include "uefi/protocol/simple_text.h"

// Scan codes and characters the editors read.
constexpr UINT16 UI_SCAN_UP = 0x01;
constexpr UINT16 UI_SCAN_DOWN = 0x02;
constexpr UINT16 UI_SCAN_ESCAPE = 0x17;
constexpr CHAR16 UI_CHAR_BACKSPACE = 0x0008;
constexpr CHAR16 UI_CHAR_ENTER = 0x000D;

// Bytes of a value for the size code of the ONE_OF and NUMERIC flags (flags & 3).
constexpr UINT8 UiValueBytes(UINT8 Flags) { return static_cast<UINT8>(1u << (Flags & EFI_IFR_NUMERIC_SIZE)); }

// Bytes Bytes..Bytes+Count of the store buffer of VarStoreId (form set HiiHandle) from
// VarOffset; NULL when the store is missing or too small for them.
UINT8* UiQuestionStorage(UINT16 VarStoreId, UINT16 VarOffset, UINTN Count, EFI_HII_HANDLE HiiHandle);
// The little-endian value of Bytes bytes at Storage (0 without storage), and its writing.
UINT64 UiReadValue(const UINT8* Storage, UINT8 Bytes);
VOID UiWriteValue(UINT8* Storage, UINT8 Bytes, UINT64 Value);

// Tells the form set of Statement's form about a change of QuestionId (Action CHANGED).
// EFI_NOT_READY outside a form.
EFI_STATUS UiReportChange(UI_STATEMENT* Statement, UINT16 QuestionId, UINT64 Value, UINT8 Type);

// Text mode: the prompt padded to the line, then "[" Value "]" from the value column.
EFI_STATUS UiWriteValueLine(UI_STATEMENT* Statement, const CHAR16* Prompt, const CHAR16* Value);

// Prompts wider than this put the value under them (the two-line layout).
constexpr UINT32 UI_VALUE_TWO_LINE_WIDTH = 300;

// The picture of a prompt-and-value statement line in one state.
struct UI_VALUE_PICTURE {
  UI_TEXT* Prompt;        // rendered here in the state's colours
  UI_TEXT* Value;         // the value text, rendered here too
  BOOLEAN TrimValue;      // cut the value image's background columns
  UINT32 ValueOffset;     // columns after the value column, in the one-line layout
  UINT32 TwoLineColumn;   // column of the value under the prompt, in the two-line layout
  UINT32 HitExtraRows;    // hit-map rows below the image, in the two-line layout
  BOOLEAN BodyOverWidth;  // hit map: body rows over the full width (else the prompt only)
  BOOLEAN StateHelpIcon;  // the state's help icon (else always the normal one)
  const CHAR16* HelpText;
  UINT32* HitId;
  INT32* HelpColumn;  // the help point
  INT32* HelpRow;
};
// Renders the state's image of Statement: prompt at (1, 0); the value at (1, value column +
// ValueOffset) when the prompt is at most 300 pixels wide, else under it at (26,
// TwoLineColumn). Builds the hit map on first use and places the help icon.
// EFI_UNSUPPORTED when an image cannot be made.
EFI_STATUS UiRenderValuePicture(UI_STATEMENT* Statement, UI_VISUAL_STATE State, const UI_VALUE_PICTURE* Picture);

// The screen of an in-place editor: a dimmed, greyed picture of the whole back buffer and
// the frame composed over it for each redraw.
struct UI_EDIT_SCREEN {
  UI_BITMAP Backdrop;
  UI_BITMAP Frame;
};
// EFI_NOT_READY in text mode or without a screen, EFI_OUT_OF_RESOURCES without memory.
EFI_STATUS UiOpenEditScreen(UI_EDIT_SCREEN* Screen);
VOID UiCloseEditScreen(UI_EDIT_SCREEN* Screen);
// Shows the backdrop with the statement's selected image at its screen place and under it
// (or 3 pixels above it near the bottom) the hint of the setup string provider whose id is
// at HintOffset of its record. Nothing without an open edit screen.
VOID UiShowEditFrame(UI_EDIT_SCREEN* Screen, UI_STATEMENT* Statement, UINT16 HintOffset);
// The same in two steps, for editors that draw more into Screen->Frame before it is shown.
VOID UiComposeEditFrame(UI_EDIT_SCREEN* Screen, UI_STATEMENT* Statement, UINT16 HintOffset);
VOID UiPresentEditFrame(UI_EDIT_SCREEN* Screen);

// Set when an editor consumed pointer input, for the main loop (which clears it).
extern BOOLEAN mValueEditorPointerUsed;
// Offsets of the hint ids in the setup string provider's record.
constexpr UINT16 UI_HINT_NUMERIC = 38;
constexpr UINT16 UI_HINT_STRING = 64;

// Renders the normal and selected states again and shows the selected one in place (the
// form's visual page and the back buffer; text mode: the form's text page).
VOID UiShowEditedStatement(UI_STATEMENT* Statement);

// The input of an editor loop: keys, and in graphics mode with a pointer device, the
// pointer polled between keys.
struct UI_VALUE_INPUT {
  EFI_EVENT Timer;  // wakes the loop to poll the pointer; NULL: keys only
  UI_POINTER_STATE* Pointer;  // the driver's one pointer (UiPointerState)
  // What the loop shows, which the pointer's moves repaint from; NULL: the back buffer.
  const UI_BITMAP* Picture;
};
enum UI_VALUE_EVENT { UiValueEnd, UiValueKey, UiValuePointer };
VOID UiOpenValueInput(UI_VALUE_INPUT* Input);
VOID UiCloseValueInput(UI_VALUE_INPUT* Input);
// Waits for a key, or (Moves: any pointer report; else a click) pointer input, which is
// left in *Input->Pointer with its clicks still set for the caller to read and consume.
// UiValueEnd when the console fails.
UI_VALUE_EVENT UiReadValueInput(UI_VALUE_INPUT* Input, EFI_INPUT_KEY* Key, BOOLEAN Moves);
// The loop shows Picture (a full-screen frame of its own) rather than the back buffer, so the
// pointer's moves repaint from it; a picture without pixels leaves the back buffer.
VOID UiPointerOver(UI_VALUE_INPUT* Input, const UI_BITMAP* Picture);
// Forgets the buttons and clicks of the pointer state after the caller used them.
VOID UiConsumePointer(UI_VALUE_INPUT* Input);

// Shows Text with the single button "OK" through the dialog protocol.
VOID UiShowMessage(const CHAR16* Text);
