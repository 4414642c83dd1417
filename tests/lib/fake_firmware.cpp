/*
 * Implements the boot and runtime services that the library tests need, in ordinary containers.
 * The constructor points the tables at static functions and hands them to the library, and those
 * functions reach the current object through one global pointer. Installing an interface runs the
 * matching notifications at once, on the caller's stack. The destructor takes the tables away from
 * the library before it clears the pointer.
 */
#include "tests/lib/fake_firmware.h"

#include <cstdlib>
#include <cstring>

#include "lib/globals.h"

namespace fake {
namespace {

// Table functions receive no object argument, so this is their way to the state. It is valid
// between the constructor and destructor of the one live object.
Firmware* gCurrent = nullptr;

// Gives the GUID an ordering for use as a map key. The explicit length keeps zero bytes inside it
// from ending the string.
std::string GuidKey(const EFI_GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof(g)); }

}  // namespace

struct Services {
  static Firmware& F() { return *gCurrent; }

  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
    if (buffer == nullptr) return EFI_INVALID_PARAMETER;
    if (F().failAllocations_) return EFI_OUT_OF_RESOURCES;
    *buffer = std::malloc(size ? size : 1);
    // The requested size is kept, even 0, although at least one byte is allocated so that the
    // pointer is unique.
    F().pool_[*buffer] = size;
    return EFI_SUCCESS;
  }
  // A pointer that is not in the map is refused without touching it, so freeing twice returns an
  // error instead of corrupting the heap. The contents are saved before the release, which lets a
  // test see whether a buffer was cleared first.
  static EFI_STATUS EFIAPI FreePool(VOID* buffer) {
    auto it = F().pool_.find(buffer);
    if (it == F().pool_.end()) return EFI_INVALID_PARAMETER;
    auto* bytes = static_cast<uint8_t*>(buffer);
    F().freedContents_.emplace_back(bytes, bytes + it->second);
    F().pool_.erase(it);
    std::free(buffer);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI CreateEvent(UINT32, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID* context, EFI_EVENT* event) {
    return CreateEventEx(0, tpl, notify, context, nullptr, event);
  }
  static EFI_STATUS EFIAPI CreateEventEx(UINT32, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const VOID* context,
                                         const EFI_GUID* group, EFI_EVENT* event) {
    if (event == nullptr) return EFI_INVALID_PARAMETER;
    *event = reinterpret_cast<EFI_EVENT>(F().nextHandle_++);
    // Events and protocol handles draw on the same counter, so their values never coincide.
    F().events_[*event] = {notify, const_cast<VOID*>(context), tpl, group ? *group : EFI_GUID{}, group != nullptr};
    return EFI_SUCCESS;
  }
  // Runs the callback immediately and ignores the priority level. The count goes up first, and the
  // iterator is not used after the callback, which may therefore close its own event.
  static EFI_STATUS EFIAPI SignalEvent(EFI_EVENT event) {
    auto it = F().events_.find(event);
    if (it == F().events_.end()) return EFI_INVALID_PARAMETER;
    ++it->second.signalCount;
    if (it->second.notify) it->second.notify(event, it->second.context);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI CloseEvent(EFI_EVENT event) {
    return F().events_.erase(event) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
  static EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE* handle, const EFI_GUID* guid, EFI_INTERFACE_TYPE,
                                                    VOID* interface) {
    if (handle == nullptr || guid == nullptr) return EFI_INVALID_PARAMETER;
    *handle = F().InstallProtocol(*guid, interface, *handle);
    return EFI_SUCCESS;
  }
  // Both GUID and interface pointer must match. A handle disappears with its last interface, so
  // later lookups treat it as unknown. Returning right after the erase matters, as the iterators
  // are no longer valid.
  static EFI_STATUS EFIAPI UninstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID* guid, VOID* interface) {
    auto it = F().handles_.find(handle);
    if (it == F().handles_.end()) return EFI_NOT_FOUND;
    auto& list = it->second;
    for (auto i = list.begin(); i != list.end(); ++i)
      if (i->guid == *guid && i->interface == interface) {
        list.erase(i);
        if (list.empty()) F().handles_.erase(it);
        return EFI_SUCCESS;
      }
    return EFI_NOT_FOUND;
  }
  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID* guid, VOID** interface) {
    auto it = F().handles_.find(handle);
    if (it != F().handles_.end())
      for (auto& i : it->second)
        if (i.guid == *guid) {
          *interface = i.interface;
          return EFI_SUCCESS;
        }
    return EFI_UNSUPPORTED;
  }
  static EFI_STATUS EFIAPI RegisterProtocolNotify(const EFI_GUID* guid, EFI_EVENT event, VOID** registration) {
    // The event itself serves as the registration value, and interfaces already installed do not
    // trigger it.
    F().notifies_.push_back({*guid, event});
    *registration = event;
    return EFI_SUCCESS;
  }
  // Handles are sorted by value and handed out in rising order, so among several matches the
  // oldest handle wins.
  static EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID* guid, VOID*, VOID** interface) {
    for (auto& [handle, list] : F().handles_)
      for (auto& i : list)
        if (i.guid == *guid) {
          *interface = i.interface;
          return EFI_SUCCESS;
        }
    return EFI_NOT_FOUND;
  }
  static EFI_STATUS EFIAPI GetVariable(const CHAR16* name, const EFI_GUID* guid, UINT32*, UINTN* size, VOID* data) {
    auto it = F().variables_.find({std::u16string(name), GuidKey(*guid)});
    if (it == F().variables_.end()) return EFI_NOT_FOUND;
    // A buffer that is too small receives the needed size and no data, so callers can ask with
    // size 0, allocate and call again.
    if (*size < it->second.size()) {
      *size = it->second.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    *size = it->second.size();
    std::memcpy(data, it->second.data(), it->second.size());
    return EFI_SUCCESS;
  }
};

Firmware::Firmware() {
  gCurrent = this;
  bs_.AllocatePool = Services::AllocatePool;
  bs_.FreePool = Services::FreePool;
  bs_.CreateEvent = Services::CreateEvent;
  bs_.CreateEventEx = Services::CreateEventEx;
  bs_.SignalEvent = Services::SignalEvent;
  bs_.CloseEvent = Services::CloseEvent;
  bs_.InstallProtocolInterface = Services::InstallProtocolInterface;
  bs_.UninstallProtocolInterface = Services::UninstallProtocolInterface;
  bs_.HandleProtocol = Services::HandleProtocol;
  bs_.RegisterProtocolNotify = Services::RegisterProtocolNotify;
  bs_.LocateProtocol = Services::LocateProtocol;
  rt_.GetVariable = Services::GetVariable;
  st_.BootServices = &bs_;
  st_.RuntimeServices = &rt_;
  // Comes last, once the tables are filled, because the library may use them from here on.
  // Services not assigned above stay null.
  VelkLibInit(reinterpret_cast<EFI_HANDLE>(nextHandle_++), &st_);
}

Firmware::~Firmware() {
  // Releases what a test left behind without adding it to the freed contents.
  for (auto& [buffer, size] : pool_) std::free(buffer);
  VelkLibInit(nullptr, nullptr);
  gCurrent = nullptr;
}

EFI_HANDLE Firmware::InstallProtocol(const EFI_GUID& guid, void* interface, EFI_HANDLE handle) {
  if (handle == nullptr) handle = reinterpret_cast<EFI_HANDLE>(nextHandle_++);
  // Stored before the notifications run, so a callback can already find the new interface.
  handles_[handle].push_back({guid, interface});
  // Works on a copy because a callback may register another notification and so move the vector.
  // Such a new entry is not signalled in this round.
  for (auto& n : std::vector<Notify>(notifies_))
    if (n.guid == guid) Services::SignalEvent(n.event);
  return handle;
}

void Firmware::SetVariable(const std::u16string& name, const EFI_GUID& guid, const std::vector<uint8_t>& data) {
  // Replaces an earlier value of the same name and GUID.
  variables_[{name, GuidKey(guid)}] = data;
}

// Returns null for an unknown or closed event. The pointer stays valid until the event is closed,
// even when others are added.
const Firmware::Event* Firmware::FindEvent(EFI_EVENT event) const {
  auto it = events_.find(event);
  return it == events_.end() ? nullptr : &it->second;
}

}  // namespace fake
