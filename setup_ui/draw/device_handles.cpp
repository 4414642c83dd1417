#include "setup_ui/draw/device_handles.h"

#include "lib/globals.h"
#include "lib/pool.h"

namespace {

VOID EFIAPI OnProtocolInstalled(EFI_EVENT /*Event*/, VOID* Context) { static_cast<UI_HANDLE_CACHE*>(Context)->Stale = TRUE; }

VOID DropList(UI_HANDLE_CACHE* Cache) {
  FreePool(Cache->Handles);
  Cache->Handles = nullptr;
  Cache->Count = 0;
}

// The notification of this platform table; without one the list is located on every poll.
VOID Listen(UI_HANDLE_CACHE* Cache) {
  Cache->Services = gBS;
  Cache->Notify = nullptr;
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnProtocolInstalled, Cache, &event))) return;
  if (EFI_ERROR(gBS->RegisterProtocolNotify(Cache->Protocol, event, &Cache->Registration))) {
    gBS->CloseEvent(event);
    return;
  }
  Cache->Notify = event;
}

}  // namespace

EFI_HANDLE* UiCachedHandles(UI_HANDLE_CACHE* Cache, UINTN* Count) {
  if (Cache->Services != gBS) {
    // Handles and events of another table mean nothing here.
    Cache->Handles = nullptr;
    Cache->Count = 0;
    Listen(Cache);
    Cache->Stale = TRUE;
  }
  if (Cache->Stale || Cache->Notify == nullptr) {
    Cache->Stale = FALSE;
    DropList(Cache);
    if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, Cache->Protocol, nullptr, &Cache->Count, &Cache->Handles)))
      DropList(Cache);
  }
  *Count = Cache->Count;
  return Cache->Handles;
}

VOID* UiCachedInterface(UI_HANDLE_CACHE* Cache, UINTN Index) {
  if (Index >= Cache->Count) return nullptr;
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Cache->Handles[Index], Cache->Protocol, &interface)) || interface == nullptr) {
    Cache->Stale = TRUE;
    return nullptr;
  }
  return interface;
}

VOID UiReleaseHandleCache(UI_HANDLE_CACHE* Cache) {
  if (Cache->Services == gBS) {
    if (Cache->Notify != nullptr) gBS->CloseEvent(Cache->Notify);
    FreePool(Cache->Handles);
  }
  Cache->Handles = nullptr;
  Cache->Count = 0;
  Cache->Notify = nullptr;
  Cache->Registration = nullptr;
  Cache->Services = nullptr;
  Cache->Stale = FALSE;
}
