/*
 * Compares the database's current string with the one a text holds and, on a difference, swaps it
 * in and discards what was rendered from the old one.
 */
#include "setup_ui/draw/text_refresh.h"

#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"

namespace {

VOID ReleaseImages(UI_STATE_IMAGES* images) {
  UiFreeBitmap(&images->NormalImage);
  UiFreeBitmap(&images->SelectedImage);
  UiFreeBitmap(&images->HoverImage);
  UiFreeBitmap(&images->GreyedImage);
  UiFreeBitmap(&images->HitMap);
  FreePool(images->TextLine);
}

}  // namespace

EFI_STATUS UiRefreshText(EFI_HII_HANDLE Handle, UI_TEXT* Text, UI_STATE_IMAGES* Images) {
  if (Text == nullptr || Text->StringId == 0) return EFI_INVALID_PARAMETER;
  CHAR16* fetched = HiiGetString(Handle, Text->StringId, nullptr);
  if (fetched == nullptr) return EFI_NOT_FOUND;
  // A first fetch resets nothing; the text just takes over the fetched buffer.
  if (Text->Text == nullptr) {
    Text->Text = fetched;
    return EFI_SUCCESS;
  }
  if (StrCmp(fetched, Text->Text) == 0) {
    FreePool(fetched);
    return EFI_SUCCESS;
  }
  FreePool(Text->Text);
  Text->Text = fetched;
  // UiResetText leaves Text alone, so the string just stored survives.
  UiResetText(Text);
  if (Images != nullptr) ReleaseImages(Images);
  return EFI_SUCCESS;
}
