// A small stand-in for the firmware tables, enough for the library's own tests: pool
// memory with accounting, a protocol database with notifications, signal events and a
// variable store. One exists at a time; it installs itself as the library's gBS/gRT.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "uefi/uefi.h"

namespace fake {

class Firmware {
 public:
  Firmware();
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  EFI_BOOT_SERVICES* BootServices() { return &bs_; }
  size_t OutstandingAllocations() const { return pool_.size(); }
  // Bytes of each buffer as it was when freed, in free order.
  const std::vector<std::vector<uint8_t>>& FreedContents() const { return freedContents_; }
  void FailAllocations(bool fail) { failAllocations_ = fail; }

  EFI_HANDLE InstallProtocol(const EFI_GUID& guid, void* interface, EFI_HANDLE handle = nullptr);
  void SetVariable(const std::u16string& name, const EFI_GUID& guid, const std::vector<uint8_t>& data);

  struct Event {
    EFI_EVENT_NOTIFY notify;
    void* context;
    EFI_TPL tpl;
    EFI_GUID group;
    bool hasGroup;
    int signalCount = 0;
  };
  const Event* FindEvent(EFI_EVENT event) const;

 private:
  friend struct Services;
  struct Interface {
    EFI_GUID guid;
    void* interface;
  };
  struct Notify {
    EFI_GUID guid;
    EFI_EVENT event;
  };
  EFI_BOOT_SERVICES bs_{};
  EFI_RUNTIME_SERVICES rt_{};
  EFI_SYSTEM_TABLE st_{};
  std::map<void*, size_t> pool_;
  std::vector<std::vector<uint8_t>> freedContents_;
  bool failAllocations_ = false;
  std::map<EFI_HANDLE, std::vector<Interface>> handles_;
  std::vector<Notify> notifies_;
  std::map<EFI_EVENT, Event> events_;
  std::map<std::pair<std::u16string, std::string>, std::vector<uint8_t>> variables_;
  uintptr_t nextHandle_ = 0x1000;
};

}  // namespace fake
