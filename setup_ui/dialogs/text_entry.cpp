/*
 * Keeps the text of an edited input field and hands it out as a string. Init comes first; append
 * and remove then move Length and write the same index in Text and, when there is one, in Mask.
 * Length stops at UI_TEXT_ENTRY_MAX_LENGTH, below the capacity, so a zero character always follows
 * the text.
 */
#include "setup_ui/dialogs/text_entry.h"

namespace {
constexpr UINTN kBytes = UI_TEXT_ENTRY_CAPACITY * sizeof(CHAR16);
}  // namespace

EFI_STATUS UiTextEntryInit(UI_TEXT_ENTRY* Entry, BOOLEAN Password, UINT16 MaxLength) {
  Entry->Text = SecretBuffer::Allocate(kBytes);
  if (Password) Entry->Mask = SecretBuffer::Allocate(kBytes);
  Entry->Length = 0;
  Entry->MaxLength = MaxLength;
  // One of the two allocations may have succeeded, so both go back through UiTextEntryFree.
  if (!Entry->Text || (Password && !Entry->Mask)) {
    UiTextEntryFree(Entry);
    return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

VOID UiTextEntryFree(UI_TEXT_ENTRY* Entry) {
  Entry->Text.Reset();
  Entry->Mask.Reset();
  Entry->Length = 0;
}

BOOLEAN UiTextEntryAppend(UI_TEXT_ENTRY* Entry, CHAR16 Char) {
  if (Entry->MaxLength != 0 && Entry->Length >= Entry->MaxLength) return FALSE;
  if (Entry->Length >= UI_TEXT_ENTRY_MAX_LENGTH) return FALSE;
  Entry->Text.AsString()[Entry->Length] = Char;
  if (Entry->Mask) Entry->Mask.AsString()[Entry->Length] = u'*';
  ++Entry->Length;
  return TRUE;
}

VOID UiTextEntryRemoveLast(UI_TEXT_ENTRY* Entry) {
  if (Entry->Length == 0) return;
  --Entry->Length;
  // Putting the zero back ends the string here again; without it the removed character would still
  // show.
  Entry->Text.AsString()[Entry->Length] = 0;
  if (Entry->Mask) Entry->Mask.AsString()[Entry->Length] = 0;
}

const CHAR16* UiTextEntryShown(const UI_TEXT_ENTRY* Entry) {
  return Entry->Mask ? Entry->Mask.AsString() : Entry->Text.AsString();
}

// The text "abc" is copied as 4 characters, 8 bytes, including its closing zero.
EFI_STATUS UiTextEntryResult(const UI_TEXT_ENTRY* Entry, UINT16* Length, CHAR16** String) {
  *Length = static_cast<UINT16>(Entry->Length);
  *String = nullptr;
  if (Entry->Length == 0) return EFI_SUCCESS;
  *String = static_cast<CHAR16*>(AllocateCopyPool((Entry->Length + 1) * sizeof(CHAR16), Entry->Text.AsString()));
  return *String != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}
