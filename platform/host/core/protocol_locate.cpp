// The locate services and protocol-install notifications of the protocol database.
#include <algorithm>
#include <cstring>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/events.h"
#include "platform/host/core/memory.h"
#include "platform/host/core/protocol_db.h"
#include "platform/host/core/trace.h"

namespace host {

// The key handed back is the address of the new list node. This relies on std::list: its nodes
// stay put as others come and go, whereas a vector could move them and break keys that callers
// already hold. The pending queue starts empty, so this call queues no handles that already carry
// the protocol.
EFI_STATUS ProtocolDatabase::RegisterNotify(const EFI_GUID* protocol, EFI_EVENT event, VOID** registration) {
  if (!protocol || !registration || !events_.IsValid(event)) return EFI_INVALID_PARAMETER;
  registrations_.push_back(NotifyRegistration{*protocol, event, {}});
  *registration = &registrations_.back();
  return EFI_SUCCESS;
}

void ProtocolDatabase::DropNotifiesOf(EFI_EVENT event) {
  registrations_.remove_if([&](const NotifyRegistration& reg) { return reg.event == event; });
}

// Compares the caller's key with node addresses and never dereferences it, so an arbitrary or null
// value just yields nullptr.
ProtocolDatabase::NotifyRegistration* ProtocolDatabase::FindRegistration(VOID* key) {
  for (NotifyRegistration& reg : registrations_)
    if (&reg == key) return &reg;
  return nullptr;
}

// Handles at the front that have since lost the protocol are discarded even when consume is false;
// only a live handle survives a peek. With pending {A, B} and the protocol gone from A, a peek
// drops A and returns B, and a following consume returns B again and removes it.
std::optional<EFI_HANDLE> ProtocolDatabase::NextNotified(NotifyRegistration& reg, bool consume) {
  while (!reg.pending.empty()) {
    EFI_HANDLE handle = reg.pending.front();
    if (FindInterface(handle, reg.guid)) {
      if (consume) reg.pending.pop_front();
      return handle;
    }
    reg.pending.pop_front();
  }
  return std::nullopt;
}

EFI_STATUS ProtocolDatabase::Search(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* searchKey,
                                    std::vector<EFI_HANDLE>& found) {
  switch (type) {
    case AllHandles:
      found = AllHandlesInOrder();
      break;
    case ByProtocol:
      if (!protocol) return EFI_INVALID_PARAMETER;
      found = HandlesWith(*protocol);
      break;
    case ByRegisterNotify: {
      NotifyRegistration* reg = FindRegistration(searchKey);
      if (!reg) return EFI_INVALID_PARAMETER;
      // A notify search yields at most one handle and only peeks, because the caller may still
      // fail to deliver it. The callers consume it once the result is copied out.
      if (auto next = NextNotified(*reg, false)) found = {*next};
      break;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
  return found.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol, VOID* searchKey,
                                          UINTN* bufferSize, EFI_HANDLE* buffer) {
  // A null buffer is accepted with a size of zero, which lets a caller ask for the needed size
  // first.
  if (!bufferSize || (*bufferSize && !buffer)) return EFI_INVALID_PARAMETER;
  std::vector<EFI_HANDLE> found;
  EFI_STATUS status = Search(type, protocol, searchKey, found);
  if (status == EFI_NOT_FOUND) *bufferSize = 0;
  if (EFI_ERROR(status)) return status;
  const UINTN needed = found.size() * sizeof(EFI_HANDLE);
  // Sizes are in bytes: with 8-byte handles, three matches need 24, so a size of 16 is raised to
  // 24 and nothing is copied.
  if (*bufferSize < needed) {
    *bufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, found.data(), needed);
  *bufferSize = needed;
  // Consuming after the copy means a call that ended in EFI_BUFFER_TOO_SMALL can be retried and
  // gets the same handle. The lookup cannot be null here, since Search already found this key.
  if (type == ByRegisterNotify) NextNotified(*FindRegistration(searchKey), true);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID* protocol,
                                                VOID* searchKey, UINTN* count, EFI_HANDLE** buffer) {
  if (!count || !buffer) return EFI_INVALID_PARAMETER;
  *count = 0;
  *buffer = nullptr;
  std::vector<EFI_HANDLE> found;
  EFI_STATUS status = Search(type, protocol, searchKey, found);
  if (type == ByProtocol && protocol)
    trace_.Line("locate-handles", trace_.GuidName(*protocol) + " " + std::to_string(found.size()));
  if (EFI_ERROR(status)) return status;
  VOID* out = nullptr;
  // When the allocation fails the notified handle stays queued, and the caller sees the zero count
  // and null buffer set above.
  if (EFI_ERROR(memory_.AllocatePool(EfiBootServicesData, found.size() * sizeof(EFI_HANDLE), &out)))
    return EFI_OUT_OF_RESOURCES;
  std::memcpy(out, found.data(), found.size() * sizeof(EFI_HANDLE));
  if (type == ByRegisterNotify) NextNotified(*FindRegistration(searchKey), true);
  *buffer = static_cast<EFI_HANDLE*>(out);
  *count = found.size();
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateDevicePath(const EFI_GUID* protocol, EFI_DEVICE_PATH_PROTOCOL** devicePath,
                                              EFI_HANDLE* device) {
  if (!protocol || !devicePath || !*devicePath || !device) return EFI_INVALID_PARAMETER;
  const size_t sourceSize = DevicePathSize(*devicePath);
  if (!sourceSize) return EFI_INVALID_PARAMETER;
  // Lengths leave out the end node, which would otherwise stop a shorter path from matching as a
  // prefix. For nodes of 12 and 6 bytes plus a 4-byte end node, the size is 22 and the length 18;
  // a handle whose path has just the 12-byte node matches, and *devicePath moves on 12 bytes to
  // the second node.
  const size_t sourceLength = sourceSize - sizeof(EFI_DEVICE_PATH_PROTOCOL);
  EFI_HANDLE best = nullptr;
  size_t bestLength = 0;
  for (EFI_HANDLE handle : HandlesWith(*protocol)) {
    Interface* path = FindInterface(handle, EFI_DEVICE_PATH_PROTOCOL_GUID);
    if (!path || !path->pointer) continue;
    const size_t size = DevicePathSize(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(path->pointer));
    if (!size) continue;
    const size_t length = size - sizeof(EFI_DEVICE_PATH_PROTOCOL);
    if (length > sourceLength || std::memcmp(path->pointer, *devicePath, length) != 0) continue;
    // Testing best separately lets a path holding nothing but an end node, length 0, match as a
    // last resort. The strict comparison keeps the earlier handle on a tie.
    if (!best || length > bestLength) {
      best = handle;
      bestLength = length;
    }
  }
  if (!best) return EFI_NOT_FOUND;
  *device = best;
  *devicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(reinterpret_cast<UINT8*>(*devicePath) + bestLength);
  return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::LocateProtocol(const EFI_GUID* protocol, VOID* registration, VOID** interface) {
  if (!protocol || !interface) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  std::optional<EFI_HANDLE> handle;
  const EFI_GUID* wanted = protocol;
  if (registration) {
    NotifyRegistration* reg = FindRegistration(registration);
    if (!reg) return EFI_INVALID_PARAMETER;
    // With a registration, its own GUID decides the search and the protocol argument merely has to
    // be non-null. Each successful call consumes one handle, so repeated calls step through the
    // new installs.
    wanted = &reg->guid;
    handle = NextNotified(*reg, true);
  } else {
    auto handles = HandlesWith(*protocol);
    if (!handles.empty()) handle = handles.front();
  }
  trace_.Line("locate", trace_.GuidName(*wanted) + (handle ? " found on " + HandleLabel(*handle) : " not-found"));
  // Both branches above yield a handle that carries the wanted protocol, which is why the
  // interface lookup below is used without a null check.
  if (!handle) return EFI_NOT_FOUND;
  *interface = FindInterface(*handle, *wanted)->pointer;
  return EFI_SUCCESS;
}

}  // namespace host
