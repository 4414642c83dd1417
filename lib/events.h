// Event groups and named events. A named event is signalled by installing a protocol
// interface with the event's GUID on a new handle and at once uninstalling it; listeners
// register a protocol notification on that GUID.
#pragma once
#include "uefi/uefi.h"

EFI_STATUS SignalNamedEvent(const EFI_GUID* Name);

// A notify-signal event that fires each time the named event is signalled. *Registration
// (optional) receives the notification's registration key.
EFI_STATUS ListenNamedEvent(const EFI_GUID* Name, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                            VOID* NotifyContext, EFI_EVENT* Event, VOID** Registration);

// A notify-signal event that fires whenever an interface of Protocol is installed, and
// once at once so that instances installed earlier are seen too (use LocateProtocol with
// *Registration in the notify function to take each new instance). NULL on failure.
EFI_EVENT CreateProtocolNotifyEvent(const EFI_GUID* Protocol, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                    VOID* NotifyContext, VOID** Registration);

// A notify-signal event in the event group Group (ready-to-boot, end-of-DXE, ...).
EFI_STATUS CreateEventGroupEvent(const EFI_GUID* Group, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                 VOID* NotifyContext, EFI_EVENT* Event);
