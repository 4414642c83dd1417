// EFI_SIMPLE_TEXT_INPUT_PROTOCOL and its extended variant on a KeyQueue. WaitForKey and
// WaitForKeyEx are NOTIFY_WAIT events that signal themselves while a key is waiting.
#pragma once
#include <functional>
#include <list>

#include "platform/host/console/key_queue.h"
#include "uefi/uefi.h"

namespace host {

class TextInput {
 public:
  // Creates the wait events through `bootServices`; throws std::runtime_error when it cannot.
  TextInput(EFI_BOOT_SERVICES* bootServices, KeyQueue& keys);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* Simple() { return &simple_.protocol; }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* Extended() { return &extended_.protocol; }

  // Called when a read finds no key, so that a polling caller lets the clock move on.
  std::function<void()> onNothingToRead;

 private:
  struct SimpleHolder {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL protocol;
    TextInput* owner;
  };
  struct ExtendedHolder {
    EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL protocol;
    TextInput* owner;
  };
  struct Notification {
    EFI_KEY_DATA pattern;
    EFI_KEY_NOTIFY_FUNCTION function;
  };

  static TextInput* From(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This);
  static TextInput* From(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This);
  EFI_STATUS Read(EFI_KEY_DATA* key);
  void NotifyArrival(const EFI_KEY_DATA& key);

  static EFI_STATUS EFIAPI ResetSimple(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key);
  static EFI_STATUS EFIAPI ResetExtended(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI ReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData);
  static EFI_STATUS EFIAPI SetState(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_TOGGLE_STATE* KeyToggleState);
  static EFI_STATUS EFIAPI RegisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData,
                                             EFI_KEY_NOTIFY_FUNCTION KeyNotificationFunction, VOID** NotifyHandle);
  static EFI_STATUS EFIAPI UnregisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, VOID* NotificationHandle);
  static VOID EFIAPI WaitNotify(EFI_EVENT Event, VOID* Context);

  EFI_BOOT_SERVICES* bootServices_;
  KeyQueue& keys_;
  SimpleHolder simple_;
  ExtendedHolder extended_;
  std::list<Notification> notifications_;  // stable addresses serve as notify handles
  EFI_KEY_TOGGLE_STATE toggleState_ = EFI_TOGGLE_STATE_VALID;
};

}  // namespace host
