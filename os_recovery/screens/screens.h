// What the recovery driver's windows share: its string packages and text lookup, the
// cached dialog services, and the message-box builder that turns string numbers into the
// records of SETUP_UI_DIALOG_PROTOCOL.
#pragma once
#include "os_recovery/run/recovery_steps.h"
#include "velk/setup_ui_dialog.h"

// Package lists other than the driver's own (which is named by its file GUID).
constexpr EFI_GUID BUTTON_LABEL_PACKAGE_GUID = {
    0xd8d21dbf, 0x63ab, 0x4673, {0xb4, 0xcb, 0x52, 0x28, 0xdc, 0x5b, 0x30, 0x9e}};
constexpr EFI_GUID SECURE_BOOT_NOTICE_PACKAGE_GUID = {
    0x93b73455, 0x2217, 0x4882, {0xad, 0x32, 0x83, 0x7c, 0xf5, 0x1a, 0xe3, 0x62}};

// Text of the driver's own string Id in the platform language (en-US when that fails).
// Pool string the caller frees; NULL when the package or the string is missing.
CHAR16* RecoveryText(EFI_STRING_ID Id);
// A label of the button-label package, registered on first use. Pool; NULL when missing.
CHAR16* ButtonLabelText(EFI_STRING_ID Id);
// Publishes the Secure Boot notice package for one showing; NULL on failure.
EFI_HII_HANDLE AddSecureBootNoticeStrings();
// Publishes compiled string packages (all languages one after the other) as a package list
// named ListGuid; NULL on failure.
EFI_HII_HANDLE PublishStringPackages(const EFI_GUID* ListGuid, const UINT8* Packages, UINT32 PackagesSize);

// The dialog service, located once; NULL when absent.
SETUP_UI_DIALOG_PROTOCOL* RecoveryDialogService();
// Bracket around the prompts: Begin / End of DIALOG_BRACKET_PROTOCOL with the driver's file
// GUID, skipped when the protocol is absent.
VOID BeginRecoveryWindow();
VOID EndRecoveryWindow();

// A slot-15 message box made of string numbers of the driver's own package.
struct RECOVERY_MESSAGE_BOX {
  EFI_STRING_ID Title;
  const EFI_STRING_ID* Lines;
  UINTN LineCount;
  const EFI_STRING_ID* Buttons;
  UINTN ButtonCount;
  UINT16 DefaultButton;
  BOOLEAN ShowCountdown;  // "A"
  UINT16 Seconds;
  BOOLEAN ShowBack;       // "B"
};
// Shows Box; the buttons' values are their indexes. EFI_NOT_FOUND (nothing shown) without
// the dialog service or when a text cannot be found; otherwise the dialog's status.
EFI_STATUS ShowRecoveryMessageBox(const RECOVERY_MESSAGE_BOX& Box, UINT64* Selection);

// Lists of dialog records (NULL-terminated arrays of pointers) that own their texts.
class DialogLines {
 public:
  explicit DialogLines(UINTN Capacity);
  ~DialogLines();
  DialogLines(const DialogLines&) = delete;
  DialogLines& operator=(const DialogLines&) = delete;
  // Takes ownership of Text (a pool string); FALSE (and Text freed) when it is NULL or full.
  BOOLEAN Add(CHAR16* Text);
  UI_TEXT_LINE** List() const { return list_; }
  BOOLEAN Valid() const { return list_ != nullptr && records_ != nullptr; }

 private:
  UINTN capacity_;
  UINTN count_ = 0;
  UI_TEXT_LINE* records_;
  UI_TEXT_LINE** list_;
};

class DialogButtons {
 public:
  explicit DialogButtons(UINTN Capacity);
  ~DialogButtons();
  DialogButtons(const DialogButtons&) = delete;
  DialogButtons& operator=(const DialogButtons&) = delete;
  BOOLEAN Add(CHAR16* Label, UINT64 Value);
  UI_CHOICE** List() const { return list_; }
  UINTN Count() const { return count_; }
  UINT64 ValueAt(UINTN Index) const { return records_[Index].Value; }
  BOOLEAN Valid() const { return list_ != nullptr && records_ != nullptr; }

 private:
  UINTN capacity_;
  UINTN count_ = 0;
  UI_CHOICE* records_;
  UI_CHOICE** list_;
};

// The Secure Boot notice shown when a boot image is refused by verification (skipped in the
// platform's special mode and when Secure Boot is off).
VOID ShowSecureBootNotice();

// The sentence for a status on the failure screen; pool string, NULL when out of memory.
CHAR16* RecoveryStatusText(EFI_STATUS Status);
