// The handle and protocol database: interfaces installed on handles, who has them open
// and how, protocol-install notifications, the locate services, and driver binding
// (ConnectController / DisconnectController, in driver_connect.cpp).
#pragma once
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uefi/uefi.h"

namespace host {

class EventManager;
class MemoryManager;
class Trace;

class ProtocolDatabase {
 public:
  ProtocolDatabase(EventManager& events, MemoryManager& memory, Trace& trace);
  ~ProtocolDatabase();

  // The agent HandleProtocol opens with (the firmware's own image handle).
  void SetFirmwareAgent(EFI_HANDLE agent) { firmwareAgent_ = agent; }

  EFI_STATUS Install(EFI_HANDLE* handle, const EFI_GUID* protocol, VOID* interface);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* interface);
  EFI_STATUS Reinstall(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* oldInterface, VOID* newInterface);
  // pairs: (GUID, interface) in order. Atomic: on failure nothing stays installed.
  EFI_STATUS InstallMultiple(EFI_HANDLE* handle, const std::vector<std::pair<const EFI_GUID*, VOID*>>& pairs);
  EFI_STATUS UninstallMultiple(EFI_HANDLE handle, const std::vector<std::pair<const EFI_GUID*, VOID*>>& pairs);

  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface);
  EFI_STATUS OpenProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface, EFI_HANDLE agent,
                          EFI_HANDLE controller, UINT32 attributes);
  EFI_STATUS CloseProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent, EFI_HANDLE controller);
  EFI_STATUS OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID* protocol,
                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count);
  EFI_STATUS ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count);

  EFI_STATUS RegisterNotify(const EFI_GUID* protocol, EFI_EVENT event, VOID** registration);
  void DropNotifiesOf(EFI_EVENT event);  // the event was closed

  EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* searchKey, UINTN* bufferSize,
                          EFI_HANDLE* buffer);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* searchKey,
                                UINTN* count, EFI_HANDLE** buffer);
  EFI_STATUS LocateDevicePath(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** devicePath, EFI_HANDLE* device);
  EFI_STATUS LocateProtocol(const EFI_GUID* protocol, VOID* registration, VOID** interface);

  EFI_STATUS ConnectController(EFI_HANDLE controller, EFI_HANDLE* driverImages, EFI_DEVICE_PATH_PROTOCOL* remaining,
                               BOOLEAN recursive);
  EFI_STATUS DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);

  void CloseOpensBy(EFI_HANDLE agent);  // an image goes away: forget what it had open

  bool IsValidHandle(EFI_HANDLE handle) const { return handles_.count(handle) != 0; }
  bool HasProtocol(EFI_HANDLE handle, const EFI_GUID& protocol) const;
  size_t HandleCount() const { return handles_.size(); }
  std::string HandleLabel(EFI_HANDLE handle) const;  // stable within a run, for traces

 private:
  struct OpenRecord {
    EFI_HANDLE agent;
    EFI_HANDLE controller;
    UINT32 attributes;
    UINT32 openCount;
  };
  struct Interface {
    EFI_GUID guid;
    VOID* pointer;
    UINT64 installSerial;
    std::vector<OpenRecord> opens;
  };
  struct HandleRecord {
    UINT64 serial;
    std::list<Interface> interfaces;  // a list: ProtocolsPerHandle hands out pointers to the GUIDs
  };
  struct NotifyRegistration {
    EFI_GUID guid;
    EFI_EVENT event;
    std::deque<EFI_HANDLE> pending;  // handles installed since, not yet returned
  };

  HandleRecord* Find(EFI_HANDLE handle) const;
  Interface* FindInterface(EFI_HANDLE handle, const EFI_GUID& protocol) const;
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol) const;  // in install order
  std::vector<EFI_HANDLE> AllHandlesInOrder() const;
  void NotifyInstalled(EFI_HANDLE handle, const EFI_GUID& protocol);
  NotifyRegistration* FindRegistration(VOID* key);
  // The next handle installed since the registration's last answer that still has the protocol.
  std::optional<EFI_HANDLE> NextNotified(NotifyRegistration& reg, bool consume);
  EFI_STATUS Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* searchKey,
                    std::vector<EFI_HANDLE>& found);
  void DeleteIfEmpty(EFI_HANDLE handle);
  // Stops every driver that has the interface open BY_DRIVER and drops the plain opens;
  // EFI_ACCESS_DENIED when some opener still holds it.
  EFI_STATUS ReleaseUsers(EFI_HANDLE handle, const EFI_GUID& protocol);
  EFI_STATUS UninstallOne(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* interface, bool deleteEmptyHandle);
  std::vector<EFI_HANDLE> ManagingDrivers(EFI_HANDLE controller) const;
  std::vector<EFI_HANDLE> ChildrenOf(EFI_HANDLE controller, EFI_HANDLE driver) const;

  EventManager& events_;
  MemoryManager& memory_;
  Trace& trace_;
  EFI_HANDLE firmwareAgent_ = nullptr;
  std::map<EFI_HANDLE, std::unique_ptr<HandleRecord>> handles_;
  // Deleted handles keep their memory, so a stale handle value never names a new handle.
  std::vector<std::unique_ptr<HandleRecord>> retiredHandles_;
  std::list<NotifyRegistration> registrations_;
  UINT64 nextHandleSerial_ = 1;
  UINT64 nextInstallSerial_ = 1;
};

}  // namespace host
