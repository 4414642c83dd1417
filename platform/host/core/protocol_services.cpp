/*
 * Adapts the C-style function pointers of the UEFI boot-services table to the C++ objects of the
 * current platform. Table entries carry no object pointer, so each wrapper finds the platform at
 * call time and forwards its arguments to the protocol database or the image manager, returning
 * that status unchanged. The variadic install and uninstall entries first gather their arguments
 * into a vector, because the database takes a list of pairs. FillProtocolServices then stores the
 * wrappers' addresses in the table.
 */
#include "platform/host/core/protocol_services.h"

#include <utility>
#include <vector>

#include "platform/host/core/platform_impl.h"

namespace host {
namespace {

using InterfacePairs = std::vector<std::pair<const EFI_GUID*, VOID*>>;

// Looked up on every call and not cached, so a table entry acts on whichever platform is current
// when it is called. A platform must therefore be current before firmware code uses the table.
Platform::Impl& P() { return Platform::Current().impl(); }
ProtocolDatabase& Db() { return P().protocols; }

EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE* handle, const EFI_GUID* protocol, EFI_INTERFACE_TYPE type,
                                           VOID* interface) {
  // The database's Install has no type parameter, so the interface type is checked here, before
  // anything is changed.
  if (type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  return Db().Install(handle, protocol, interface);
}
EFI_STATUS EFIAPI ReinstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* oldInterface,
                                             VOID* newInterface) {
  return Db().Reinstall(handle, protocol, oldInterface, newInterface);
}
EFI_STATUS EFIAPI UninstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* interface) {
  return Db().Uninstall(handle, protocol, interface);
}
EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface) {
  // Unlike OpenProtocol, this entry receives no agent or controller from its caller; the database
  // supplies the agent set through SetFirmwareAgent.
  return Db().HandleProtocol(handle, protocol, interface);
}
EFI_STATUS EFIAPI RegisterProtocolNotify(const EFI_GUID* protocol, EFI_EVENT event, VOID** registration) {
  // The registration written back is the search key that LocateHandle, LocateHandleBuffer and
  // LocateProtocol accept later.
  return Db().RegisterNotify(protocol, event, registration);
}
EFI_STATUS EFIAPI LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* key, UINTN* size,
                               EFI_HANDLE* buffer) {
  return Db().LocateHandle(type, protocol, key, size, buffer);
}
EFI_STATUS EFIAPI LocateDevicePath(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** path, EFI_HANDLE* device) {
  return Db().LocateDevicePath(protocol, path, device);
}
EFI_STATUS EFIAPI OpenProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface, EFI_HANDLE agent,
                               EFI_HANDLE controller, UINT32 attributes) {
  return Db().OpenProtocol(handle, protocol, interface, agent, controller, attributes);
}
EFI_STATUS EFIAPI CloseProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent,
                                EFI_HANDLE controller) {
  return Db().CloseProtocol(handle, protocol, agent, controller);
}
EFI_STATUS EFIAPI OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID* protocol,
                                          EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count) {
  return Db().OpenProtocolInformation(handle, protocol, entries, count);
}
EFI_STATUS EFIAPI ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count) {
  return Db().ProtocolsPerHandle(handle, protocols, count);
}
EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* key,
                                     UINTN* count, EFI_HANDLE** buffer) {
  // The handle array comes from the platform's pool and passes to the caller, whereas LocateHandle
  // fills a buffer the caller provides.
  return Db().LocateHandleBuffer(type, protocol, key, count, buffer);
}
EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID* protocol, VOID* registration, VOID** interface) {
  return Db().LocateProtocol(protocol, registration, interface);
}

// The variadic lists are (GUID*, interface) pairs ended by a NULL GUID, in the ms_abi
// va_list of the caller.
InterfacePairs ReadInterfacePairs(__builtin_ms_va_list args) {
  InterfacePairs pairs;
  // The GUID is read first and tested alone, so the terminator needs no interface after it. A null
  // interface does not end the list: (G1, null), (G2, p), NULL gives two pairs, and an immediate
  // NULL gives none. Without the terminator the loop would read past the caller's arguments.
  while (const EFI_GUID* guid = __builtin_va_arg(args, const EFI_GUID*)) {
    VOID* interface = __builtin_va_arg(args, VOID*);
    // Only the pointers are stored, so the GUIDs must stay alive in the caller until the database
    // call returns.
    pairs.emplace_back(guid, interface);
  }
  return pairs;
}

EFI_STATUS EFIAPI InstallMultipleProtocolInterfaces(EFI_HANDLE* handle, ...) {
  __builtin_ms_va_list args;
  // EFIAPI functions use the Microsoft calling convention, so the ms variants of va_list, va_start
  // and va_end are required; the host's ordinary ones may expect a different argument layout.
  __builtin_ms_va_start(args, handle);
  InterfacePairs pairs = ReadInterfacePairs(args);
  // The list can end before the database call because the pairs already hold every value read from
  // it.
  __builtin_ms_va_end(args);
  return Db().InstallMultiple(handle, pairs);
}
EFI_STATUS EFIAPI UninstallMultipleProtocolInterfaces(EFI_HANDLE handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  // Uses the same reader as the install entry, so a caller can pass an identical list to undo an
  // installation. The handle is passed by value here, as no new one can be created.
  InterfacePairs pairs = ReadInterfacePairs(args);
  __builtin_ms_va_end(args);
  return Db().UninstallMultiple(handle, pairs);
}

EFI_STATUS EFIAPI ConnectController(EFI_HANDLE controller, EFI_HANDLE* drivers, EFI_DEVICE_PATH_PROTOCOL* remaining,
                                    BOOLEAN recursive) {
  return Db().ConnectController(controller, drivers, remaining, recursive);
}
EFI_STATUS EFIAPI DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  return Db().DisconnectController(controller, driver, child);
}

EFI_STATUS EFIAPI LoadImage(BOOLEAN, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* path, VOID* source, UINTN size,
                            EFI_HANDLE* image) {
  // The leading BOOLEAN is part of the table's signature and is not forwarded.
  return P().images.Load(parent, path, source, size, image);
}
EFI_STATUS EFIAPI StartImage(EFI_HANDLE image, UINTN* exitDataSize, CHAR16** exitData) {
  return P().images.Start(image, exitDataSize, exitData);
}
EFI_STATUS EFIAPI Exit(EFI_HANDLE image, EFI_STATUS status, UINTN exitDataSize, CHAR16* exitData) {
  return P().images.Exit(image, status, exitDataSize, exitData);
}
EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE image) { return P().images.Unload(image); }

}  // namespace

// Writes only the entries listed here and leaves the table's other fields as they were. It stores
// addresses without touching the platform, so it can run before one is current. A new service
// needs both a wrapper above and an assignment here.
void FillProtocolServices(EFI_BOOT_SERVICES& t) {
  t.InstallProtocolInterface = InstallProtocolInterface;
  t.ReinstallProtocolInterface = ReinstallProtocolInterface;
  t.UninstallProtocolInterface = UninstallProtocolInterface;
  t.HandleProtocol = HandleProtocol;
  t.RegisterProtocolNotify = RegisterProtocolNotify;
  t.LocateHandle = LocateHandle;
  t.LocateDevicePath = LocateDevicePath;
  t.LoadImage = LoadImage;
  t.StartImage = StartImage;
  t.Exit = Exit;
  t.UnloadImage = UnloadImage;
  t.ConnectController = ConnectController;
  t.DisconnectController = DisconnectController;
  t.OpenProtocol = OpenProtocol;
  t.CloseProtocol = CloseProtocol;
  t.OpenProtocolInformation = OpenProtocolInformation;
  t.ProtocolsPerHandle = ProtocolsPerHandle;
  t.LocateHandleBuffer = LocateHandleBuffer;
  t.LocateProtocol = LocateProtocol;
  t.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  t.UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfaces;
}

}  // namespace host
