// The dialog services and the message-box builder of the recovery windows.
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "os_recovery/screens/screens.h"
#include "velk/os_recovery.h"
#include "velk/recovery_dialogs.h"

namespace {

constinit ProtocolCache mDialogService = {&SETUP_UI_DIALOG_PROTOCOL_GUID};
constinit ProtocolCache mDialogBracket = {&DIALOG_BRACKET_PROTOCOL_GUID};

}  // namespace

DialogLines::DialogLines(UINTN Capacity)
    : capacity_(Capacity),
      records_(static_cast<UI_TEXT_LINE*>(AllocateZeroPool(Capacity * sizeof(UI_TEXT_LINE)))),
      list_(static_cast<UI_TEXT_LINE**>(AllocateZeroPool((Capacity + 1) * sizeof(UI_TEXT_LINE*)))) {}

DialogLines::~DialogLines() {
  for (UINTN i = 0; i < count_; ++i) {
    CHAR16* text = records_[i].Text;  // a packed field: no reference to it
    FreePool(text);
  }
  FreePool(records_);
  FreePool(list_);
}

BOOLEAN DialogLines::Add(CHAR16* Text) {
  if (Text == nullptr || !Valid() || count_ == capacity_) {
    FreePool(Text);
    return FALSE;
  }
  records_[count_].Text = Text;  // Greyed and Colour stay 0
  list_[count_] = &records_[count_];
  ++count_;
  return TRUE;
}

DialogButtons::DialogButtons(UINTN Capacity)
    : capacity_(Capacity),
      records_(static_cast<UI_CHOICE*>(AllocateZeroPool(Capacity * sizeof(UI_CHOICE)))),
      list_(static_cast<UI_CHOICE**>(AllocateZeroPool((Capacity + 1) * sizeof(UI_CHOICE*)))) {}

DialogButtons::~DialogButtons() {
  for (UINTN i = 0; i < count_; ++i) FreePool(records_[i].Text);
  FreePool(records_);
  FreePool(list_);
}

BOOLEAN DialogButtons::Add(CHAR16* Label, UINT64 Value) {
  if (Label == nullptr || !Valid() || count_ == capacity_) {
    FreePool(Label);
    return FALSE;
  }
  records_[count_].Text = Label;
  records_[count_].Value = Value;
  list_[count_] = &records_[count_];
  ++count_;
  return TRUE;
}

SETUP_UI_DIALOG_PROTOCOL* RecoveryDialogService() { return LocateCached<SETUP_UI_DIALOG_PROTOCOL>(mDialogService); }

VOID BeginRecoveryWindow() {
  if (auto* bracket = LocateCached<DIALOG_BRACKET_PROTOCOL>(mDialogBracket)) bracket->Begin(&OS_RECOVERY_FILE_GUID);
}

VOID EndRecoveryWindow() {
  if (auto* bracket = LocateCached<DIALOG_BRACKET_PROTOCOL>(mDialogBracket)) bracket->End(&OS_RECOVERY_FILE_GUID);
}

EFI_STATUS ShowRecoveryMessageBox(const RECOVERY_MESSAGE_BOX& Box, UINT64* Selection) {
  SETUP_UI_DIALOG_PROTOCOL* dialogs = RecoveryDialogService();
  if (dialogs == nullptr) return EFI_NOT_FOUND;
  PoolPtr<CHAR16> title(RecoveryText(Box.Title));
  DialogLines lines(Box.LineCount);
  DialogButtons buttons(Box.ButtonCount);
  if (!lines.Valid() || !buttons.Valid()) return EFI_OUT_OF_RESOURCES;
  if (!title) return EFI_NOT_FOUND;
  for (UINTN i = 0; i < Box.LineCount; ++i)
    if (!lines.Add(RecoveryText(Box.Lines[i]))) return EFI_NOT_FOUND;
  for (UINTN i = 0; i < Box.ButtonCount; ++i)
    if (!buttons.Add(RecoveryText(Box.Buttons[i]), i)) return EFI_NOT_FOUND;
  return dialogs->MessageBox(title.Get(), nullptr, lines.List(), buttons.List(), nullptr, TRUE, FALSE,
                             Box.DefaultButton, Selection, Box.ShowCountdown, Box.Seconds, Box.ShowBack);
}
