// EFI_HII_DATABASE_PROTOCOL functions: argument checks the tables need, then the database.
#include "platform/host/hii/hii_protocols.h"

namespace host::hii {
namespace {

// The services are found through This, so each protocol function tests it for null before coming
// here.
HiiDatabase& DatabaseOf(const EFI_HII_DATABASE_PROTOCOL* This) { return ServicesOf(This).database; }

EFI_STATUS EFIAPI NewPackageList(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_HII_PACKAGE_LIST_HEADER* list,
                                 EFI_HANDLE driverHandle, EFI_HII_HANDLE* handle) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // Stays unset when there is no driver handle or the handle carries no device path. The list is
  // then still added, with a null path.
  std::optional<Bytes> devicePath;
  VOID* interface = nullptr;
  EFI_BOOT_SERVICES* bs = ServicesOf(This).bootServices;
  // The null test comes first, so HandleProtocol is called only for a real driver handle.
  if (driverHandle != nullptr && !EFI_ERROR(bs->HandleProtocol(driverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface)) &&
      interface != nullptr) {
    devicePath = DevicePathBytes(interface);
    // A device path that is present but yields no bytes is refused, unlike one that is absent.
    if (devicePath->empty()) return EFI_INVALID_PARAMETER;
  }
  // The path pointer refers to a local variable and is valid only during this call.
  return DatabaseOf(This).NewPackageList(list, driverHandle, devicePath ? &*devicePath : nullptr, handle);
}

EFI_STATUS EFIAPI RemovePackageList(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE handle) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // The database judges the handle, and its status is returned unchanged.
  return DatabaseOf(This).RemovePackageList(handle);
}

EFI_STATUS EFIAPI UpdatePackageList(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE handle,
                                    const EFI_HII_PACKAGE_LIST_HEADER* list) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return DatabaseOf(This).UpdatePackageList(handle, list);
}

EFI_STATUS EFIAPI ListPackageLists(const EFI_HII_DATABASE_PROTOCOL* This, UINT8 type, const EFI_GUID* guid,
                                   UINTN* bufferLength, EFI_HII_HANDLE* handles) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // The filter and the caller's length variable go straight through, so the database alone decides
  // the status and what is written back.
  return DatabaseOf(This).ListPackageLists(type, guid, bufferLength, handles);
}

EFI_STATUS EFIAPI ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE handle,
                                     UINTN* bufferSize, EFI_HII_PACKAGE_LIST_HEADER* buffer) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return DatabaseOf(This).ExportPackageLists(handle, bufferSize, buffer);
}

EFI_STATUS EFIAPI RegisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL* This, UINT8 type, const EFI_GUID* guid,
                                        EFI_HII_DATABASE_NOTIFY function, EFI_HII_DATABASE_NOTIFY_TYPE notifyType,
                                        EFI_HANDLE* notifyHandle) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // The callback is only handed on here. This function does not call it.
  return DatabaseOf(This).RegisterPackageNotify(type, guid, function, notifyType, notifyHandle);
}

EFI_STATUS EFIAPI UnregisterPackageNotify(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HANDLE notifyHandle) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return DatabaseOf(This).UnregisterPackageNotify(notifyHandle);
}

EFI_STATUS EFIAPI FindKeyboardLayouts(const EFI_HII_DATABASE_PROTOCOL* This, UINT16* length, EFI_GUID* guids) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // Keyboard layouts are held beside the database in the same services object, so this call and
  // the other layout calls bypass DatabaseOf.
  return ServicesOf(This).keyboardLayouts.Find(length, guids);
}

EFI_STATUS EFIAPI GetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* guid, UINT16* length,
                                    EFI_HII_KEYBOARD_LAYOUT* layout) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  return ServicesOf(This).keyboardLayouts.Get(guid, length, layout);
}

// An event of type EVT_NOTIFY_SIGNAL must have a notification function, and SetKeyboardLayout has
// nothing to do in its own, so this one is empty.
VOID EFIAPI IgnoreEvent(EFI_EVENT, VOID*) {}

EFI_STATUS EFIAPI SetKeyboardLayout(const EFI_HII_DATABASE_PROTOCOL* This, const EFI_GUID* guid) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  HiiServices& services = ServicesOf(This);
  // The layout is set before anyone is told, so listeners that ask for the current layout find the
  // new one. If setting it fails, no event is signalled.
  const EFI_STATUS status = services.keyboardLayouts.Set(guid);
  if (EFI_ERROR(status)) return status;
  // Consoles that follow the layout listen on this event group.
  EFI_BOOT_SERVICES* bs = services.bootServices;
  EFI_EVENT event = nullptr;
  // Signalling one event of a group signals all of its members, so a temporary event is enough to
  // reach the listeners. If it cannot be created the call still succeeds, because the layout is
  // already set.
  if (!EFI_ERROR(bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, IgnoreEvent, nullptr,
                                   &EFI_HII_SET_KEYBOARD_LAYOUT_EVENT_GUID, &event))) {
    bs->SignalEvent(event);
    // The event served only to carry this one signal. Closing it here keeps repeated calls from
    // piling up events in the group.
    bs->CloseEvent(event);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPackageListHandle(const EFI_HII_DATABASE_PROTOCOL* This, EFI_HII_HANDLE handle,
                                       EFI_HANDLE* driverHandle) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  // Answers from the package list handle alone. The driver handle goes back through the caller's
  // pointer.
  return DatabaseOf(This).GetPackageListHandle(handle, driverHandle);
}

}  // namespace

EFI_HII_DATABASE_PROTOCOL MakeDatabaseProtocol() {
  // The initializers are positional, so their order must stay that of the members of
  // EFI_HII_DATABASE_PROTOCOL. Callers reach the functions through those members.
  return {NewPackageList,      RemovePackageList,   UpdatePackageList,       ListPackageLists,
          ExportPackageLists,  RegisterPackageNotify, UnregisterPackageNotify, FindKeyboardLayouts,
          GetKeyboardLayout,   SetKeyboardLayout,   GetPackageListHandle};
}

}  // namespace host::hii
