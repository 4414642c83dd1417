// Statement objects of a form and their classes. Every statement of a compiled form
// stream (subtitle, text, question, link, condition, marker) becomes an object whose
// behaviour comes from the class chosen by its IFR opcode. Objects start with the common
// header UI_STATEMENT; each class's own fields follow it.
#pragma once
#include "setup_ui/widgets/condition.h"
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "velk/statement_filter.h"
#include "velk/ui_bitmap.h"

// Statement flag bits (UI_STATEMENT.Flags); the condition bits 0x02 suppressed, 0x04 greyed
// and 0x08 disabled are UI_STATEMENT_SUPPRESSED, _GREYED and _DISABLED of condition.h.
constexpr UINT8 UI_STATEMENT_QUESTION = 0x01;   // can be selected and activated
constexpr UINT8 UI_STATEMENT_REFRESHED = 0x10;  // re-rendered by the one-second refresh

// Opcodes 1 to UI_STATEMENT_MAX_OPCODE have a class-table entry (some of them empty).
constexpr UINT8 UI_STATEMENT_MAX_OPCODE = 38;

// The text-mode line of a statement: 80 characters, values from column 44.
constexpr UINT32 UI_TEXT_LINE_LENGTH = 80;
constexpr UINT32 UI_TEXT_VALUE_COLUMN = 44;
constexpr UINT32 UI_TEXT_PROMPT_WIDTH = UI_TEXT_VALUE_COLUMN - 1;  // room for a prompt before the value

// Common header of every statement object.
struct UI_STATEMENT {
  UINT8 Opcode;  // IFR opcode that selected the class (ACTION objects carry REF)
  UINT8 Flags;   // UI_STATEMENT_* bits
  UI_BITMAP NormalImage;
  UI_BITMAP SelectedImage;  // keyboard focus
  UI_BITMAP HoverImage;     // pointer over it
  UI_BITMAP GreyedImage;    // greyed copy of NormalImage, made on demand
  UI_BITMAP HitMap;         // hit codes, same size as NormalImage
  CHAR16* TextLine;         // text mode: UI_TEXT_LINE_LENGTH characters, allocated on first use
  INT32 PageRow;            // top edge in the form's pages, set by the form
  VOID* Form;               // the UI_FORM that owns the object
  UINT8 IsSelected;         // set by the main loop on the focused statement
  UINT8 IsHovered;          // set by the main loop on the statement under the pointer
};

// The nine class operations, in table order; an absent one is null and not called.
typedef EFI_STATUS(EFIAPI* UI_STATEMENT_CREATE)(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle);
typedef VOID(EFIAPI* UI_STATEMENT_DESTROY)(UI_STATEMENT* Statement);
typedef EFI_STATUS(EFIAPI* UI_STATEMENT_OPERATION)(UI_STATEMENT* Statement);
// Prompt string id and, for questions, a pool copy of the variable store's name (the
// caller frees it) and the store's GUID. StorageName and StorageGuid may be null.
typedef EFI_STATUS(EFIAPI* UI_STATEMENT_GET_INFO)(UI_STATEMENT* Statement, EFI_STRING_ID* PromptId, CHAR16** StorageName,
                                                  EFI_GUID* StorageGuid);

struct UI_STATEMENT_CLASS {
  UI_STATEMENT_CREATE Create;              // 0: build an object from the opcode; may build none
  UI_STATEMENT_DESTROY Destroy;            // 1: free what the object owns, then the object
  VOID* Reserved;                          // 2: always empty
  UI_STATEMENT_OPERATION RenderNormal;     // 3: normal image, hit map and text-mode line
  UI_STATEMENT_OPERATION RenderHover;      // 4: hovered image
  UI_STATEMENT_OPERATION RenderSelected;   // 5: selected image
  UI_STATEMENT_OPERATION Activate;         // 6: the statement's interaction, as a modal loop
  UI_STATEMENT_OPERATION ShowHelp;         // 7: help balloon at the help point
  UI_STATEMENT_GET_INFO GetInfo;           // 8: prompt id and variable store
};

// The class of Opcode: null for opcodes that have none (0, 0x22, 0x24 and above). Classes
// whose operations are all absent are returned too: they are accepted and build nothing.
const UI_STATEMENT_CLASS* UiStatementClass(UINT8 Opcode);
// The class of a built statement (ACTION objects are REF objects).
inline const UI_STATEMENT_CLASS* UiClassOf(const UI_STATEMENT* Statement) { return UiStatementClass(Statement->Opcode); }

// The operation run on the statement Opcode while walking the options of a choice, or null.
UI_STATEMENT_OPERATION UiOptionEvaluator(UINT8 Opcode);

// Builds the object of the opcode at Opcode; *Statement is null when no object results
// (no class, an empty class or a Create that builds none). EFI_UNSUPPORTED for an opcode
// without a class.
EFI_STATUS UiCreateStatement(const UINT8* Opcode, EFI_HII_HANDLE HiiHandle, UI_STATEMENT** Statement);
// Destroys an object through its class, or frees a header-only one; clears *Statement.
VOID UiDestroyStatement(UI_STATEMENT** Statement);

// Visibility of a statement from its flags and every statement filter: EFI_INVALID_PARAMETER
// without Result.
EFI_STATUS UiGetStatementVisibility(UI_STATEMENT* Statement, UI_FILTER_RESULT* Result);
// The record statement filters ask for. Clears Info; EFI_INVALID_PARAMETER for a missing
// argument, an opcode above 38 or a class without GetInfo; a failing GetInfo is passed on.
EFI_STATUS EFIAPI UiGetStatementInfo(VOID* Statement, UI_STATEMENT_INFO* Info);
// Drops the collected filter instances (driver unload, tests).
VOID UiForgetStatementFilters();
