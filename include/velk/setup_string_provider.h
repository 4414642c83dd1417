// SETUP_STRING_PROVIDER_PROTOCOL: a read-only record published by the platform with the
// setup UI's fixed texts. The UI turns each id into text with HiiGetString on Strings in
// the platform language. The record stays valid for the rest of the boot; it is never
// called.
#pragma once
#include <stddef.h>

#include "uefi/base.h"
#include "uefi/hii_package.h"

constexpr EFI_GUID SETUP_STRING_PROVIDER_PROTOCOL_GUID = {
    0xc99e2939, 0xac59, 0x4d05, {0xb8, 0x8f, 0xa5, 0x22, 0x5a, 0x53, 0xb7, 0x0a}};

// Field names say what each id is used for; ids the UI does not read are 0.
struct SETUP_STRING_PROVIDER_PROTOCOL {
  EFI_HII_HANDLE Strings;          // 0: the package list that holds the texts
  EFI_STRING_ID YesButton;         // 8: yes (value 1) of both exit questions
  EFI_STRING_ID NoButton;          // 10: no (value 0) of both exit questions
  EFI_STRING_ID CancelButton;      // 12: cancel of the exit question
  EFI_STRING_ID SaveQuestion;      // 14: "save changes?" question, first line of the exit question
  EFI_STRING_ID ExitTitle;         // 16: title of the exit question
  EFI_STRING_ID SessionText18;     // 18: resolved with the string set, not shown
  EFI_STRING_ID SessionText20;     // 20: resolved with the string set, not shown
  EFI_STRING_ID HelpButton;        // 22: label of the screen's help button
  EFI_STRING_ID Unused24[7];       // 24..36
  EFI_STRING_ID NumericHint;       // 38: under a numeric question being edited
  EFI_STRING_ID OrderBrowseHint;   // 40: ordered-list editor, browse mode
  EFI_STRING_ID Unused42;          // 42
  EFI_STRING_ID OrderBrowseHintAlt;  // 44: browse-mode hint on platforms with the alternate input
  EFI_STRING_ID OrderMoveHint;     // 46: ordered-list editor, move mode
  EFI_STRING_ID OrderMoveHintAlt;  // 48: move-mode hint on platforms with the alternate input
  EFI_STRING_ID BalloonClose;      // 50: close button of the help balloon
  EFI_STRING_ID GeneralHelp;       // 52: general help text (F1 and the help button)
  EFI_STRING_ID SessionText54;     // 54: resolved with the string set, not shown
  EFI_STRING_ID SessionText56;     // 56
  EFI_STRING_ID SessionText58;     // 58
  EFI_STRING_ID Unused60[2];       // 60, 62
  EFI_STRING_ID StringHint;        // 64: under a string question being edited
};
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, YesButton) == 8);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, HelpButton) == 22);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, NumericHint) == 38);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, OrderBrowseHintAlt) == 44);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, BalloonClose) == 50);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText58) == 58);
static_assert(offsetof(SETUP_STRING_PROVIDER_PROTOCOL, StringHint) == 64);
