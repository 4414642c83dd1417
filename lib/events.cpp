/*
 * Wraps the boot services for events identified by a GUID. A named event's signaller and listeners
 * meet only through the firmware's protocol database, so a listener must register before the
 * signal; the interface is gone again at once.
 */
#include "lib/events.h"

#include "lib/globals.h"

EFI_STATUS SignalNamedEvent(const EFI_GUID* Name) {
  if (Name == nullptr) return EFI_INVALID_PARAMETER;
  if (gBS == nullptr) return EFI_NOT_READY;
  EFI_HANDLE handle = nullptr;
  // The null handle asks the firmware for a new one, and no interface is needed because the
  // installation itself is the signal.
  EFI_STATUS status = gBS->InstallProtocolInterface(&handle, Name, EFI_NATIVE_INTERFACE, nullptr);
  if (EFI_ERROR(status)) return status;
  return gBS->UninstallProtocolInterface(handle, Name, nullptr);
}

EFI_STATUS ListenNamedEvent(const EFI_GUID* Name, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                            VOID* NotifyContext, EFI_EVENT* Event, VOID** Registration) {
  if (Name == nullptr || NotifyFunction == nullptr || Event == nullptr) return EFI_INVALID_PARAMETER;
  if (gBS == nullptr) return EFI_NOT_READY;
  EFI_EVENT event = nullptr;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext, &event);
  if (EFI_ERROR(status)) return status;
  VOID* registration = nullptr;
  status = gBS->RegisterProtocolNotify(Name, event, &registration);
  if (EFI_ERROR(status)) {
    // Without a registration the event would never fire, so it is closed and the caller's outputs
    // stay untouched.
    gBS->CloseEvent(event);
    return status;
  }
  *Event = event;
  if (Registration != nullptr) *Registration = registration;
  return EFI_SUCCESS;
}

EFI_EVENT CreateProtocolNotifyEvent(const EFI_GUID* Protocol, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                    VOID* NotifyContext, VOID** Registration) {
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(ListenNamedEvent(Protocol, NotifyTpl, NotifyFunction, NotifyContext, &event, Registration)))
    return nullptr;
  // The signal comes after registration, so no installation falls between the two. The notify
  // function may run before this function returns; *Registration is already set by then, but the
  // caller does not yet have the event.
  gBS->SignalEvent(event);
  return event;
}

EFI_STATUS CreateEventGroupEvent(const EFI_GUID* Group, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                 VOID* NotifyContext, EFI_EVENT* Event) {
  if (Group == nullptr || NotifyFunction == nullptr || Event == nullptr) return EFI_INVALID_PARAMETER;
  if (gBS == nullptr) return EFI_NOT_READY;
  return gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl, NotifyFunction, NotifyContext, Group, Event);
}
