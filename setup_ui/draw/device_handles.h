// The handles of one input protocol, kept between polls: the interactive loops poll the
// pointer devices many times a second, and locating every handle each time would cost more
// than reading the devices. The list is located again only after the protocol was installed
// somewhere (a protocol notification says so), after a handle lost it, or on another
// platform table.
#pragma once
#include "uefi/uefi.h"

struct UI_HANDLE_CACHE {
  const EFI_GUID* Protocol;
  EFI_HANDLE* Handles;  // pool
  UINTN Count;
  EFI_EVENT Notify;  // the protocol's install notification
  VOID* Registration;
  EFI_BOOT_SERVICES* Services;  // the table the list and the event belong to
  volatile BOOLEAN Stale;
};

// The handles that had Cache->Protocol when last located (located now when stale); NULL
// with *Count 0 when there are none.
EFI_HANDLE* UiCachedHandles(UI_HANDLE_CACHE* Cache, UINTN* Count);
// The interface of Cache->Protocol on its Index-th handle, or NULL; a handle that lost the
// protocol makes the list stale for the next poll.
VOID* UiCachedInterface(UI_HANDLE_CACHE* Cache, UINTN Index);
// Frees the list and closes the notification (driver unload, tests).
VOID UiReleaseHandleCache(UI_HANDLE_CACHE* Cache);
