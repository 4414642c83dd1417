// The management-mode model of the host platform: EFI_MM_COMMUNICATION_PROTOCOL, the PI SMM
// communication region table (a configuration table whose descriptors cover real host
// memory) and a registry of message handlers keyed by header GUID.
//
// Communicate accepts a buffer only when the whole message lies in one range of the table,
// finds the handler of its HeaderGuid and lets it work on the Data bytes in place; handlers
// that follow pointers inside a message check them with SmmModel::InRegion.
#pragma once
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/protocol/mm_communication.h"

namespace host {

struct SmmOptions {
  // Descriptors of the region table. The first range is never lent out by the drivers.
  UINT32 regionCount = 4;
  UINT64 pagesPerRegion = 1;
  // Optional: UEFI memory types of the ranges (default: every range conventional memory).
  std::vector<UINT32> regionTypes;
  bool installRegionTable = true;      // false: Communicate exists but no table
  bool installCommunication = true;    // false: the table exists but no protocol
};

// A handler answers in place: it reads and rewrites `data` (MessageLength bytes) and returns
// the status Communicate gives back.
using SmmHandler = std::function<EFI_STATUS(std::span<UINT8> data)>;

// One message as the handler saw it, for tests.
struct SmmMessageRecord {
  EFI_GUID headerGuid;
  std::vector<UINT8> request;  // Data as sent
  std::vector<UINT8> answer;   // Data after the handler
  EFI_STATUS status;
};

class SmmModel {
 public:
  explicit SmmModel(const SmmOptions& options);
  ~SmmModel();
  SmmModel(const SmmModel&) = delete;
  SmmModel& operator=(const SmmModel&) = delete;

  void RegisterHandler(const EFI_GUID& headerGuid, SmmHandler handler);  // replaces an earlier one
  void UnregisterHandler(const EFI_GUID& headerGuid);

  // The entry point behind the protocol.
  EFI_STATUS Communicate(VOID* commBuffer, UINTN* commSize);

  // True when [address, address + size) lies inside one range of the region table.
  bool InRegion(const void* address, size_t size) const;

  PI_SMM_COMMUNICATION_REGION_TABLE* RegionTable();
  EFI_MEMORY_DESCRIPTOR* Descriptor(UINT32 index);
  UINT32 RegionCount() const;

  const std::vector<SmmMessageRecord>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

 private:
  struct Handler {
    EFI_GUID guid;
    SmmHandler handler;
  };
  std::vector<UINT8> table_;              // header + descriptors
  std::vector<std::vector<UINT8>> ranges_;  // the memory the descriptors cover (page aligned inside)
  std::vector<Handler> handlers_;
  std::vector<SmmMessageRecord> messages_;
};

// Installs the region table and the communication protocol; replaces an earlier model, with
// its handlers (install the model first, then register handlers).
SmmModel& InstallSmm(Platform& platform, const SmmOptions& options = {});
// The model installed last; aborts when none is.
SmmModel& CurrentSmm();
// Registers a handler with the platform's model (installing a default model first when this
// platform has none yet).
void RegisterSmmHandler(Platform& platform, const EFI_GUID& headerGuid, SmmHandler handler);

}  // namespace host
