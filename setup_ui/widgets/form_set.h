// The form-set model of the setup browser: the setup form sets published in the HII
// database, each form compiled into its statement stream with its statement objects, the
// form's pages, and the lookup of loaded form sets.
#pragma once
#include "setup_ui/widgets/expression_source.h"
#include "setup_ui/widgets/statement.h"
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_config_access.h"
#include "velk/ui_bitmap.h"

struct UI_FORM_SET;
struct UI_FORM;

// One second in 100-ns units: the period of every refreshed statement.
constexpr UINT64 UI_REFRESH_INTERVAL = 10000000;

struct UI_REFRESH_ENTRY {
  UI_STATEMENT* Statement;
  UINT64 Interval;   // UI_REFRESH_INTERVAL
  EFI_EVENT Event;   // NULL when built; the main loop keeps the form's timer in the first entry
  UINT64 RowsAbove;  // heights of the statements before it when the list was built
};

struct UI_FORM {
  UINT8* Stream;  // compiled statement stream (pool), ends with UI_OP_END_FORM; NULL until compiled
  UINT32 StreamLength;
  UINT16 FormId;
  EFI_STRING_ID TitleId;
  CHAR16* Title;  // pool
  UI_FORM_SET* FormSet;
  UI_BITMAP VisualPage;  // content width x total height: the stacked statement images
  UI_BITMAP HitPage;     // same size: the stacked hit maps
  CHAR16* TextPage;      // text mode: UI_FORM_TEXT_WIDTH characters per line
  UINT64* TextAttributes;  // text mode: one per line
  UINT32 TextLineCount;
  UI_STATEMENT** Statements;  // in stream order
  UINT32 StatementCount;
  UI_REFRESH_ENTRY* RefreshList;
  UINT16 RefreshCount;
};

struct UI_FORM_SET {
  UINT8* Package;  // the FORMS package (4-byte header, then IFR), a pool copy the form set owns
  UINT32 PackageLength;
  EFI_HII_HANDLE HiiHandle;
  UINT16 Class;     // from the form set's class extension
  UINT16 SubClass;  // from its sub-class extension, 0 without one
  EFI_HANDLE DriverHandle;  // of the package list
  EFI_HII_CONFIG_ACCESS_PROTOCOL* ConfigAccess;  // on DriverHandle, or NULL
  EFI_STRING_ID TitleId;
  CHAR16* Title;  // pool
  UINT16 FormCount;
  UI_FORM** Forms;
  UI_QUESTION_ENTRY* Questions;  // ascending QuestionId, no zero ids
  UINT32 QuestionCount;
  EFI_GUID Guid;
  UI_EXPRESSION_SOURCE ExpressionSource;  // what the form set's conditions read
};

// Text-mode characters of a form's page line.
constexpr UINT32 UI_FORM_TEXT_WIDTH = 78;
// Text-mode attributes of a page line.
constexpr UINT64 UI_FORM_ATTR_SELECTABLE = 0x70;  // black on light grey
constexpr UINT64 UI_FORM_ATTR_PLAIN = 0x71;       // blue on light grey
constexpr UINT64 UI_FORM_ATTR_GREYED = 0x78;      // dark grey on light grey

// Form sets loaded at most.
constexpr UINT32 UI_MAX_FORM_SETS = 128;

// The loaded form sets, in the order of the HII handles.
extern UI_FORM_SET** mFormSets;
extern UINT32 mFormSetCount;

// Finds and loads every form set of the shown classes: compiles their forms, builds their
// question tables, statement and refresh lists, and registers their variable stores.
// EFI_NOT_FOUND when none is accepted; an ExportPackageLists failure is passed on.
// Loaded form sets are released first.
EFI_STATUS UiLoadFormSets();
// The loaded form set FormSetGuid, or NULL.
UI_FORM_SET* UiFindFormSet(const EFI_GUID* FormSetGuid);
// Frees every loaded form set with its forms and statements.
VOID UiReleaseFormSets();

// The form FormId of FormSet, or NULL.
UI_FORM* UiFindForm(const UI_FORM_SET* FormSet, UINT16 FormId);

// Compiles the FORMS package of FormSet (Package, PackageLength) into its forms and question
// table, handing its VARSTORE opcodes to the variable-store registry, then builds each
// form's title, statement list and refresh list. Forms and questions held before are
// released. EFI_BAD_BUFFER_SIZE when the end-of-package opcode is not at the package's end
// or an opcode runs past it (the forms compiled so far remain); EFI_OUT_OF_RESOURCES when
// an allocation fails.
EFI_STATUS UiParseFormSet(UI_FORM_SET* FormSet);
// Frees the forms and questions of FormSet, keeping the record and its package.
VOID UiReleaseForms(UI_FORM_SET* FormSet);
// Frees FormSet with everything it owns and clears the pointer.
VOID UiFreeFormSet(UI_FORM_SET** FormSet);

// Fetches the title of every form set and form again, after a language change. (Statements
// fetch their strings at every render and redraw when a string changed.)
VOID UiReloadFormSetTitles();
