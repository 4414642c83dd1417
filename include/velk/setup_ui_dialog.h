// SETUP_UI_DIALOG_PROTOCOL (nineteen full-page dialog operations) and SETUP_UI_MENU_PROTOCOL
// (a full-screen selection list), with the item records their callers build. Tables of
// function pointers without a This argument. Lists are NULL-terminated arrays of pointers;
// strings are NUL-terminated CHAR16. Strings returned by the input dialogs are pool memory
// that the caller frees.
#pragma once
#include <stddef.h>

#include "uefi/base.h"
#include "uefi/protocol/simple_text.h"
#include "velk/ui_bitmap.h"

// The binary contract between drivers that want a full-page dialog or menu and the driver that
// draws it. A caller finds one of the two tables by its GUID, builds the item records below,
// gathers them in pointer arrays and calls through a slot. Slots form families of pages, choices
// and string inputs, in which the fuller forms add parameters such as button keys, hot keys or a
// timeout. A choice comes back through Result as the Value of a UI_CHOICE, typed text through
// String and Length. Both sides depend on the same packing, field offsets and slot order, so a
// change here means rebuilding both.
constexpr EFI_GUID SETUP_UI_DIALOG_PROTOCOL_GUID = {
    0xb8c7206a, 0x9adc, 0x4d4b, {0x9b, 0x53, 0xcc, 0xaf, 0x64, 0x1a, 0x56, 0x5d}};
constexpr EFI_GUID SETUP_UI_MENU_PROTOCOL_GUID = {
    0xf66b5d32, 0x5d22, 0x4c7f, {0x9b, 0xd0, 0xde, 0xeb, 0x17, 0x48, 0x94, 0x2b}};

// The Result of a choice that was escaped or timed out without a starting button.
constexpr UINT64 UI_CHOICE_NONE = 0xFFFFFFFFFFFFFFFFull;

#pragma pack(push, 1)
// One line or paragraph of text; it may contain line feeds and tabs.
struct UI_TEXT_LINE {
  UINT8 Greyed;   // non-zero: drawn greyed out
  // 0xFFFF0000 asks for opaque red. Since 0 selects the default, fully transparent black cannot be
  // requested as a colour.
  UINT32 Colour;  // 0xAARRGGBB; 0 = the screen's default text colour
  CHAR16* Text;
};
static_assert(sizeof(UI_TEXT_LINE) == 13 && offsetof(UI_TEXT_LINE, Colour) == 1 && offsetof(UI_TEXT_LINE, Text) == 5);

// These records must lie in writable memory: a Percent of 130 is changed to 100 in the caller's
// own record.
struct UI_PROGRESS_ITEM {
  UINT8 Reserved;
  CHAR16* Label;  // may be NULL
  UINT8 Percent;  // above 100 is taken, and stored back, as 100
};
// 1 + 8 + 1 bytes, with Label unaligned at offset 1.
static_assert(sizeof(UI_PROGRESS_ITEM) == 10 && offsetof(UI_PROGRESS_ITEM, Percent) == 9);
#pragma pack(pop)

// One button or list entry: Value is returned when it is chosen.
struct UI_CHOICE {
  CHAR16* Text;
  // Must differ from UI_CHOICE_NONE, or choosing this entry would look the same as escaping the
  // dialog.
  UINT64 Value;
};
static_assert(sizeof(UI_CHOICE) == 16);

// The Format values decide how Data is read, so Format and Data have to be set together.
enum : UINT32 {
  UI_DIALOG_IMAGE_BMP = 0,     // Data: a BMP file image of Size bytes
  UI_DIALOG_IMAGE_BITMAP = 1,  // Data: a UI_BITMAP, copied
};
// The Placement values start at 1, so a zero-filled UI_DIALOG_IMAGE names none of these sides and
// the field has to be set explicitly.
enum : UINT32 {
  UI_DIALOG_IMAGE_ABOVE = 1,
  UI_DIALOG_IMAGE_BELOW = 2,
  UI_DIALOG_IMAGE_LEFT = 3,
  UI_DIALOG_IMAGE_RIGHT = 4,
};

struct UI_DIALOG_IMAGE {
  UINT32 Format;
  UINT32 Placement;
  VOID* Data;
  // Gives the length of the BMP file image; a UI_BITMAP carries its own Height and Width.
  UINT64 Size;
};
static_assert(sizeof(UI_DIALOG_IMAGE) == 24);

// Hot keys of the string input dialogs, linked through Link into a caller's list head.
struct UI_HOT_KEY {
  // As the first member, Link has the same address as its UI_HOT_KEY, so a list node leads
  // straight back to the record. The records must stay in place while they are linked.
  LIST_ENTRY Link;
  // A scan code and a character. A key without a character, such as F1, is given by its scan code
  // with a zero UnicodeChar.
  EFI_INPUT_KEY Key;
};

// Receives only the Value of the chosen entry and no context pointer, so a callback has to reach
// its own state some other way, and entries need distinct Values to be told apart.
typedef VOID(EFIAPI* UI_DROPDOWN_ON_SELECT)(UINT64 Value);

#pragma pack(push, 1)
struct UI_DROPDOWN {
  CHAR16* Label;
  UI_CHOICE** Items;
  // A position in Items, not a Value: with entries whose Values are 10 and 20, a Current of 1
  // shows the entry with 20.
  UINT16 Current;                  // index of the entry shown
  UI_DROPDOWN_ON_SELECT OnSelect;  // may be NULL
};
// 8 + 8 + 2 + 8 bytes. Without packing, OnSelect would move from 18 to 24 and the record would
// grow to 32 bytes.
static_assert(sizeof(UI_DROPDOWN) == 26 && offsetof(UI_DROPDOWN, Current) == 16 && offsetof(UI_DROPDOWN, OnSelect) == 18);
#pragma pack(pop)

// ---- SETUP_UI_DIALOG_PROTOCOL slots, in table order -------------------------------------
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_PAGE)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                               UI_PROGRESS_ITEM** Progress);
// Reserved still takes up the fourth argument; leaving it out would shift MoreLines into the wrong
// position.
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_PAGE_AND_WAIT)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                        UI_TEXT_LINE** Lines, UINT64 Reserved,
                                                        UI_TEXT_LINE** MoreLines);
// Compare Result with UI_CHOICE_NONE before using it as a button's Value.
typedef EFI_STATUS(EFIAPI* SETUP_UI_ASK_CHOICE)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                                UI_CHOICE** Buttons, BOOLEAN Vertical, UINT16 Default,
                                                UINT64* Result, BOOLEAN ShowCountdown, UINT8 Timeout);
// Centre sits between Vertical and Default, so an AskChoice call cannot be moved to this slot by
// appending an argument.
typedef EFI_STATUS(EFIAPI* SETUP_UI_ASK_CHOICE_CENTRED)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                        UI_TEXT_LINE** Lines, UI_CHOICE** Buttons, BOOLEAN Vertical,
                                                        BOOLEAN Centre, UINT16 Default, UINT64* Result,
                                                        BOOLEAN ShowCountdown, UINT8 Timeout);
// String takes the address of a pointer, not a buffer: the dialog allocates the text and stores
// its address there.
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                                  BOOLEAN Password, UINT16 MaxLength, UINT16* Length,
                                                  CHAR16** String);
// Takes no arguments and holds slot 5, so that the slots after it keep their positions.
typedef EFI_STATUS(EFIAPI* SETUP_UI_RESERVED)(VOID);
// Each of the four line lists needs its own NULL terminator, because no counts are passed.
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_TWO_COLUMN_PAGE)(const CHAR16* Title, UI_TEXT_LINE** HeadLines,
                                                          UI_TEXT_LINE** LeftLines, UI_TEXT_LINE** RightLines,
                                                          UI_TEXT_LINE** FootLines, UINT32 HeadAlign,
                                                          UINT32 FootAlign, UINT16 ColumnGap);
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_PASSWORD)(const CHAR16* Title, UINT16 MaxLength, UINT16* Length,
                                                    CHAR16** String);
// Dropdown is a NULL-terminated list of pointers like the others, so a single drop-down still
// needs a two-element array.
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING_WITH_LIST)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                            UI_TEXT_LINE** Lines, BOOLEAN Password, UINT16 MaxLength,
                                                            UI_DROPDOWN** Dropdown, UINT16* Length, CHAR16** String);
typedef EFI_STATUS(EFIAPI* SETUP_UI_ASK_CHOICE_WITH_KEYS)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                          UI_TEXT_LINE** Lines, UI_CHOICE** Buttons,
                                                          UINT16* ButtonKeys, BOOLEAN Vertical, BOOLEAN Centre,
                                                          UINT16 Default, UINT64* Result, BOOLEAN ShowCountdown,
                                                          UINT8 Timeout);
// The parameters of AskChoiceWithKeys with ShowBack added at the end.
typedef EFI_STATUS(EFIAPI* SETUP_UI_ASK_CHOICE_FULL)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                                     UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical,
                                                     BOOLEAN Centre, UINT16 Default, UINT64* Result,
                                                     BOOLEAN ShowCountdown, UINT8 Timeout, BOOLEAN ShowBack);
// Reserved1 and Reserved2 stand where InputStringFull takes HotKeys and HotKeyPressed; here they
// are plain integers.
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING_EX)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                                     UINT64 Reserved1, UINT64 Reserved2, BOOLEAN Password,
                                                     UINT16 MaxLength, UINT16* Length, CHAR16** String);
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING_WITH_LIST_EX)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                               UI_TEXT_LINE** Lines, UINT64 Reserved1,
                                                               UINT64 Reserved2, BOOLEAN Password, UINT16 MaxLength,
                                                               UI_DROPDOWN** Dropdown, UINT16* Length,
                                                               CHAR16** String);
// HotKeys is the head of a list of UI_HOT_KEY records, and HotKeyPressed is a separate key record
// outside that list.
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING_FULL)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                       UI_TEXT_LINE** Lines, LIST_ENTRY* HotKeys,
                                                       EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                                       UINT16 MaxLength, UINT16* Length, CHAR16** String,
                                                       UINT16 Timeout);
typedef EFI_STATUS(EFIAPI* SETUP_UI_INPUT_STRING_WITH_LIST_FULL)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                                 UI_TEXT_LINE** Lines, LIST_ENTRY* HotKeys,
                                                                 EFI_INPUT_KEY* HotKeyPressed, BOOLEAN Password,
                                                                 UINT16 MaxLength, UI_DROPDOWN** Dropdown,
                                                                 UINT16* Length, CHAR16** String, UINT16 Timeout);
// Same order as AskChoiceFull, but Timeout is 16 bits wide. A timeout of 300 fits here, while the
// 8-bit parameter of the other choice slots would cut it to 44.
typedef EFI_STATUS(EFIAPI* SETUP_UI_MESSAGE_BOX)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                                 UI_CHOICE** Buttons, UINT16* ButtonKeys, BOOLEAN Vertical,
                                                 BOOLEAN Centre, UINT16 Default, UINT64* Result,
                                                 BOOLEAN ShowCountdown, UINT16 Timeout, BOOLEAN ShowBack);
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_LOG_PAGE)(const CHAR16* Title, const CHAR16* Separator,
                                                   UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** LogLines,
                                                   UI_TEXT_LINE** TailLines, UI_PROGRESS_ITEM** Progress,
                                                   UINT64 FirstLine, UINT64 MaxLines);
// Serves both slot 17 and slot 18, so the compiler cannot notice a call made through the wrong
// one.
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_PROGRESS_PAGE)(const CHAR16* Title, UI_DIALOG_IMAGE* Image,
                                                        UI_TEXT_LINE** Lines, UI_PROGRESS_ITEM** Progress,
                                                        UI_TEXT_LINE** MoreLines);

// Callers reach a function by its offset, slot number times 8, so MessageBox is at 120. Inserting,
// removing or reordering members would send drivers already built to the wrong function.
struct SETUP_UI_DIALOG_PROTOCOL {
  SETUP_UI_SHOW_PAGE ShowPage;                                  // 0
  SETUP_UI_SHOW_PAGE_AND_WAIT ShowPageAndWait;                  // 1
  SETUP_UI_ASK_CHOICE AskChoice;                                // 2
  SETUP_UI_ASK_CHOICE_CENTRED AskChoiceCentred;                 // 3
  SETUP_UI_INPUT_STRING InputString;                            // 4
  SETUP_UI_RESERVED Reserved5;                                  // 5: always EFI_UNSUPPORTED
  SETUP_UI_SHOW_TWO_COLUMN_PAGE ShowTwoColumnPage;              // 6
  SETUP_UI_INPUT_PASSWORD InputPassword;                        // 7
  SETUP_UI_INPUT_STRING_WITH_LIST InputStringWithList;          // 8
  SETUP_UI_ASK_CHOICE_WITH_KEYS AskChoiceWithKeys;              // 9
  SETUP_UI_ASK_CHOICE_FULL AskChoiceFull;                       // 10
  SETUP_UI_INPUT_STRING_EX InputStringEx;                       // 11
  SETUP_UI_INPUT_STRING_WITH_LIST_EX InputStringWithListEx;     // 12
  SETUP_UI_INPUT_STRING_FULL InputStringFull;                   // 13
  SETUP_UI_INPUT_STRING_WITH_LIST_FULL InputStringWithListFull; // 14
  SETUP_UI_MESSAGE_BOX MessageBox;                              // 15
  SETUP_UI_SHOW_LOG_PAGE ShowLogPage;                           // 16
  SETUP_UI_SHOW_PROGRESS_PAGE ShowProgressPage;                 // 17
  SETUP_UI_SHOW_PROGRESS_PAGE ShowProgressPageFull;             // 18
};
// Catches an added or removed slot, but not two that were swapped.
static_assert(sizeof(SETUP_UI_DIALOG_PROTOCOL) == 19 * 8);

// Graphics mode: non-blocking, called repeatedly (EFI_NOT_STARTED until a decision).
// Text mode: blocks until a decision. Selected is the highlighted index in and out.
typedef EFI_STATUS(EFIAPI* SETUP_UI_SHOW_MENU)(const CHAR16* Title, UI_DIALOG_IMAGE* Image, UI_TEXT_LINE** Lines,
                                               UI_CHOICE** Items, UI_TEXT_LINE** MoreLines, UINT16* Selected,
                                               UINT64* Result, BOOLEAN ShowPointer);

struct SETUP_UI_MENU_PROTOCOL {
  // A caller can loop while this returns EFI_NOT_STARTED, which suits both modes. It has to pass
  // the same Selected variable each time, since that carries the highlight from one call to the
  // next.
  SETUP_UI_SHOW_MENU ShowMenu;
};
static_assert(sizeof(SETUP_UI_MENU_PROTOCOL) == 8);
