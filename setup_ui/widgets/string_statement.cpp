// STRING: a text of at most MaxSize characters in a variable store, shown after its prompt
// and edited in place (graphics) or through the string input dialog (text mode).
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "setup_ui/core/protocol_tables.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/draw/text_refresh.h"
#include "setup_ui/widgets/statement_classes.h"
#include "setup_ui/widgets/statement_screen.h"
#include "setup_ui/widgets/value_edit.h"

namespace {

constexpr UINT32 kTwoLineValueColumn = 40;
constexpr UINT8 kDefaultValue = 5;  // offset of the value in a DEFAULT opcode

// Header must stay first for the cast in AsString. Length never exceeds MaxSize, and
// EditBuffer[Length] is the terminator; the extra character in both buffers makes room for it.
// Storage points into the variable store and is not freed with the object, unlike the two buffers
// and the texts.
struct UI_STRING {
  UI_STATEMENT Header;
  UINT16 QuestionId;
  UI_TEXT Prompt;
  UINT8 StringFlags;  // bit 0x04: the driver is told of changes
  UINT8 MinSize;      // not enforced
  UINT8 MaxSize;      // most characters accepted
  CHAR16* EditBuffer;  // MaxSize + 1 characters: the text shown and edited, terminated at Length
  CHAR16* ShownText;   // MaxSize + 1 characters: the text the cached images show
  UINT8* Storage;      // MaxSize characters in the store; NULL when the store cannot hold them
  UINT64 Length;
  UINT16 VarStoreId;
  EFI_STRING_ID HelpId;
  CHAR16* HelpText;
  INT32 HelpColumn;
  INT32 HelpRow;
  UINT32 HitId;
  EFI_HII_HANDLE HiiHandle;
  UI_TEXT ValueText;  // the shown value
};

UI_STRING* AsString(UI_STATEMENT* Statement) { return reinterpret_cast<UI_STRING*>(Statement); }

// Puts up to MaxSize characters of Text (stopping at its terminator) into EditBuffer.
VOID SetEditText(UI_STRING* String, const CHAR16* Text, UINTN Available) {
  // Three limits end the copy: MaxSize, Available and the terminator. With MaxSize 8, a text of 10
  // characters is cut to 8 and the terminator lands at index 8, the spare place. A null Text
  // leaves an empty string.
  UINTN length = 0;
  for (; Text != nullptr && length < String->MaxSize && length < Available && Text[length] != 0; ++length) {
    String->EditBuffer[length] = Text[length];
  }
  String->EditBuffer[length] = 0;
  String->Length = length;
}

// The stored text; a text that fills the field without a terminator ends at MaxSize.
VOID LoadStoredText(UI_STRING* String) {
  // Without storage the buffer keeps what it holds, such as the default text set by CreateString.
  if (String->Storage == nullptr) return;
  CHAR16 character = 0;
  UINTN length = 0;
  for (; length < String->MaxSize; ++length) {
    // Storage is a byte pointer with no promise of alignment, so each character is copied out
    // rather than read through a CHAR16 pointer.
    CopyMem(&character, String->Storage + length * sizeof(CHAR16), sizeof(CHAR16));
    if (character == 0) break;
    String->EditBuffer[length] = character;
  }
  String->EditBuffer[length] = 0;
  String->Length = length;
}

// Writes the edited text with its terminator; a text of MaxSize characters fills the field
// and the terminator, which has no room, is left out.
VOID StoreText(UI_STRING* String) {
  if (String->Storage == nullptr) return;
  // With MaxSize 10, a text of 4 characters writes 5 with its terminator, and a text of 10 writes
  // exactly 10. Anything behind the terminator keeps its old content, which LoadStoredText never
  // reaches.
  const UINTN count = String->Length < String->MaxSize ? String->Length + 1 : String->MaxSize;
  CopyMem(String->Storage, String->EditBuffer, count * sizeof(CHAR16));
}

// FromStore is TRUE for the class's render operations, so a value changed elsewhere shows up. The
// editor passes FALSE, since rereading the store would overwrite the characters typed so far.
EFI_STATUS RenderString(UI_STATEMENT* Statement, UI_VISUAL_STATE State, BOOLEAN FromStore) {
  UI_STRING* string = AsString(Statement);
  if (FromStore) LoadStoredText(string);
  UiRefreshText(string->HiiHandle, &string->Prompt, UiStatementImages(Statement));
  UiFetchString(string->HiiHandle, string->HelpId, &string->HelpText);
  if (mTextMode) return UiWriteValueLine(Statement, string->Prompt.Text, string->EditBuffer);
  // Each state image contains the value, so a changed text drops them all, not just the one asked
  // for. If the text is unchanged and the wanted image exists, the next line returns without
  // drawing.
  if (StrCmp(string->EditBuffer, string->ShownText) != 0) UiReleaseStatementImages(Statement);
  if (UiStateImage(Statement, State)->Pixels != nullptr) return EFI_SUCCESS;
  UiResetText(&string->ValueText);
  FreePool(string->ValueText.Text);
  // StrSize counts bytes including the terminator. The copy belongs to ValueText and is freed on
  // the next redraw or by DestroyString.
  string->ValueText.Text = static_cast<CHAR16*>(AllocateCopyPool(StrSize(string->EditBuffer), string->EditBuffer));
  if (string->ValueText.Text == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyMem(string->ShownText, string->EditBuffer, StrSize(string->EditBuffer));
  // The hit id and help point are passed by address so that they live in the object;
  // ShowStringHelp later anchors the balloon at that point.
  UI_VALUE_PICTURE picture = {.Prompt = &string->Prompt,
                              .Value = &string->ValueText,
                              .TwoLineColumn = kTwoLineValueColumn,
                              .HelpText = string->HelpText,
                              .HitId = &string->HitId,
                              .HelpColumn = &string->HelpColumn,
                              .HelpRow = &string->HelpRow};
  const EFI_STATUS status = UiRenderValuePicture(Statement, State, &picture);
  // A partly drawn image would pass the Pixels check above on the next render and be taken as
  // finished, so a failure drops them all.
  if (EFI_ERROR(status)) {
    UiReleaseStatementImages(Statement);
    string->ShownText[0] = 0;
  }
  return status;
}

EFI_STATUS EFIAPI CreateString(UI_STATEMENT** Statement, const UINT8* Opcode, EFI_HII_HANDLE HiiHandle) {
  const UINT8 length = Opcode[1] & EFI_IFR_LENGTH_MASK;
  // Rejects a truncated opcode before its fields are read through the cast.
  if (length < sizeof(EFI_IFR_STRING)) return EFI_UNSUPPORTED;
  const auto* op = reinterpret_cast<const EFI_IFR_STRING*>(Opcode);
  UI_STRING* string = AsString(UiAllocateStatement(sizeof(UI_STRING), Opcode[0]));
  if (string == nullptr) return EFI_OUT_OF_RESOURCES;
  *Statement = &string->Header;
  // *Statement is already set by now, so when a later allocation fails UiCreateStatement destroys
  // the half-built object through DestroyString.
  string->Header.Flags = UI_STATEMENT_QUESTION;
  string->QuestionId = op->Question.QuestionId;
  string->Prompt.StringId = op->Question.Header.Prompt;
  string->HelpId = op->Question.Header.Help;
  // Nonzero flags of the string replace the question's flags entirely; the two are not merged.
  // Commit tests the callback bit in the result.
  string->StringFlags = op->Flags != 0 ? op->Flags : op->Question.Flags;
  string->MinSize = op->MinSize;
  string->MaxSize = op->MaxSize;
  string->VarStoreId = op->Question.VarStoreId;
  string->HiiHandle = HiiHandle;
  string->Storage = UiQuestionStorage(op->Question.VarStoreId, op->Question.VarStoreInfo.VarOffset,
                                      UINTN{op->MaxSize} * sizeof(CHAR16), HiiHandle);
  // The largest MaxSize, 255, gives 256 characters or 512 bytes.
  const UINTN bufferSize = (UINTN{op->MaxSize} + 1) * sizeof(CHAR16);
  string->EditBuffer = static_cast<CHAR16*>(AllocateZeroPool(bufferSize));
  string->ShownText = static_cast<CHAR16*>(AllocateZeroPool(bufferSize));
  if (string->EditBuffer == nullptr || string->ShownText == nullptr) return EFI_OUT_OF_RESOURCES;
  const UINT8* next = Opcode + length;
  // Only a DEFAULT directly behind the STRING opcode is used, so the stream must go on after it.
  // The opcode needs at least 7 bytes: the value at offset 5 and a string id of 2. CopyMem is used
  // because that offset may be unaligned.
  if (next[0] == EFI_IFR_DEFAULT_OP && (next[1] & EFI_IFR_LENGTH_MASK) >= kDefaultValue + sizeof(EFI_STRING_ID)) {
    EFI_STRING_ID id = 0;
    CopyMem(&id, next + kDefaultValue, sizeof(id));
    CHAR16* text = id != 0 ? HiiGetString(HiiHandle, id, nullptr) : nullptr;
    // The default goes only into the edit buffer. When there is storage, the first render replaces
    // it with the stored text.
    SetEditText(string, text, string->MaxSize);
    FreePool(text);
  }
  return EFI_SUCCESS;
}

VOID EFIAPI DestroyString(UI_STATEMENT* Statement) {
  UI_STRING* string = AsString(Statement);
  UiResetText(&string->Prompt);
  FreePool(string->Prompt.Text);
  UiResetText(&string->ValueText);
  FreePool(string->ValueText.Text);
  FreePool(string->HelpText);
  FreePool(string->EditBuffer);
  FreePool(string->ShownText);
  UiReleaseStatementHitId(&string->HitId);
  UiReleaseStatementHeader(Statement);
  FreePool(string);
}

EFI_STATUS EFIAPI RenderStringNormal(UI_STATEMENT* Statement) { return RenderString(Statement, UiStateNormal, TRUE); }
EFI_STATUS EFIAPI RenderStringHover(UI_STATEMENT* Statement) { return RenderString(Statement, UiStateHovered, TRUE); }
EFI_STATUS EFIAPI RenderStringSelected(UI_STATEMENT* Statement) {
  return RenderString(Statement, UiStateSelected, TRUE);
}

// Stores the edited text, shows the statement and tells the driver when it asks for it.
VOID Commit(UI_STRING* String) {
  // The store is written first and the driver told last, so a driver that reads the variable finds
  // the new text. Without storage nothing is written, but the change is still reported.
  StoreText(String);
  const BOOLEAN tell = (String->StringFlags & EFI_IFR_FLAG_CALLBACK) != 0;
  UiShowEditedStatement(&String->Header);
  if (tell) UiReportChange(&String->Header, String->QuestionId, 0, EFI_IFR_TYPE_STRING);
}

EFI_STATUS ActivateInDialog(UI_STRING* String) {
  if (mDialogProtocol.InputString == nullptr) return EFI_UNSUPPORTED;
  UINT16 length = 0;
  CHAR16* entered = nullptr;
  const EFI_STATUS status =
      mDialogProtocol.InputString(String->Prompt.Text, nullptr, nullptr, FALSE, String->MaxSize, &length, &entered);
  // SetEditText cuts the entry to MaxSize even if the dialog returns more. A failure leaves the
  // stored text alone and its status is passed on; success without a text changes nothing.
  if (!EFI_ERROR(status) && entered != nullptr) {
    SetEditText(String, entered, length);
    Commit(String);
  }
  // The returned text is released here on every path, after SetEditText has copied it.
  FreePool(entered);
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

EFI_STATUS EFIAPI ActivateString(UI_STATEMENT* Statement) {
  UI_STRING* string = AsString(Statement);
  LoadStoredText(string);
  if (mTextMode) return ActivateInDialog(string);
  UI_EDIT_SCREEN screen;
  UiOpenEditScreen(&screen);
  UI_VALUE_INPUT input;
  UiOpenValueInput(&input);
  UiPointerOver(&input, &screen.Frame);
  BOOLEAN redraw = TRUE;
  BOOLEAN committed = FALSE;
  for (;;) {
    if (redraw) {
      RenderString(Statement, UiStateSelected, FALSE);
      UiShowEditFrame(&screen, Statement, UI_HINT_STRING);
    }
    redraw = FALSE;
    EFI_INPUT_KEY key = {};
    const UI_VALUE_EVENT event = UiReadValueInput(&input, &key, FALSE);
    if (event == UiValueEnd) break;
    if (event == UiValuePointer) {  // clicks do nothing in this editor
      UiConsumePointer(&input);
      continue;
    }
    if (key.UnicodeChar == UI_CHAR_ENTER) {
      committed = TRUE;
      break;
    }
    if (key.ScanCode == UI_SCAN_ESCAPE) break;
    if (key.UnicodeChar == UI_CHAR_BACKSPACE) {
      if (string->Length == 0) continue;
      string->EditBuffer[--string->Length] = 0;
      redraw = TRUE;
    } else if (key.UnicodeChar >= 0x20 && key.UnicodeChar <= 0x7E && string->Length < string->MaxSize) {
      string->EditBuffer[string->Length++] = key.UnicodeChar;
      string->EditBuffer[string->Length] = 0;
      redraw = TRUE;
    }
  }
  UiCloseValueInput(&input);
  UiCloseEditScreen(&screen);
  if (committed) {
    Commit(string);
  } else {
    LoadStoredText(string);
    UiShowEditedStatement(Statement);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowStringHelp(UI_STATEMENT* Statement) {
  UI_STRING* string = AsString(Statement);
  // Help text and help point come from earlier renders; before the first one the text is null and
  // the result is EFI_NOT_FOUND.
  return UiShowStatementHelp(Statement, string->HelpText, static_cast<UINT32>(string->HelpColumn),
                             static_cast<UINT32>(string->HelpRow));
}

}  // namespace

// GetInfo is absent, so UiGetStatementInfo answers EFI_INVALID_PARAMETER for these statements.
const UI_STATEMENT_CLASS mStringClass = {CreateString,         DestroyString,  nullptr,
                                         RenderStringNormal,   RenderStringHover, RenderStringSelected,
                                         ActivateString,       ShowStringHelp, nullptr};
