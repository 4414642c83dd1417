// The protocol tables of the recovery dialog components and their installation. The code
// window draws on the system table's text console and reads the console input, so that
// scripted keys answer it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host/core/install_component.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "velk/os_recovery.h"

namespace host {
namespace {

// The protocol slots are plain functions with no context argument, so they reach their models
// through these pointers. Installing a component again destroys the previous model and ends any
// reference taken to it.
std::unique_ptr<DialogBracket> gBracket;
std::unique_ptr<CodeConfirmDialog> gCodeConfirm;
std::unique_ptr<LabelFilter> gLabelFilter;

constexpr UINT16 kScanEscape = 0x17;
constexpr CHAR16 kBackspace = 0x08;
constexpr CHAR16 kEnter = 0x0D;

// Ends the process, so the Current functions can return a reference without a failure path.
[[noreturn]] void Missing(const char* what) {
  std::fprintf(stderr, "velk: no %s installed (host::InstallRecoveryDialogs)\n", what);
  std::abort();
}

// Widens byte by byte, which is right for ASCII such as the digit codes but would not decode
// UTF-8.
std::u16string ToU16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void Print(const std::u16string& text) {
  EFI_SYSTEM_TABLE* st = Platform::Current().SystemTable();
  if (st->ConOut != nullptr) st->ConOut->OutputString(st->ConOut, text.c_str());
}

void ShowWindow(const CHAR16* title, const CHAR16** lines, UINTN lineCount) {
  EFI_SYSTEM_TABLE* st = Platform::Current().SystemTable();
  if (st->ConOut != nullptr) st->ConOut->ClearScreen(st->ConOut);
  if (title != nullptr) Print(std::u16string(title) + u"\r\n\r\n");
  // A null lines array prints nothing, and a null entry is skipped without leaving a blank line.
  for (UINTN i = 0; lines != nullptr && i < lineCount; ++i)
    if (lines[i] != nullptr) Print(std::u16string(lines[i]) + u"\r\n");
}

// The next key from the console input, waiting for it (scripted input or the terminal).
EFI_INPUT_KEY ReadKey() {
  EFI_SYSTEM_TABLE* st = Platform::Current().SystemTable();
  EFI_INPUT_KEY key{};
  for (;;) {
    // With no console input a key could never arrive, so the wait ends with an exception that
    // passes through the dialog to its caller.
    if (st->ConIn == nullptr) throw InputExhausted{};
    if (st->ConIn->ReadKeyStroke(st->ConIn, &key) == EFI_SUCCESS) return key;
    UINTN index = 0;
    // The wait result is not examined: the loop simply tries to read again, and goes back to
    // waiting if there is still no key.
    st->BootServices->WaitForEvent(1, &st->ConIn->WaitForKey, &index);
  }
}

// Reads digits until Enter; Esc gives EFI_ABORTED when allowed.
EFI_STATUS ReadCode(const std::string& code, bool allowEscape) {
  std::u16string typed;
  for (;;) {
    const EFI_INPUT_KEY key = ReadKey();
    // When Esc is not allowed it falls through to the character tests below, and typing goes on.
    if (key.ScanCode == kScanEscape && allowEscape) return EFI_ABORTED;
    if (key.UnicodeChar == kEnter) break;
    // Backspace on an empty entry fails this test and the digit test too, so it is ignored and the
    // prompt is not erased.
    if (key.UnicodeChar == kBackspace && !typed.empty()) {
      typed.pop_back();
      // Steps back, overwrites the digit with a space and steps back again, since a backspace
      // alone only moves the cursor.
      Print(u"\b \b");
    } else if (key.UnicodeChar >= u'0' && key.UnicodeChar <= u'9' && typed.size() < code.size()) {
      // Digits beyond the length of the code are neither stored nor echoed, so the entry can't
      // outgrow the code.
      typed += key.UnicodeChar;
      Print(std::u16string(1, key.UnicodeChar));
    }
  }
  // The comparison happens once, after Enter. For the code "4071", typing "407" and Enter gives
  // EFI_SECURITY_VIOLATION; a further attempt needs a new call, which asks for a new code.
  return typed == ToU16(code) ? EFI_SUCCESS : EFI_SECURITY_VIOLATION;
}

EFI_STATUS EFIAPI BracketBegin(const EFI_GUID* owner) {
  CurrentDialogBracket().Record(true, owner);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BracketEnd(const EFI_GUID* owner) {
  CurrentDialogBracket().Record(false, owner);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ConfirmCode(const CHAR16* title, const CHAR16** lines, UINTN lineCount, const CHAR16* prompt,
                              UINTN codeDigits, BOOLEAN showCode, UINTN, UINTN, BOOLEAN allowEscape, BOOLEAN) {
  // Checked before NextCode, so a rejected call neither advances the generator nor changes
  // LastCode.
  if (codeDigits == 0 || codeDigits > 16) return EFI_INVALID_PARAMETER;
  const std::string code = CurrentCodeConfirmDialog().NextCode(codeDigits);
  ShowWindow(title, lines, lineCount);
  if (prompt != nullptr) Print(std::u16string(prompt) + u"\r\n");
  // When the code is not shown, it can still be read through LastCode, which NextCode has already
  // set.
  if (showCode) Print(u"\r\n    " + ToU16(code) + u"\r\n");
  Print(u"\r\n> ");
  return ReadCode(code, allowEscape);
}

// Works in one of two modes. With askCode it always shows a code and reads it back, with Esc
// allowed, and uses neither closeKeys nor keyIndex. Otherwise it waits until one of the closing
// keys is pressed.
EFI_STATUS EFIAPI ShowNotice(const CHAR16* title, const CHAR16** lines, UINTN lineCount,
                             const EFI_INPUT_KEY* closeKeys, UINTN closeKeyCount, BOOLEAN askCode, UINTN codeDigits,
                             UINTN* keyIndex, BOOLEAN) {
  if (askCode) {
    if (codeDigits == 0 || codeDigits > 16) return EFI_INVALID_PARAMETER;
    const std::string code = CurrentCodeConfirmDialog().NextCode(codeDigits);
    ShowWindow(title, lines, lineCount);
    Print(u"\r\n    " + ToU16(code) + u"\r\n\r\n> ");
    return ReadCode(code, true);
  }
  // Without a closing key the loop below could never finish.
  if (closeKeys == nullptr || closeKeyCount == 0) return EFI_INVALID_PARAMETER;
  ShowWindow(title, lines, lineCount);
  for (;;) {
    const EFI_INPUT_KEY key = ReadKey();
    for (UINTN i = 0; i < closeKeyCount; ++i) {
      // Both the scan code and the character must match. The first match wins, so of two equal
      // entries the lower index is reported; other keys are swallowed.
      if (key.ScanCode != closeKeys[i].ScanCode || key.UnicodeChar != closeKeys[i].UnicodeChar) continue;
      if (keyIndex != nullptr) *keyIndex = i;
      return EFI_SUCCESS;
    }
  }
}

EFI_STATUS EFIAPI RegisterLabel(CHAR16* label, UINTN charsWithNul) {
  if (label == nullptr || charsWithNul == 0) return EFI_INVALID_PARAMETER;
  // The count includes the terminator: 5 for "DATA" takes 4 characters. The label is then cut at
  // an earlier NUL if there is one, so a count larger than the text does no harm to the
  // comparison.
  std::u16string text(label, charsWithNul - 1);
  if (text.find(u'\0') != std::u16string::npos) text.resize(text.find(u'\0'));
  // Catches a count of 1 as well as a label that starts with NUL.
  if (text.empty()) return EFI_INVALID_PARAMETER;
  CurrentLabelFilter().Register(text);
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI IsLabelRegistered(CHAR16* label) {
  return label != nullptr && CurrentLabelFilter().IsRegistered(label);
}

DIALOG_BRACKET_PROTOCOL gBracketProtocol = {BracketBegin, BracketEnd};
CODE_CONFIRM_DIALOG_PROTOCOL gCodeConfirmProtocol = {ShowNotice, ConfirmCode};
LABEL_FILTER_PROTOCOL gLabelFilterProtocol = {RegisterLabel, IsLabelRegistered};

}  // namespace

DialogBracket& CurrentDialogBracket() {
  if (!gBracket) Missing("dialog bracket");
  return *gBracket;
}

CodeConfirmDialog& CurrentCodeConfirmDialog() {
  if (!gCodeConfirm) Missing("code-confirmation dialog");
  return *gCodeConfirm;
}

LabelFilter& CurrentLabelFilter() {
  if (!gLabelFilter) Missing("label filter");
  return *gLabelFilter;
}

void InstallRecoveryDialogs(Platform& platform, const RecoveryDialogOptions& options) {
  if (options.dialogBracket) {
    // The model is created before its protocol is published, because a slot called without a model
    // aborts. The same order holds for the other two components.
    gBracket = std::make_unique<DialogBracket>();
    InstallComponentOrAbort(platform, DIALOG_BRACKET_PROTOCOL_GUID, &gBracketProtocol, "dialog bracket protocol");
  }
  if (options.codeConfirm) {
    gCodeConfirm = std::make_unique<CodeConfirmDialog>(options);
    InstallComponentOrAbort(platform, CODE_CONFIRM_DIALOG_PROTOCOL_GUID, &gCodeConfirmProtocol, "code-confirmation protocol");
  }
  if (options.labelFilter) {
    gLabelFilter = std::make_unique<LabelFilter>();
    InstallComponentOrAbort(platform, LABEL_FILTER_PROTOCOL_GUID, &gLabelFilterProtocol, "label filter protocol");
  }
}

}  // namespace host
