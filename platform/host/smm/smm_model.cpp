/*
 * Imitates management-mode communication inside the host process: page-aligned buffers listed in a
 * region table, and a protocol that passes a message to the handler registered for its header
 * GUID. InstallSmm builds the one global model and publishes its table and protocol as the options
 * ask; RegisterSmmHandler does so on demand. A message reaches a handler only if it lies wholly
 * within one listed region, and its bytes are recorded before and after the handler runs.
 * Installing again discards the earlier model with its regions, handlers and messages.
 */
#include "platform/host/smm/smm_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "uefi/protocol/mm_communication.h"

namespace host {
namespace {

std::unique_ptr<SmmModel> gModel;

// Looks the model up at each call rather than holding a pointer, so the static protocol below
// stays usable when InstallSmm replaces the model.
EFI_STATUS EFIAPI Communicate(const EFI_MM_COMMUNICATION_PROTOCOL*, VOID* commBuffer, UINTN* commSize) {
  return CurrentSmm().Communicate(commBuffer, commSize);
}

EFI_MM_COMMUNICATION_PROTOCOL gProtocol = {Communicate};
EFI_HANDLE gProtocolHandle = nullptr;

bool SameGuid(const EFI_GUID& a, const EFI_GUID& b) { return std::memcmp(&a, &b, sizeof(EFI_GUID)) == 0; }

// True when the model was installed on this platform (and not on an earlier one that lived
// at the same address): its table or its protocol is there.
bool InstalledOn(Platform& platform) {
  if (!gModel) return false;
  EFI_SYSTEM_TABLE* st = platform.SystemTable();
  for (UINTN i = 0; i < st->NumberOfTableEntries; ++i) {
    const EFI_CONFIGURATION_TABLE& entry = st->ConfigurationTable[i];
    // The GUID alone would also match a table someone else installed; the pointer ties the entry
    // to this model's own memory.
    if (SameGuid(entry.VendorGuid, PI_SMM_COMMUNICATION_REGION_TABLE_GUID) &&
        entry.VendorTable == gModel->RegionTable())
      return true;
  }
  // Covers a model installed without its region table, which only its protocol can reveal.
  VOID* interface = nullptr;
  const EFI_STATUS status =
      platform.BootServices()->LocateProtocol(&EFI_MM_COMMUNICATION_PROTOCOL_GUID, nullptr, &interface);
  return !EFI_ERROR(status) && interface == &gProtocol;
}

// Published as DescriptorSize, by which readers of the table step from entry to entry.
// Descriptor() must use the same stride.
constexpr UINTN kDescriptorStride = sizeof(EFI_MEMORY_DESCRIPTOR);

[[noreturn]] void Fail(const char* what, EFI_STATUS status) {
  std::fprintf(stderr, "velk: %s (status 0x%llx)\n", what, static_cast<unsigned long long>(status));
  std::abort();
}

}  // namespace

SmmModel::SmmModel(const SmmOptions& options) {
  // Header and descriptors share one byte buffer, sized once: its address is published in the
  // configuration table, so it must not be reallocated later.
  table_.assign(sizeof(PI_SMM_COMMUNICATION_REGION_TABLE) + options.regionCount * kDescriptorStride, 0);
  auto* table = RegionTable();
  table->Version = PI_SMM_COMMUNICATION_REGION_TABLE_VERSION;
  table->NumberOfEntries = options.regionCount;
  table->DescriptorSize = kDescriptorStride;
  // The descriptors keep raw addresses into these buffers, so neither they nor this vector may be
  // resized after construction.
  ranges_.resize(options.regionCount);
  for (UINT32 i = 0; i < options.regionCount; ++i) {
    // One page of slack so that the range can start on a page boundary.
    ranges_[i].assign((options.pagesPerRegion + 1) * EFI_PAGE_SIZE, 0);
    const auto base = reinterpret_cast<uintptr_t>(ranges_[i].data());
    // Rounds up to the next page boundary. With 4096-byte pages, base 0x1234010 plus 0xFFF is
    // 0x123500F, and masking gives 0x1235000. At most 4095 bytes are skipped, which the slack page
    // covers.
    const uintptr_t aligned = (base + EFI_PAGE_SIZE - 1) & ~static_cast<uintptr_t>(EFI_PAGE_SIZE - 1);
    EFI_MEMORY_DESCRIPTOR* entry = Descriptor(i);
    // Regions beyond the end of regionTypes become conventional memory, so a short or empty list
    // is valid.
    entry->Type = i < options.regionTypes.size() ? options.regionTypes[i] : EfiConventionalMemory;
    entry->PhysicalStart = aligned;
    entry->VirtualStart = 0;
    entry->NumberOfPages = options.pagesPerRegion;
    entry->Attribute = 0;
  }
}

SmmModel::~SmmModel() = default;

PI_SMM_COMMUNICATION_REGION_TABLE* SmmModel::RegionTable() {
  return reinterpret_cast<PI_SMM_COMMUNICATION_REGION_TABLE*>(table_.data());
}

EFI_MEMORY_DESCRIPTOR* SmmModel::Descriptor(UINT32 index) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(table_.data() + sizeof(PI_SMM_COMMUNICATION_REGION_TABLE) +
                                                  index * kDescriptorStride);
}

UINT32 SmmModel::RegionCount() const { return static_cast<UINT32>(ranges_.size()); }

void SmmModel::RegisterHandler(const EFI_GUID& headerGuid, SmmHandler handler) {
  // Removing the old entry first keeps one handler per GUID; Communicate stops at the first match,
  // so a second one would never run.
  UnregisterHandler(headerGuid);
  handlers_.push_back({headerGuid, std::move(handler)});
}

void SmmModel::UnregisterHandler(const EFI_GUID& headerGuid) {
  std::erase_if(handlers_, [&](const Handler& h) { return SameGuid(h.guid, headerGuid); });
}

bool SmmModel::InRegion(const void* address, size_t size) const {
  const auto start = reinterpret_cast<uintptr_t>(address);
  // A range that wraps around the address space would have a small end and could pass the
  // comparison below.
  if (address == nullptr || start + size < start) return false;
  // Needed only because Descriptor() is not const; the entry is just read.
  auto* self = const_cast<SmmModel*>(this);
  for (UINT32 i = 0; i < RegionCount(); ++i) {
    const EFI_MEMORY_DESCRIPTOR* entry = self->Descriptor(i);
    const uintptr_t begin = static_cast<uintptr_t>(entry->PhysicalStart);
    const uintptr_t end = begin + entry->NumberOfPages * EFI_PAGE_SIZE;
    // The range must fit in a single region, so one that crosses two adjacent regions is refused.
    // Ending exactly at the region's end is allowed.
    if (start >= begin && start + size <= end) return true;
  }
  return false;
}

EFI_STATUS SmmModel::Communicate(VOID* commBuffer, UINTN* commSize) {
  // The header must be readable before MessageLength can be trusted.
  if (commBuffer == nullptr || !InRegion(commBuffer, EFI_MM_COMMUNICATE_HEADER_SIZE)) return EFI_ACCESS_DENIED;
  auto* header = static_cast<EFI_MM_COMMUNICATE_HEADER*>(commBuffer);
  const UINT64 length = header->MessageLength;
  // Keeps the addition below from wrapping to a small total that would pass the remaining checks.
  if (length > SIZE_MAX - EFI_MM_COMMUNICATE_HEADER_SIZE) return EFI_BAD_BUFFER_SIZE;
  const size_t total = EFI_MM_COMMUNICATE_HEADER_SIZE + static_cast<size_t>(length);
  // The size argument is optional. When given it may exceed the message but not fall short of it;
  // when null, the header's length alone decides.
  if (commSize != nullptr && *commSize < total) return EFI_BAD_BUFFER_SIZE;
  // The first check covered just the header; this one covers the data the handler is about to get.
  if (!InRegion(commBuffer, total)) return EFI_ACCESS_DENIED;
  const EFI_GUID guid = header->HeaderGuid;
  for (Handler& h : handlers_) {
    if (!SameGuid(h.guid, guid)) continue;
    std::span<UINT8> data(header->Data, static_cast<size_t>(length));
    // The request is copied now because the handler writes its answer over the same bytes; the
    // answer is copied after it returns. The span has a fixed length, so an answer cannot be
    // longer than the request.
    SmmMessageRecord record{guid, std::vector<UINT8>(data.begin(), data.end()), {}, EFI_SUCCESS};
    const EFI_STATUS status = h.handler(data);
    record.status = status;
    record.answer.assign(data.begin(), data.end());
    messages_.push_back(std::move(record));
    if (commSize != nullptr) *commSize = total;
    return status;
  }
  // A message without a handler leaves no entry in messages_.
  return EFI_NOT_FOUND;
}

SmmModel& InstallSmm(Platform& platform, const SmmOptions& options) {
  EFI_BOOT_SERVICES* bs = platform.BootServices();
  if (InstalledOn(platform)) {
    // A model of this platform is being replaced: take its protocol and table away first.
    if (gProtocolHandle != nullptr)
      bs->UninstallProtocolInterface(gProtocolHandle, &EFI_MM_COMMUNICATION_PROTOCOL_GUID, &gProtocol);
    // A null table removes the entry. This has to happen before gModel is replaced, which frees
    // the memory the entry points to.
    bs->InstallConfigurationTable(&PI_SMM_COMMUNICATION_REGION_TABLE_GUID, nullptr);
  }
  // A null handle makes InstallProtocolInterface create a new one; the old value may belong to an
  // earlier platform.
  gProtocolHandle = nullptr;
  gModel = std::make_unique<SmmModel>(options);
  if (options.installRegionTable) {
    const EFI_STATUS status =
        bs->InstallConfigurationTable(&PI_SMM_COMMUNICATION_REGION_TABLE_GUID, gModel->RegionTable());
    if (EFI_ERROR(status)) Fail("cannot install the SMM communication region table", status);
  }
  if (options.installCommunication) {
    const EFI_STATUS status = bs->InstallProtocolInterface(&gProtocolHandle, &EFI_MM_COMMUNICATION_PROTOCOL_GUID,
                                                           EFI_NATIVE_INTERFACE, &gProtocol);
    if (EFI_ERROR(status)) Fail("cannot install the MM communication protocol", status);
  }
  return *gModel;
}

SmmModel& CurrentSmm() {
  if (!gModel) {
    std::fprintf(stderr, "velk: no management-mode model installed (host::InstallSmm)\n");
    std::abort();
  }
  // The reference is valid until the next InstallSmm destroys this model.
  return *gModel;
}

void RegisterSmmHandler(Platform& platform, const EFI_GUID& headerGuid, SmmHandler handler) {
  // An installed model is kept with its handlers; otherwise one with default options is made. A
  // caller wanting other options has to call InstallSmm before registering, since a later install
  // drops the handlers.
  if (!InstalledOn(platform)) InstallSmm(platform);
  gModel->RegisterHandler(headerGuid, std::move(handler));
}

}  // namespace host
