// The text a string-input dialog edits: a zero-filled buffer of 0xFF00 characters and, for
// a password, the mask shown instead (one "*" per character). Both are zeroed before they
// are freed.
#pragma once
#include "lib/pool.h"

constexpr UINTN UI_TEXT_ENTRY_CAPACITY = 0xFF00;  // characters
constexpr UINTN UI_TEXT_ENTRY_MAX_LENGTH = 0xFEFE;

struct UI_TEXT_ENTRY {
  SecretBuffer Text;
  SecretBuffer Mask;  // empty unless Password
  UINTN Length;
  UINT16 MaxLength;  // 0 = no limit
};

EFI_STATUS UiTextEntryInit(UI_TEXT_ENTRY* Entry, BOOLEAN Password, UINT16 MaxLength);
VOID UiTextEntryFree(UI_TEXT_ENTRY* Entry);
// FALSE (nothing changed) when the limit is reached.
BOOLEAN UiTextEntryAppend(UI_TEXT_ENTRY* Entry, CHAR16 Char);
VOID UiTextEntryRemoveLast(UI_TEXT_ENTRY* Entry);
// What the field shows: the mask for a password, else the text.
const CHAR16* UiTextEntryShown(const UI_TEXT_ENTRY* Entry);
// *Length = the length; *String = a pool copy, NULL when empty. When the copy cannot be
// allocated *String is NULL and EFI_OUT_OF_RESOURCES says so (the typed text is not
// passed off as empty).
EFI_STATUS UiTextEntryResult(const UI_TEXT_ENTRY* Entry, UINT16* Length, CHAR16** String);
