/*
 * Serves the simple and the extended input protocol from one KeyQueue, so a key read through
 * either is gone for both. The static protocol functions find their object through From and read
 * through Read. Pushing a key runs NotifyArrival before the push returns, while the wait events
 * look at the queue through WaitNotify. The queue and the boot services must outlive this object,
 * because its destructor uses both.
 */
#include "platform/host/console/text_input.h"

#include <stdexcept>
#include <vector>

namespace host {
namespace {

// A registered key matches on its character and scan code, and on the shift and toggle
// states where the registration says they are valid.
bool Matches(const EFI_KEY_DATA& pattern, const EFI_KEY_DATA& key) {
  if (pattern.Key.ScanCode != key.Key.ScanCode || pattern.Key.UnicodeChar != key.Key.UnicodeChar) return false;
  // A pattern without the valid bit accepts any shift state. With the bit set the whole state must
  // be equal, so a left-shift pattern does not match right shift.
  if ((pattern.KeyState.KeyShiftState & EFI_SHIFT_STATE_VALID) &&
      pattern.KeyState.KeyShiftState != key.KeyState.KeyShiftState)
    return false;
  if ((pattern.KeyState.KeyToggleState & EFI_TOGGLE_STATE_VALID) &&
      pattern.KeyState.KeyToggleState != key.KeyState.KeyToggleState)
    return false;
  return true;
}

}  // namespace

TextInput::TextInput(EFI_BOOT_SERVICES* bootServices, KeyQueue& keys) : bootServices_(bootServices), keys_(keys) {
  simple_.protocol = {ResetSimple, ReadKeyStroke, nullptr};
  simple_.owner = this;
  extended_.protocol = {ResetExtended, ReadKeyStrokeEx, nullptr, SetState, RegisterKeyNotify, UnregisterKeyNotify};
  extended_.owner = this;
  // CreateEvent writes each new event straight into the protocol's wait slot, which was left null
  // above.
  if (EFI_ERROR(bootServices_->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, this, &simple_.protocol.WaitForKey)) ||
      EFI_ERROR(bootServices_->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, this,
                                           &extended_.protocol.WaitForKeyEx)))
    throw std::runtime_error("console input: cannot create the WaitForKey events");
  // The queue has a single arrival hook, so a second TextInput on the same queue would take the
  // notifications away from the first.
  keys_.onArrival = [this](const EFI_KEY_DATA& key) { NotifyArrival(key); };
}

TextInput::~TextInput() {
  // The hook captures this and the queue lives on, so a later Push would otherwise call into a
  // destroyed object.
  keys_.onArrival = nullptr;
  if (simple_.protocol.WaitForKey) bootServices_->CloseEvent(simple_.protocol.WaitForKey);
  if (extended_.protocol.WaitForKeyEx) bootServices_->CloseEvent(extended_.protocol.WaitForKeyEx);
}

TextInput* TextInput::From(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This) {
  // The cast holds because protocol is the first member of its holder and shares its address.
  // Moving it, or passing a copy of the protocol structure, would break the way back to owner.
  return This ? reinterpret_cast<SimpleHolder*>(This)->owner : nullptr;
}
TextInput* TextInput::From(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This) {
  return This ? reinterpret_cast<ExtendedHolder*>(This)->owner : nullptr;
}

EFI_STATUS TextInput::Read(EFI_KEY_DATA* key) {
  if (auto next = keys_.Pop()) {
    *key = *next;
    return EFI_SUCCESS;
  }
  // The queue is not tried again after the hook, so a key that arrives during it is returned by
  // the next read.
  if (onNothingToRead) onNothingToRead();
  return EFI_NOT_READY;
}

void TextInput::NotifyArrival(const EFI_KEY_DATA& key) {
  // Collected first: a notification may register or unregister others.
  std::vector<EFI_KEY_NOTIFY_FUNCTION> due;
  for (const Notification& n : notifications_)
    if (Matches(n.pattern, key)) due.push_back(n.function);
  // The key is already queued and stays there, so a notification does not consume it. A function
  // unregistered by an earlier one in this round still runs.
  for (EFI_KEY_NOTIFY_FUNCTION function : due) {
    // Each function gets its own copy, so its edits reach neither the next function nor the queued
    // key.
    EFI_KEY_DATA copy = key;
    function(&copy);
  }
}

VOID EFIAPI TextInput::WaitNotify(EFI_EVENT Event, VOID* Context) {
  auto* self = static_cast<TextInput*>(Context);
  // Only looks at the queue; the key stays until a read takes it.
  if (!self->keys_.Empty()) self->bootServices_->SignalEvent(Event);
}

EFI_STATUS EFIAPI TextInput::ResetSimple(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, BOOLEAN) {
  TextInput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->keys_.Clear();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextInput::ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* This, EFI_INPUT_KEY* Key) {
  TextInput* self = From(This);
  if (!self || !Key) return EFI_INVALID_PARAMETER;
  EFI_KEY_DATA data{};
  EFI_STATUS status = self->Read(&data);
  if (status == EFI_SUCCESS) *Key = data.Key;
  return status;
}

EFI_STATUS EFIAPI TextInput::ResetExtended(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, BOOLEAN) {
  TextInput* self = From(This);
  if (!self) return EFI_INVALID_PARAMETER;
  self->keys_.Clear();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextInput::ReadKeyStrokeEx(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData) {
  TextInput* self = From(This);
  if (!self || !KeyData) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = self->Read(KeyData);
  // The toggle state stored by SetState replaces the one the key was pushed with. Notifications
  // still see the pushed one.
  if (status == EFI_SUCCESS) KeyData->KeyState.KeyToggleState = self->toggleState_;
  return status;
}

EFI_STATUS EFIAPI TextInput::SetState(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_TOGGLE_STATE* KeyToggleState) {
  TextInput* self = From(This);
  if (!self || !KeyToggleState) return EFI_INVALID_PARAMETER;
  if (!(*KeyToggleState & EFI_TOGGLE_STATE_VALID)) return EFI_UNSUPPORTED;
  self->toggleState_ = *KeyToggleState;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextInput::RegisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, EFI_KEY_DATA* KeyData,
                                               EFI_KEY_NOTIFY_FUNCTION KeyNotificationFunction, VOID** NotifyHandle) {
  TextInput* self = From(This);
  if (!self || !KeyData || !KeyNotificationFunction || !NotifyHandle) return EFI_INVALID_PARAMETER;
  for (Notification& existing : self->notifications_) {
    if (existing.function == KeyNotificationFunction && Matches(existing.pattern, *KeyData)) {
      *NotifyHandle = &existing;  // the same registration twice gives the first handle
      return EFI_SUCCESS;
    }
  }
  self->notifications_.push_back({*KeyData, KeyNotificationFunction});
  *NotifyHandle = &self->notifications_.back();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI TextInput::UnregisterKeyNotify(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL* This, VOID* NotificationHandle) {
  TextInput* self = From(This);
  if (!self || !NotificationHandle) return EFI_INVALID_PARAMETER;
  for (auto it = self->notifications_.begin(); it != self->notifications_.end(); ++it) {
    // Compares addresses without following the handle, so an unknown one ends in
    // EFI_INVALID_PARAMETER.
    if (&*it == NotificationHandle) {
      self->notifications_.erase(it);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

}  // namespace host
