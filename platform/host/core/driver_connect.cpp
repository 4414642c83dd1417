// ConnectController / DisconnectController: binding drivers to controllers through
// EFI_DRIVER_BINDING_PROTOCOL and the BY_DRIVER / BY_CHILD_CONTROLLER open records.
#include <algorithm>

#include "platform/host/core/protocol_db.h"
#include "platform/host/core/trace.h"
#include "uefi/protocol/driver_binding.h"

namespace host {

// Gathers the agents with a BY_DRIVER open on any of the controller's interfaces. An agent that
// opened several protocols is listed once, so DisconnectController handles it once.
std::vector<EFI_HANDLE> ProtocolDatabase::ManagingDrivers(EFI_HANDLE controller) const {
  std::vector<EFI_HANDLE> drivers;
  HandleRecord* record = Find(controller);
  if (!record) return drivers;
  for (const Interface& i : record->interfaces)
    for (const OpenRecord& open : i.opens)
      if ((open.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) &&
          std::find(drivers.begin(), drivers.end(), open.agent) == drivers.end())
        drivers.push_back(open.agent);
  return drivers;
}

// A null `driver` matches every agent. The result is a copy, so callers can run Start or Stop,
// which may change the open records, while they loop over it.
std::vector<EFI_HANDLE> ProtocolDatabase::ChildrenOf(EFI_HANDLE controller, EFI_HANDLE driver) const {
  std::vector<EFI_HANDLE> children;
  HandleRecord* record = Find(controller);
  if (!record) return children;
  for (const Interface& i : record->interfaces)
    for (const OpenRecord& open : i.opens)
      if ((open.attributes & EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) && (!driver || open.agent == driver) &&
          std::find(children.begin(), children.end(), open.controller) == children.end())
        children.push_back(open.controller);
  return children;
}

EFI_STATUS ProtocolDatabase::ConnectController(EFI_HANDLE controller, EFI_HANDLE* driverImages,
                                               EFI_DEVICE_PATH_PROTOCOL* remaining, BOOLEAN recursive) {
  if (!Find(controller)) return EFI_INVALID_PARAMETER;
  trace_.Line("connect", HandleLabel(controller));
  std::vector<EFI_DRIVER_BINDING_PROTOCOL*> tried;
  bool anyStarted = false;
  for (bool startedThisRound = true; startedThisRound;) {
    startedThisRound = false;
    // Drivers the caller names come first, then every binding by descending version;
    // a sweep starts over after a Start, since one driver may enable another.
    std::vector<EFI_DRIVER_BINDING_PROTOCOL*> candidates;
    // The caller's list ends at a null handle, and a handle without a driver binding is passed
    // over.
    for (EFI_HANDLE* h = driverImages; h && *h; ++h)
      if (Interface* i = FindInterface(*h, EFI_DRIVER_BINDING_PROTOCOL_GUID))
        candidates.push_back(static_cast<EFI_DRIVER_BINDING_PROTOCOL*>(i->pointer));
    std::vector<EFI_DRIVER_BINDING_PROTOCOL*> byVersion;
    for (EFI_HANDLE h : HandlesWith(EFI_DRIVER_BINDING_PROTOCOL_GUID))
      byVersion.push_back(static_cast<EFI_DRIVER_BINDING_PROTOCOL*>(FindInterface(h, EFI_DRIVER_BINDING_PROTOCOL_GUID)->pointer));
    // Being stable, the sort leaves equal versions in the order HandlesWith gave them: versions
    // 16, 32, 16 become 32 and then the two 16s as they stood.
    std::stable_sort(byVersion.begin(), byVersion.end(),
                     [](auto* a, auto* b) { return a->Version > b->Version; });
    // Named drivers turn up a second time here; `tried` keeps the repeat from being asked again.
    candidates.insert(candidates.end(), byVersion.begin(), byVersion.end());

    for (EFI_DRIVER_BINDING_PROTOCOL* binding : candidates) {
      if (!binding || std::find(tried.begin(), tried.end(), binding) != tried.end()) continue;
      tried.push_back(binding);
      if (binding->Supported(binding, controller, remaining) != EFI_SUCCESS) continue;
      if (!EFI_ERROR(binding->Start(binding, controller, remaining))) {
        anyStarted = startedThisRound = true;
        // Start may have added or removed bindings, so the candidate list is dropped and built
        // anew.
        break;
      }
    }
    if (!Find(controller)) return EFI_SUCCESS;  // a driver consumed the controller handle
  }
  // Each child is looked up again because connecting an earlier one may have removed its handle.
  if (recursive)
    for (EFI_HANDLE child : ChildrenOf(controller, nullptr))
      if (Find(child)) ConnectController(child, nullptr, nullptr, TRUE);
  // Only Starts on this controller count; the results for its children are not reported.
  return anyStarted ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS ProtocolDatabase::DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  if (!Find(controller) || (driver && !Find(driver)) || (child && !Find(child))) return EFI_INVALID_PARAMETER;
  trace_.Line("disconnect", HandleLabel(controller));
  std::vector<EFI_HANDLE> drivers = ManagingDrivers(controller);
  if (driver) {
    // A named driver that does not manage the controller leaves nothing to undo, which counts as
    // success.
    if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) return EFI_SUCCESS;
    drivers = {driver};
  }
  bool failed = false;
  for (EFI_HANDLE d : drivers) {
    Interface* i = FindInterface(d, EFI_DRIVER_BINDING_PROTOCOL_GUID);
    // Stopping an earlier driver may have taken this binding away, so it is looked up only now and
    // may be missing.
    if (!i || !i->pointer) continue;
    auto* binding = static_cast<EFI_DRIVER_BINDING_PROTOCOL*>(i->pointer);
    std::vector<EFI_HANDLE> children = ChildrenOf(controller, d);
    if (child) {
      // With a named child, a driver that has no such child is left alone altogether.
      if (std::find(children.begin(), children.end(), child) == children.end()) continue;
      children = {child};
    }
    EFI_STATUS status = EFI_SUCCESS;
    // Children go first. If the driver has children A and B and only A is named, this call stops
    // A; B remains, so the second Stop is skipped and the driver keeps the controller.
    if (!children.empty()) status = binding->Stop(binding, controller, children.size(), children.data());
    // The driver lets go of the controller itself once it has no children left.
    if (!EFI_ERROR(status) && Find(controller) && ChildrenOf(controller, d).empty())
      status = binding->Stop(binding, controller, 0, nullptr);
    // A failure is remembered, and the remaining drivers still get their turn.
    if (EFI_ERROR(status)) failed = true;
  }
  return failed ? EFI_DEVICE_ERROR : EFI_SUCCESS;
}

}  // namespace host
