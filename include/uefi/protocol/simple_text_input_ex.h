// The extended simple text input protocol: keys with shift and toggle state, and key
// notifications.
#pragma once
#include "uefi/base.h"
#include "uefi/protocol/simple_text.h"

// Defines the interface for reading keys together with the modifier and lock state at the time of
// the press. A caller waits on the event in the protocol table, then reads an EFI_KEY_DATA, whose
// state fields mean something only when their valid bits are set. Notification is a second path:
// registering a key and function yields a handle, which is later needed to unregister.
constexpr EFI_GUID EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID = {
    0xdd9e7534, 0x7762, 0x4698, {0x8c, 0x14, 0xf5, 0x85, 0x17, 0xa6, 0x25, 0xaa}};

// Shift state: valid only when EFI_SHIFT_STATE_VALID is set.
constexpr UINT32 EFI_SHIFT_STATE_VALID = 0x80000000;
// Each key has its own bit, so several combine: left control with right shift reads as 0x80000009,
// valid bit included.
constexpr UINT32 EFI_RIGHT_SHIFT_PRESSED = 0x00000001;
constexpr UINT32 EFI_LEFT_SHIFT_PRESSED = 0x00000002;
constexpr UINT32 EFI_RIGHT_CONTROL_PRESSED = 0x00000004;
constexpr UINT32 EFI_LEFT_CONTROL_PRESSED = 0x00000008;
constexpr UINT32 EFI_RIGHT_ALT_PRESSED = 0x00000010;
constexpr UINT32 EFI_LEFT_ALT_PRESSED = 0x00000020;
constexpr UINT32 EFI_RIGHT_LOGO_PRESSED = 0x00000040;
constexpr UINT32 EFI_LEFT_LOGO_PRESSED = 0x00000080;
constexpr UINT32 EFI_MENU_KEY_PRESSED = 0x00000100;
constexpr UINT32 EFI_SYS_REQ_PRESSED = 0x00000200;

typedef UINT8 EFI_KEY_TOGGLE_STATE;
// Without this bit the lock bits say nothing. For example, 0x86 means valid with num lock and caps
// lock on.
constexpr EFI_KEY_TOGGLE_STATE EFI_TOGGLE_STATE_VALID = 0x80;
// Set through SetState to have presses of modifier keys alone reported too.
constexpr EFI_KEY_TOGGLE_STATE EFI_KEY_STATE_EXPOSED = 0x40;
constexpr EFI_KEY_TOGGLE_STATE EFI_SCROLL_LOCK_ACTIVE = 0x01;
constexpr EFI_KEY_TOGGLE_STATE EFI_NUM_LOCK_ACTIVE = 0x02;
constexpr EFI_KEY_TOGGLE_STATE EFI_CAPS_LOCK_ACTIVE = 0x04;

struct EFI_KEY_STATE {
  UINT32 KeyShiftState;
  EFI_KEY_TOGGLE_STATE KeyToggleState;
};

struct EFI_KEY_DATA {
  EFI_INPUT_KEY Key;
  EFI_KEY_STATE KeyState;
};

struct EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_INPUT_RESET_EX)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, BOOLEAN ExtendedVerification);
// Does not wait: with no key pending it returns EFI_NOT_READY.
typedef EFI_STATUS(EFIAPI* EFI_INPUT_READ_KEY_EX)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData);
typedef EFI_STATUS(EFIAPI* EFI_SET_STATE)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_TOGGLE_STATE* KeyToggleState);
typedef EFI_STATUS(EFIAPI* EFI_KEY_NOTIFY_FUNCTION)(EFI_KEY_DATA* KeyData);
typedef EFI_STATUS(EFIAPI* EFI_REGISTER_KEYSTROKE_NOTIFY)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This,
                                                          EFI_KEY_DATA* KeyData,
                                                          EFI_KEY_NOTIFY_FUNCTION KeyNotificationFunction,
                                                          VOID** NotifyHandle);
typedef EFI_STATUS(EFIAPI* EFI_UNREGISTER_KEYSTROKE_NOTIFY)(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This,
                                                            VOID* NotificationHandle);

struct EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL {
  EFI_INPUT_RESET_EX Reset;
  EFI_INPUT_READ_KEY_EX ReadKeyStrokeEx;
  // An event among function pointers: pass it to WaitForEvent rather than calling it.
  EFI_EVENT WaitForKeyEx;
  EFI_SET_STATE SetState;
  EFI_REGISTER_KEYSTROKE_NOTIFY RegisterKeyNotify;
  EFI_UNREGISTER_KEYSTROKE_NOTIFY UnregisterKeyNotify;
};
