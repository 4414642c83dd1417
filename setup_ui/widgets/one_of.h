// ONE_OF and ONE_OF_OPTION: a drop-down choice whose options are the option statements
// that follow it in its form, up to the end of its option list.
#pragma once
#include "setup_ui/draw/text.h"
#include "setup_ui/widgets/statement.h"
#include "uefi/ifr.h"

// OptionFlags bits the list building sets.
constexpr UINT8 UI_OPTION_HIDDEN = 0x40;
constexpr UINT8 UI_OPTION_GREYED = 0x30;
constexpr UINT8 UI_OPTION_CHOSEN = 0x04;  // chosen by the user since the form set was loaded
constexpr UINT8 UI_OPTION_REBUILT_BITS = 0x70;

constexpr UINT32 UI_ONE_OF_MIN_BOX_WIDTH = 80;
constexpr UINT32 UI_ONE_OF_BOX_MARGIN = 14;
constexpr UINT32 UI_ONE_OF_TWO_LINE_BOX_WIDTH = 420;
constexpr UINT32 UI_ONE_OF_TWO_LINE_BOX_ROW = 29;
constexpr UINT32 UI_ONE_OF_BOX_ROW = 4;

struct UI_OPTION {
  UI_STATEMENT Header;
  UI_TEXT Text;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE OptionValue;  // copied at its type's width, the rest zero
  UINT32 Index;                    // position among all options of the list, hidden ones too
  UINT8 OptionFlags;
  UI_BITMAP NormalText;
  UI_BITMAP SelectedText;
  UI_BITMAP HoverText;
  CHAR16* TextLine;  // text mode: "[" text "]" padded to 78 characters
  EFI_HII_HANDLE HiiHandle;
};

struct UI_ONE_OF {
  UI_STATEMENT Header;
  UI_TEXT Prompt;
  EFI_STRING_ID HelpId;
  CHAR16* HelpText;
  INT32 HelpColumn;
  INT32 HelpRow;
  UINT16 QuestionId;
  UINT16 VarStoreId;
  UINT8 Width;         // bytes of the stored value: 1, 2, 4 or 8
  UINT64 Value;        // current value, zero-extended
  UINT8* Storage;      // NULL when the store cannot hold the value
  UINT64 ShownValue;   // the value the cached images show
  UINT32 OptionCount;  // visible options in the list
  UI_OPTION** Options;  // the visible options, built at render
  UINT32 BoxWidth;
  BOOLEAN TwoLines;  // the box is under the prompt
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
};

// The option value as a number (up to 8 bytes).
inline UINT64 UiOptionNumber(const UI_OPTION* Option) { return Option->OptionValue.u64; }
// Index in Options of the visible option holding Value; OptionCount when none does.
UINT32 UiFindOptionIndex(const UI_ONE_OF* OneOf, UINT64 Value);
// Rebuilds the visible option list from the form, evaluating the conditions inside it.
EFI_STATUS UiBuildOptionList(UI_ONE_OF* OneOf);
// Writes Value to the store, marks the chosen option and (graphics: after showing the
// statement again) tells the driver for a question with an id.
VOID UiCommitChoice(UI_ONE_OF* OneOf, UINT64 Value);
// Rows of one pop-up line: the text height + 5.
UINT32 UiChoiceRowHeight(const UI_ONE_OF* OneOf);

EFI_STATUS EFIAPI UiActivateChoicePopup(UI_STATEMENT* Statement);
