// Platform components around the recovery driver's windows: the bracket announced around
// its prompts and the window that shows a number and asks for it back (or only waits for a
// closing key). No slot takes This.
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/simple_text.h"

// ---- DIALOG_BRACKET_PROTOCOL ----------------------------------------------------------
constexpr EFI_GUID DIALOG_BRACKET_PROTOCOL_GUID = {
    0x73c12846, 0x1516, 0x4ef7, {0xb0, 0x03, 0xe0, 0x69, 0x33, 0x24, 0x90, 0x2e}};

// Owner: the file GUID of the driver whose window opens (Begin) or has closed (End).
typedef EFI_STATUS(EFIAPI* DIALOG_BRACKET_MARK)(const EFI_GUID* Owner);

struct DIALOG_BRACKET_PROTOCOL {
  DIALOG_BRACKET_MARK Begin;  // 0
  DIALOG_BRACKET_MARK End;    // 1
};
static_assert(sizeof(DIALOG_BRACKET_PROTOCOL) == 2 * 8);

// ---- CODE_CONFIRM_DIALOG_PROTOCOL -----------------------------------------------------
constexpr EFI_GUID CODE_CONFIRM_DIALOG_PROTOCOL_GUID = {
    0x3846cf22, 0xbdb7, 0x4416, {0x8b, 0xa2, 0x36, 0x89, 0x2f, 0xc8, 0xa9, 0x27}};

// A notice that closes on one of CloseKeyCount keys. With AskCode the service also shows a
// CodeDigits-digit number and only closes once it was typed back. *KeyIndex (optional)
// receives the index of the closing key pressed.
typedef EFI_STATUS(EFIAPI* CODE_CONFIRM_SHOW_NOTICE)(const CHAR16* Title, const CHAR16** Lines, UINTN LineCount,
                                                     const EFI_INPUT_KEY* CloseKeys, UINTN CloseKeyCount,
                                                     BOOLEAN AskCode, UINTN CodeDigits, UINTN* KeyIndex,
                                                     BOOLEAN Centre);
// Shows the lines and a freshly generated CodeDigits-digit number, then reads digits under
// Prompt. EFI_SUCCESS only when the number shown was typed; EFI_ABORTED on Esc (when
// AllowEscape), EFI_SECURITY_VIOLATION for a wrong number.
typedef EFI_STATUS(EFIAPI* CODE_CONFIRM_CONFIRM_CODE)(const CHAR16* Title, const CHAR16** Lines, UINTN LineCount,
                                                      const CHAR16* Prompt, UINTN CodeDigits, BOOLEAN ShowCode,
                                                      UINTN Reserved1, UINTN Reserved2, BOOLEAN AllowEscape,
                                                      BOOLEAN Centre);

struct CODE_CONFIRM_DIALOG_PROTOCOL {
  CODE_CONFIRM_SHOW_NOTICE ShowNotice;    // 0
  CODE_CONFIRM_CONFIRM_CODE ConfirmCode;  // 1
};
static_assert(sizeof(CODE_CONFIRM_DIALOG_PROTOCOL) == 2 * 8);

// LABEL_FILTER_PROTOCOL (the registry of volume labels the removable-media boot skips) is
// declared with the recovery driver's other outside interfaces in velk/os_recovery.h.
