// Dialogs of the question actions, drawn by the setup UI's dialog protocol: the message box
// and the input dialog on a text field, with every text taken from the strings-only list.
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/actions/config_access.h"

namespace {

constinit ProtocolCache mDialogCache = {&SETUP_UI_DIALOG_PROTOCOL_GUID};

// A value longer than this is shown on lines of its own, in nearly equal pieces.
constexpr UINTN kLineWidth = 90;
constexpr UINTN kMaxDialogLines = 16;

// The lines of one dialog: texts are pool strings owned here, the entries and the
// NULL-terminated pointer array live inside the object.
class DialogLines {
 public:
  DialogLines() = default;
  DialogLines(const DialogLines&) = delete;
  DialogLines& operator=(const DialogLines&) = delete;
  ~DialogLines() {
    for (UINTN i = 0; i < count_; ++i) {
      CHAR16* text = entries_[i].Text;  // the entries are packed: free through an aligned copy
      FreePool(text);
    }
  }

  // Takes ownership of Text; FALSE (and Text freed) when it is NULL or the list is full.
  bool Add(CHAR16* Text, UINT8 Kind = 0) {
    if (Text == nullptr) return false;
    if (count_ == kMaxDialogLines) {
      FreePool(Text);
      return false;
    }
    entries_[count_] = {Kind, 0, Text};
    pointers_[count_] = &entries_[count_];
    pointers_[++count_] = nullptr;
    return true;
  }
  bool AddString(EFI_STRING_ID Id, UINT8 Kind = 0) { return Add(SetupFormsString(Id), Kind); }
  UI_TEXT_LINE** List() { return pointers_; }

 private:
  UI_TEXT_LINE entries_[kMaxDialogLines] = {};
  UI_TEXT_LINE* pointers_[kMaxDialogLines + 1] = {};
  UINTN count_ = 0;
};

// Length of the field's text: a field without terminator counts FieldLength - 1 characters.
UINTN FieldTextLength(const CHAR16* Field, UINTN FieldLength) {
  UINTN length = 0;
  while (length < FieldLength && Field[length] != 0) ++length;
  return length == FieldLength ? FieldLength - 1 : length;
}

bool IsBlank(const CHAR16* Text, UINTN Length) {
  for (UINTN i = 0; i < Length; ++i)
    if (Text[i] != u' ') return false;
  return true;
}

// "Current Setting: <value>", or, for a long value, the label alone and the value on
// indented lines of at most kLineWidth characters.
bool AddCurrentSetting(DialogLines& Lines, const CHAR16* Field, UINTN FieldLength) {
  PoolPtr<CHAR16> label(SetupFormsString(StrCurrentSetting));
  if (!label) return false;
  UINTN length = FieldTextLength(Field, FieldLength);
  if (length == 0 || IsBlank(Field, length)) return Lines.Add(CatSPrint(nullptr, u"%s ", label.Get()));
  if (StrLen(label.Get()) + 1 + length <= kLineWidth)
    return Lines.Add(CatSPrint(nullptr, u"%s %.*s", label.Get(), static_cast<int>(length), Field));
  if (!Lines.Add(CatSPrint(nullptr, u"%s ", label.Get()))) return false;
  UINTN pieces = (length + kLineWidth - 1) / kLineWidth;
  UINTN start = 0;
  for (UINTN piece = 0; piece < pieces; ++piece) {
    UINTN pieceLength = length / pieces + (piece < length % pieces ? 1 : 0);
    if (!Lines.Add(CatSPrint(nullptr, u"    %.*s", static_cast<int>(pieceLength), Field + start))) return false;
    start += pieceLength;
  }
  return true;
}

}  // namespace

CHAR16* SetupFormsString(EFI_STRING_ID Id) {
  if (mSetupFormsStringsHandle == nullptr) return nullptr;
  return HiiGetString(mSetupFormsStringsHandle, Id, nullptr);
}

SETUP_UI_DIALOG_PROTOCOL* SetupDialogs() { return LocateCached<SETUP_UI_DIALOG_PROTOCOL>(mDialogCache); }

EFI_STATUS ShowSetupMessage(EFI_STRING_ID Title, const EFI_STRING_ID* Messages, UINTN Count) {
  SETUP_UI_DIALOG_PROTOCOL* dialogs = SetupDialogs();
  if (dialogs == nullptr) return EFI_NOT_FOUND;
  PoolPtr<CHAR16> title(SetupFormsString(Title));
  PoolPtr<CHAR16> ok(SetupFormsString(StrOk));
  if (!title || !ok) return EFI_NOT_FOUND;
  DialogLines lines;
  for (UINTN i = 0; i < Count; ++i)
    if (!lines.AddString(Messages[i])) return EFI_NOT_FOUND;
  UI_CHOICE button = {ok.Get(), 0};
  UI_CHOICE* buttons[] = {&button, nullptr};
  UINT64 result = 0;
  return dialogs->MessageBox(title.Get(), nullptr, lines.List(), buttons, nullptr, FALSE, TRUE, 0, &result, FALSE, 0,
                             FALSE);
}

EFI_STATUS EditTextField(CHAR16* Field, UINTN FieldLength, EFI_STRING_ID Title, BOOLEAN ClearHint) {
  if (Field == nullptr || FieldLength < 2) return EFI_INVALID_PARAMETER;
  SETUP_UI_DIALOG_PROTOCOL* dialogs = SetupDialogs();
  if (dialogs == nullptr) return EFI_NOT_FOUND;
  DialogLines lines;
  if (!lines.AddString(Title)) return EFI_BAD_BUFFER_SIZE;
  PoolPtr<CHAR16> pageTitle(SetupFormsString(StrEmpty));
  if (!pageTitle || !lines.AddString(StrEmpty) || !AddCurrentSetting(lines, Field, FieldLength) ||
      !lines.AddString(StrEmpty))
    return EFI_OUT_OF_RESOURCES;
  if (!(ClearHint ? lines.AddString(StrClearHint, 1) : lines.AddString(StrEmpty))) return EFI_OUT_OF_RESOURCES;

  const UINTN editable = FieldLength - 1;
  UINT16 inputLength = 0;
  CHAR16* input = nullptr;
  EFI_STATUS status = dialogs->InputString(pageTitle.Get(), nullptr, lines.List(), FALSE,
                                           static_cast<UINT16>(editable), &inputLength, &input);
  PoolPtr<CHAR16> typed(input);
  if (!EFI_ERROR(status) && inputLength > 0 && typed) {
    UINTN length = StrnLenS(typed.Get(), inputLength);
    ZeroMem(Field, FieldLength * sizeof(CHAR16));
    if (!(length == 1 && typed[0] == u' '))
      CopyMem(Field, typed.Get(), (length < editable ? length : editable) * sizeof(CHAR16));
  }
  return status;
}
