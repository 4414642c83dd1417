// STATEMENT_FILTER_PROTOCOL: published by platform drivers, any number of instances. The
// setup UI asks every instance, before it shows a statement, whether the statement is to be
// hidden, greyed or kept from taking the focus.
#pragma once
#include <stddef.h>

#include "uefi/base.h"
#include "uefi/hii_package.h"

constexpr EFI_GUID STATEMENT_FILTER_PROTOCOL_GUID = {
    0x7e8095e9, 0x1a22, 0x45e4, {0xb3, 0xe6, 0xde, 0xe1, 0x4a, 0xd5, 0x8b, 0x23}};

// What a filter may learn about a statement.
struct UI_STATEMENT_INFO {
  EFI_HII_HANDLE HiiHandle;  // 0: the form set
  EFI_STRING_ID TitleId;     // 8: the form set's title
  UINT16 Reserved;           // 10: 0
  EFI_STRING_ID PromptId;    // 12: the statement's prompt
  CHAR16* StorageName;       // 16: pool copy of the question's variable-store name, or null; the filter frees it
  EFI_GUID StorageGuid;      // 24: the question's variable store
};
static_assert(sizeof(UI_STATEMENT_INFO) == 40);
static_assert(offsetof(UI_STATEMENT_INFO, PromptId) == 12);
static_assert(offsetof(UI_STATEMENT_INFO, StorageName) == 16);
static_assert(offsetof(UI_STATEMENT_INFO, StorageGuid) == 24);

// Passed in with the statement's own values; a filter may set Hidden or Greyed and clear
// Selectable.
struct UI_FILTER_RESULT {
  BOOLEAN Hidden;
  BOOLEAN Greyed;
  BOOLEAN Selectable;
};
static_assert(sizeof(UI_FILTER_RESULT) == 3);

typedef EFI_STATUS(EFIAPI* STATEMENT_INFO_FUNCTION)(VOID* Statement, UI_STATEMENT_INFO* Info);
typedef EFI_STATUS(EFIAPI* STATEMENT_FILTER)(UINT8 Opcode, VOID* Statement, STATEMENT_INFO_FUNCTION GetInfo,
                                             UI_FILTER_RESULT* Result);

struct STATEMENT_FILTER_PROTOCOL {
  STATEMENT_FILTER Filter;
};
