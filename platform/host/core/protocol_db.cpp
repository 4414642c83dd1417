/*
 * Keeps the handles, the interfaces installed on them and the records of who has opened each
 * interface. Installing adds an interface and signals the matching registrations; removing or
 * replacing one first goes through ReleaseUsers, which disconnects drivers and refuses while other
 * users remain. Since connecting and disconnecting run driver code that can change the database,
 * an Interface pointer is looked up again after such calls. Serial numbers give handles and
 * installs an order that does not depend on addresses.
 */
#include "platform/host/core/protocol_db.h"

#include <algorithm>
#include <cstring>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/events.h"
#include "platform/host/core/memory.h"
#include "platform/host/core/trace.h"

namespace host {
namespace {

// Opens with only these bits set do not hold an interface in place; ReleaseUsers drops them. The
// mask is 0x1 | 0x2 | 0x4 = 0x7, so a by-driver open, 0x10, stays.
constexpr UINT32 kPlainOpenAttributes =
    EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL | EFI_OPEN_PROTOCOL_GET_PROTOCOL | EFI_OPEN_PROTOCOL_TEST_PROTOCOL;

}  // namespace

ProtocolDatabase::ProtocolDatabase(EventManager& events, MemoryManager& memory, Trace& trace)
    : events_(events), memory_(memory), trace_(trace) {}

ProtocolDatabase::~ProtocolDatabase() = default;

// Compares the value with the known keys without following it, so a stale or bogus handle gives
// null.
ProtocolDatabase::HandleRecord* ProtocolDatabase::Find(EFI_HANDLE handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

// The pointer stays good only while the interface is installed. Install refuses a second interface
// with the same GUID on a handle, so there is at most one match.
ProtocolDatabase::Interface* ProtocolDatabase::FindInterface(EFI_HANDLE handle, const EFI_GUID& protocol) const {
  HandleRecord* record = Find(handle);
  if (!record) return nullptr;
  for (Interface& i : record->interfaces)
    if (i.guid == protocol) return &i;
  return nullptr;
}

bool ProtocolDatabase::HasProtocol(EFI_HANDLE handle, const EFI_GUID& protocol) const {
  return FindInterface(handle, protocol) != nullptr;
}

std::string ProtocolDatabase::HandleLabel(EFI_HANDLE handle) const {
  HandleRecord* record = Find(handle);
  return record ? "handle" + std::to_string(record->serial) : "handle?";
}

// Oldest install first. The pairs are sorted by installSerial; Reinstall keeps the serial and so
// the place.
std::vector<EFI_HANDLE> ProtocolDatabase::HandlesWith(const EFI_GUID& protocol) const {
  std::vector<std::pair<UINT64, EFI_HANDLE>> found;
  for (auto& [handle, record] : handles_)
    for (const Interface& i : record->interfaces)
      if (i.guid == protocol) found.emplace_back(i.installSerial, handle);
  std::sort(found.begin(), found.end());
  std::vector<EFI_HANDLE> result;
  for (auto& [serial, handle] : found) result.push_back(handle);
  return result;
}

std::vector<EFI_HANDLE> ProtocolDatabase::AllHandlesInOrder() const {
  std::vector<std::pair<UINT64, EFI_HANDLE>> found;
  for (auto& [handle, record] : handles_) found.emplace_back(record->serial, handle);
  std::sort(found.begin(), found.end());
  std::vector<EFI_HANDLE> result;
  for (auto& [serial, handle] : found) result.push_back(handle);
  return result;
}

// Adds the handle to each matching registration once, but signals the event even if the handle was
// already pending. Events are collected first so that no iterator into registrations_ is in use
// when Signal runs.
void ProtocolDatabase::NotifyInstalled(EFI_HANDLE handle, const EFI_GUID& protocol) {
  std::vector<EFI_EVENT> toSignal;
  for (NotifyRegistration& reg : registrations_) {
    if (!(reg.guid == protocol)) continue;
    if (std::find(reg.pending.begin(), reg.pending.end(), handle) == reg.pending.end()) reg.pending.push_back(handle);
    toSignal.push_back(reg.event);
  }
  for (EFI_EVENT event : toSignal) events_.Signal(event);  // a closed event just reports invalid
}

void ProtocolDatabase::DeleteIfEmpty(EFI_HANDLE handle) {
  HandleRecord* record = Find(handle);
  if (!record || !record->interfaces.empty()) return;
  for (NotifyRegistration& reg : registrations_)
    reg.pending.erase(std::remove(reg.pending.begin(), reg.pending.end(), handle), reg.pending.end());
  auto it = handles_.find(handle);
  // The record is kept rather than freed, so its address cannot be given to a new handle and an
  // old handle value never comes to mean another one.
  retiredHandles_.push_back(std::move(it->second));
  handles_.erase(it);
}

// A null *handle asks for a new handle, whose value is the address of its own record. The
// interface may be null; it is stored as given.
EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE* handle, const EFI_GUID* protocol, VOID* interface) {
  if (!handle || !protocol) return EFI_INVALID_PARAMETER;
  HandleRecord* record;
  if (*handle) {
    record = Find(*handle);
    if (!record || FindInterface(*handle, *protocol)) return EFI_INVALID_PARAMETER;
  } else {
    auto fresh = std::make_unique<HandleRecord>();
    fresh->serial = nextHandleSerial_++;
    record = fresh.get();
    handles_.emplace(record, std::move(fresh));
    *handle = record;
  }
  record->interfaces.push_back(Interface{*protocol, interface, nextInstallSerial_++, {}});
  trace_.Line("install", trace_.GuidName(*protocol) + " on " + HandleLabel(*handle));
  NotifyInstalled(*handle, *protocol);
  return EFI_SUCCESS;
}

// Each by-driver agent is disconnected once, even with several opens, and the list is copied out
// first because stopping a driver changes opens. Whether they let go is judged by the opens left,
// not by the status returned: a child-controller, exclusive or surviving driver open gives
// EFI_ACCESS_DENIED.
EFI_STATUS ProtocolDatabase::ReleaseUsers(EFI_HANDLE handle, const EFI_GUID& protocol) {
  Interface* i = FindInterface(handle, protocol);
  if (!i) return EFI_NOT_FOUND;
  std::vector<EFI_HANDLE> drivers;
  for (const OpenRecord& open : i->opens)
    if ((open.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) &&
        std::find(drivers.begin(), drivers.end(), open.agent) == drivers.end())
      drivers.push_back(open.agent);
  for (EFI_HANDLE driver : drivers) DisconnectController(handle, driver, nullptr);

  i = FindInterface(handle, protocol);
  if (!i) return EFI_NOT_FOUND;
  std::erase_if(i->opens, [](const OpenRecord& open) { return (open.attributes & ~kPlainOpenAttributes) == 0; });
  if (!i->opens.empty()) {
    ConnectController(handle, nullptr, nullptr, TRUE);  // put back what was stopped
    return EFI_ACCESS_DENIED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::UninstallOne(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* interface,
                                          bool deleteEmptyHandle) {
  if (!protocol || !Find(handle)) return EFI_INVALID_PARAMETER;
  Interface* i = FindInterface(handle, *protocol);
  if (!i || i->pointer != interface) return EFI_NOT_FOUND;
  EFI_STATUS status = ReleaseUsers(handle, *protocol);
  if (EFI_ERROR(status)) return status;
  // Not null: ReleaseUsers has just found the interface on this handle.
  HandleRecord* record = Find(handle);
  record->interfaces.remove_if([&](const Interface& x) { return x.guid == *protocol; });
  // Otherwise a registration would go on listing a handle that no longer carries the protocol.
  for (NotifyRegistration& reg : registrations_)
    if (reg.guid == *protocol)
      reg.pending.erase(std::remove(reg.pending.begin(), reg.pending.end(), handle), reg.pending.end());
  trace_.Line("uninstall", trace_.GuidName(*protocol) + " from " + HandleLabel(handle));
  if (deleteEmptyHandle) DeleteIfEmpty(handle);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* interface) {
  return UninstallOne(handle, protocol, interface, true);
}

EFI_STATUS ProtocolDatabase::Reinstall(EFI_HANDLE handle, const EFI_GUID* protocol, VOID* oldInterface,
                                       VOID* newInterface) {
  if (!protocol || !Find(handle)) return EFI_INVALID_PARAMETER;
  Interface* i = FindInterface(handle, *protocol);
  if (!i || i->pointer != oldInterface) return EFI_NOT_FOUND;
  EFI_STATUS status = ReleaseUsers(handle, *protocol);
  if (EFI_ERROR(status)) return status;
  i = FindInterface(handle, *protocol);
  if (!i) return EFI_NOT_FOUND;
  // Swapped between stopping and reconnecting, so no driver has the interface open by driver while
  // its pointer changes.
  i->pointer = newInterface;
  trace_.Line("reinstall", trace_.GuidName(*protocol) + " on " + HandleLabel(handle));
  NotifyInstalled(handle, *protocol);
  ConnectController(handle, nullptr, nullptr, TRUE);  // drivers stopped above start on the new interface
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::InstallMultiple(EFI_HANDLE* handle,
                                             const std::vector<std::pair<const EFI_GUID*, VOID*>>& pairs) {
  if (!handle) return EFI_INVALID_PARAMETER;
  for (auto& [guid, interface] : pairs) {
    if (!(*guid == EFI_DEVICE_PATH_PROTOCOL_GUID) || !interface) continue;
    auto* remaining = static_cast<EFI_DEVICE_PATH_PROTOCOL*>(interface);
    EFI_HANDLE existing = nullptr;
    // A remaining path at its end node means the whole path matched. If a handle carries
    // PciRoot/Pci, installing PciRoot/Pci again is refused, while PciRoot/Pci/X leaves X over and
    // passes.
    if (LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &existing) == EFI_SUCCESS &&
        remaining->Type == kEndDevicePathType && remaining->SubType == kEndEntireDevicePathSubtype)
      return EFI_ALREADY_STARTED;  // that device already has a handle
  }
  const EFI_HANDLE original = *handle;
  // At TPL_NOTIFY, notifications at that level or below wait until Restore, so they see all the
  // interfaces or, after a failure, none.
  const EFI_TPL oldTpl = events_.Raise(TPL_NOTIFY);
  EFI_STATUS status = EFI_SUCCESS;
  size_t installed = 0;
  for (; installed < pairs.size(); ++installed) {
    status = Install(handle, pairs[installed].first, pairs[installed].second);
    if (EFI_ERROR(status)) break;
  }
  if (EFI_ERROR(status)) {
    // Undone newest first: if the third of three fails, installed is 2 and k runs 1, 0. The last
    // removal deletes a handle made here.
    for (size_t k = installed; k-- > 0;) UninstallOne(*handle, pairs[k].first, pairs[k].second, true);
    *handle = original;
  }
  events_.Restore(oldTpl);
  return status;
}

EFI_STATUS ProtocolDatabase::UninstallMultiple(EFI_HANDLE handle,
                                               const std::vector<std::pair<const EFI_GUID*, VOID*>>& pairs) {
  const EFI_TPL oldTpl = events_.Raise(TPL_NOTIFY);
  EFI_STATUS status = EFI_SUCCESS;
  size_t removed = 0;
  for (; removed < pairs.size(); ++removed) {
    // The empty handle is kept until all are gone, so the rollback can install on the same handle.
    status = UninstallOne(handle, pairs[removed].first, pairs[removed].second, false);
    if (EFI_ERROR(status)) break;
  }
  if (EFI_ERROR(status)) {
    // A failure on the third pair puts back pairs 0 and 1 with new install serials, so they now
    // come last in HandlesWith. Whatever the cause, the caller sees EFI_INVALID_PARAMETER.
    for (size_t k = 0; k < removed; ++k) Install(&handle, pairs[k].first, pairs[k].second);
    status = EFI_INVALID_PARAMETER;
  } else {
    DeleteIfEmpty(handle);
  }
  events_.Restore(oldTpl);
  return status;
}

EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface) {
  // With the agent fixed and no controller, repeated calls for one interface share an open record
  // and raise its openCount.
  return OpenProtocol(handle, protocol, interface, firmwareAgent_, nullptr, EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
}

EFI_STATUS ProtocolDatabase::OpenProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, VOID** interface,
                                          EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes) {
  if (!protocol || (attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL && !interface)) return EFI_INVALID_PARAMETER;
  if (!Find(handle)) return EFI_INVALID_PARAMETER;
  // attributes is matched as a whole value, so combinations other than by-driver with exclusive
  // are refused.
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (handle == controller) return EFI_INVALID_PARAMETER;
      [[fallthrough]];
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (!Find(agent) || !Find(controller)) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  Interface* i = FindInterface(handle, *protocol);
  if (!i) {
    if (interface) *interface = nullptr;
    return EFI_UNSUPPORTED;
  }
  if (attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) return EFI_SUCCESS;
  *interface = nullptr;

  // An exact match can end the call here: a repeated by-driver open gives EFI_ALREADY_STARTED
  // together with the pointer, and a repeated non-exclusive open adds to openCount. A repeat of a
  // purely exclusive open is not counted and is refused below.
  bool byDriver = false, exclusive = false;
  for (OpenRecord& open : i->opens) {
    bool exact = open.agent == agent && open.controller == controller && open.attributes == attributes;
    if (open.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) {
      byDriver = true;
      if (exact) {
        *interface = i->pointer;
        return EFI_ALREADY_STARTED;
      }
    }
    if (open.attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) {
      exclusive = true;
    } else if (exact) {
      ++open.openCount;
      *interface = i->pointer;
      return EFI_SUCCESS;
    }
  }
  // Plain and child-controller opens pass even beside a driver or an exclusive opener.
  if (attributes == EFI_OPEN_PROTOCOL_BY_DRIVER && (byDriver || exclusive)) return EFI_ACCESS_DENIED;
  if (attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) {
    if (exclusive) return EFI_ACCESS_DENIED;
    // An exclusive opener takes the interface away from the drivers using it.
    for (;;) {
      // Each round picks one driver and must be rid of it or fail. The lookup is repeated because
      // disconnecting can remove the interface.
      i = FindInterface(handle, *protocol);
      if (!i) return EFI_UNSUPPORTED;
      auto user = std::find_if(i->opens.begin(), i->opens.end(),
                               [](const OpenRecord& o) { return o.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER; });
      if (user == i->opens.end()) break;
      const EFI_HANDLE driver = user->agent;
      if (EFI_ERROR(DisconnectController(handle, driver, nullptr))) return EFI_ACCESS_DENIED;
      i = FindInterface(handle, *protocol);
      if (i && std::any_of(i->opens.begin(), i->opens.end(), [&](const OpenRecord& o) {
            return o.agent == driver && (o.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER);
          }))
        return EFI_ACCESS_DENIED;  // that driver would not let go
    }
  }
  i->opens.push_back(OpenRecord{agent, controller, attributes, 1});
  *interface = i->pointer;
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::CloseProtocol(EFI_HANDLE handle, const EFI_GUID* protocol, EFI_HANDLE agent,
                                           EFI_HANDLE controller) {
  if (!protocol || !Find(handle) || !Find(agent) || (controller && !Find(controller))) return EFI_INVALID_PARAMETER;
  Interface* i = FindInterface(handle, *protocol);
  if (!i) return EFI_NOT_FOUND;
  // Ends all opens of this agent and controller, whatever their attributes or openCount: three
  // HandleProtocol calls on one interface are undone by a single close.
  size_t removed = std::erase_if(
      i->opens, [&](const OpenRecord& open) { return open.agent == agent && open.controller == controller; });
  return removed ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// Used when an image is unloaded. Only the records go; no driver is stopped.
void ProtocolDatabase::CloseOpensBy(EFI_HANDLE agent) {
  for (auto& [handle, record] : handles_)
    for (Interface& i : record->interfaces)
      std::erase_if(i.opens, [&](const OpenRecord& open) { return open.agent == agent; });
}

EFI_STATUS ProtocolDatabase::OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID* protocol,
                                                     EFI_OPEN_PROTOCOL_INFORMATION_ENTRY** entries, UINTN* count) {
  if (!protocol || !entries || !count || !Find(handle)) return EFI_INVALID_PARAMETER;
  Interface* i = FindInterface(handle, *protocol);
  if (!i) return EFI_NOT_FOUND;
  const size_t n = i->opens.size();
  VOID* buffer = nullptr;
  // At least one entry is allocated, so an interface without opens yields a real buffer with count
  // 0. The caller owns the buffer and frees it with FreePool.
  if (EFI_ERROR(memory_.AllocatePool(EfiBootServicesData,
                                     std::max<size_t>(n, 1) * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY), &buffer)))
    return EFI_OUT_OF_RESOURCES;
  auto* out = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY*>(buffer);
  for (size_t k = 0; k < n; ++k)
    out[k] = {i->opens[k].agent, i->opens[k].controller, i->opens[k].attributes, i->opens[k].openCount};
  *entries = out;
  *count = n;
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID*** protocols, UINTN* count) {
  if (!protocols || !count) return EFI_INVALID_PARAMETER;
  HandleRecord* record = Find(handle);
  if (!record || record->interfaces.empty()) return EFI_INVALID_PARAMETER;
  VOID* buffer = nullptr;
  if (EFI_ERROR(memory_.AllocatePool(EfiBootServicesData, record->interfaces.size() * sizeof(EFI_GUID*), &buffer)))
    return EFI_OUT_OF_RESOURCES;
  auto* out = static_cast<EFI_GUID**>(buffer);
  size_t n = 0;
  // The array belongs to the caller, but its entries point at GUIDs inside the database and hold
  // only while those interfaces stay installed.
  for (Interface& i : record->interfaces) out[n++] = &i.guid;
  *protocols = out;
  *count = n;
  return EFI_SUCCESS;
}

}  // namespace host
