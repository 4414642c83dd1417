// The operations of SETUP_UI_DIALOG_PROTOCOL and SETUP_UI_MENU_PROTOCOL. The session's main
// loop calls the choice dialog (UiMessageBox) directly for its exit questions.
#pragma once
#include "velk/setup_ui_dialog.h"

// ---- Choice family (slots 2, 3, 9, 10, 15) ----------------------------------------------
EFI_STATUS EFIAPI UiMessageBox(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                               UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre, UINT16 Default, UINT64* Result,
                               BOOLEAN ShowCountdown, UINT16 Timeout, BOOLEAN ShowBack);
// Timeout is a UINT8 here, so 255 is the longest, while UiMessageBox takes a UINT16. The text-mode
// menu calls this with Vertical TRUE, its selected index as Default and no countdown, and returns
// the status to its own caller unchanged.
EFI_STATUS EFIAPI UiAskChoice(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                              BOOLEAN Vertical, UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout);
// Adds Centre to the parameters of UiAskChoice; ButtonKeys and ShowBack still cannot be given.
EFI_STATUS EFIAPI UiAskChoiceCentred(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                     UI_CHOICE** Buttons, BOOLEAN Vertical, BOOLEAN Centre, UINT16 Default,
                                     UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout);
// ButtonKeys stands between Buttons and Vertical, as in UiMessageBox, but there is no ShowBack.
EFI_STATUS EFIAPI UiAskChoiceWithKeys(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                      UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre,
                                      UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout);
// Has the parameters of UiMessageBox in the same order. Only the type of Timeout differs: a 300
// passed here is cut to 44 by the UINT8.
EFI_STATUS EFIAPI UiAskChoiceFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                  UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre,
                                  UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout,
                                  BOOLEAN ShowBack);

// ---- String input family (slots 4, 7, 8, 11 to 14) --------------------------------------
EFI_STATUS EFIAPI UiInputStringFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                    LIST_ENTRY* HotKeys, EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                    UINT16 MaxLength, UINT16* Length, CHAR16** String, UINT16 Timeout);
// Differs from UiInputStringFull by Dropdown alone, which stands between MaxLength and Length.
EFI_STATUS EFIAPI UiInputStringWithListFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                            LIST_ENTRY* HotKeys, EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                            UINT16 MaxLength, UI_DROPDOWN** Dropdown, UINT16* Length,
                                            CHAR16** String, UINT16 Timeout);
// Has no HotKeys, HotKeyPressed or Timeout; a caller that needs them has to use UiInputStringFull.
EFI_STATUS EFIAPI UiInputString(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, BOOLEAN Password,
                                UINT16 MaxLength, UINT16* Length, CHAR16** String);
// Reserved1 and Reserved2 take the places that HotKeys and HotKeyPressed have in
// UiInputStringFull, so the arguments from Password to String keep the same positions.
EFI_STATUS EFIAPI UiInputStringEx(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UINT64 Reserved1,
                                  UINT64 Reserved2, BOOLEAN Password, UINT16 MaxLength, UINT16* Length,
                                  CHAR16** String);
// UiInputString with Dropdown put in before Length.
EFI_STATUS EFIAPI UiInputStringWithList(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                        BOOLEAN Password, UINT16 MaxLength, UI_DROPDOWN** Dropdown, UINT16* Length,
                                        CHAR16** String);
// The two reserved values again hold the hot-key places, here those of UiInputStringWithListFull.
EFI_STATUS EFIAPI UiInputStringWithListEx(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                          UINT64 Reserved1, UINT64 Reserved2, BOOLEAN Password, UINT16 MaxLength,
                                          UI_DROPDOWN** Dropdown, UINT16* Length, CHAR16** String);
EFI_STATUS EFIAPI UiInputPassword(const CHAR16* Title, UINT16 MaxLength, UINT16* Length, CHAR16** String);

// ---- Pages (slots 0, 1, 6, 16, 17, 18) and the menu -------------------------------------
EFI_STATUS EFIAPI UiShowPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                             UI_PROGRESS_ITEM** Progress);
// Reserved stands where UiShowProgressPage has Progress, so MoreLines is the fifth argument in
// both.
EFI_STATUS EFIAPI UiShowPageAndWait(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                    UINT64 Reserved, UI_TEXT_LINE** MoreLines);
// Unlike the other pages here it takes no Image; its text comes as four separate line lists.
EFI_STATUS EFIAPI UiShowTwoColumnPage(const CHAR16* Title, UI_TEXT_LINE** HeadLines, UI_TEXT_LINE** LeftLines,
                                      UI_TEXT_LINE** RightLines, UI_TEXT_LINE** FootLines, UINT32 HeadAlign,
                                      UINT32 FootAlign, UINT16 ColumnGap);
// Separator, TailLines, FirstLine and MaxLines match the parameters of UiBuildLogLines, where a
// MaxLines of 0 means no limit and tail lines are left out without a separator.
EFI_STATUS EFIAPI UiShowLogPage(const CHAR16* Title, const CHAR16* Separator, UI_DIALOG_IMAGE* Image,
                                UI_TEXT_LINE** LogLines, UI_TEXT_LINE** TailLines, UI_PROGRESS_ITEM** Progress,
                                UINT64 FirstLine, UINT64 MaxLines);
EFI_STATUS EFIAPI UiShowProgressPage(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                     UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines);
// Its parameter list is the same as that of UiShowProgressPage.
EFI_STATUS EFIAPI UiShowProgressPageFull(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                         UI_PROGRESS_ITEM** Progress, UI_TEXT_LINE** MoreLines);
// In graphics mode EFI_NOT_STARTED means no decision yet: call again with the same Selected, which
// carries the highlight from call to call. EFI_SUCCESS puts the item's Value in *Result, and
// Escape gives EFI_ABORTED with UI_CHOICE_NONE. An empty Items or a null Selected or Result also
// gives EFI_ABORTED, but then *Result is not written.
EFI_STATUS EFIAPI UiShowMenu(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines, UI_CHOICE** Items,
                             UI_TEXT_LINE** MoreLines, UINT16* Selected, UINT64* Result, BOOLEAN ShowPointer);
