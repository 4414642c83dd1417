/*
 * Keeps an SMBIOS table in memory and serves it through EFI_SMBIOS_PROTOCOL. InstallSmbios fills
 * the global table from record descriptions, which SmbiosRecordBytes turns into raw bytes, and
 * then publishes the protocol. Add, Remove and GetNext work on that same table without checking
 * that it exists, so InstallSmbios has to run first. A record is identified by the handle stored
 * in its own header, so there is no separate index to keep in step.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/host/platform_services/platform_services.h"
#include "uefi/protocol/smbios.h"

namespace host {
namespace {

struct SmbiosTable {
  std::vector<std::vector<UINT8>> records;  // raw bytes, in walk order
};

std::unique_ptr<SmbiosTable> gTable;

// Copies the handle out with memcpy, so the byte buffer needs no particular alignment.
UINT16 HandleOf(const std::vector<UINT8>& bytes) {
  UINT16 handle;
  std::memcpy(&handle, bytes.data() + offsetof(EFI_SMBIOS_TABLE_HEADER, Handle), sizeof(handle));
  return handle;
}

// Record size: formatted area, then strings up to the double NUL.
size_t RecordSize(const EFI_SMBIOS_TABLE_HEADER* record) {
  const auto* bytes = reinterpret_cast<const UINT8*>(record);
  // Length covers the formatted area alone, so the scan starts at the strings. With Length 4
  // followed by 'A', 'B', 0, 0 it stops at offset 6 and the size is 8; a record without strings
  // has the two zeros at once and takes Length + 2.
  size_t at = record->Length;
  while (bytes[at] != 0 || bytes[at + 1] != 0) ++at;
  return at + 2;
}

EFI_STATUS EFIAPI Add(const EFI_SMBIOS_PROTOCOL*, EFI_HANDLE, EFI_SMBIOS_HANDLE* handle,
                      EFI_SMBIOS_TABLE_HEADER* record) {
  if (handle == nullptr || record == nullptr || record->Length < sizeof(EFI_SMBIOS_TABLE_HEADER))
    return EFI_INVALID_PARAMETER;
  UINT16 wanted = *handle;
  // The reserved handle asks for a free one: one above the highest in use, starting at 1. Handles
  // 1 and 5 give 6, and the gap between them is not filled.
  if (wanted == SMBIOS_HANDLE_PI_RESERVED) {
    wanted = 1;
    for (const auto& r : gTable->records) wanted = std::max<UINT16>(wanted, HandleOf(r) + 1);
  }
  for (const auto& r : gTable->records)
    if (HandleOf(r) == wanted) return EFI_ALREADY_STARTED;
  const auto* bytes = reinterpret_cast<const UINT8*>(record);
  // The table keeps its own copy, and the chosen handle is written into that copy, so the caller's
  // record stays unchanged.
  std::vector<UINT8> copy(bytes, bytes + RecordSize(record));
  std::memcpy(copy.data() + offsetof(EFI_SMBIOS_TABLE_HEADER, Handle), &wanted, sizeof(wanted));
  gTable->records.push_back(std::move(copy));
  *handle = wanted;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UpdateString(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE*, UINTN*, CHAR8*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI Remove(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE handle) {
  const size_t before = gTable->records.size();
  std::erase_if(gTable->records, [&](const std::vector<UINT8>& r) { return HandleOf(r) == handle; });
  // An unchanged count means that no record had this handle.
  return gTable->records.size() == before ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

// Walks in table order: the record after *handle (the first for 0xFFFE), of *type when given.
EFI_STATUS EFIAPI GetNext(const EFI_SMBIOS_PROTOCOL*, EFI_SMBIOS_HANDLE* handle, EFI_SMBIOS_TYPE* type,
                          EFI_SMBIOS_TABLE_HEADER** record, EFI_HANDLE* producer) {
  if (handle == nullptr || record == nullptr) return EFI_INVALID_PARAMETER;
  size_t start = 0;
  if (*handle != SMBIOS_HANDLE_PI_RESERVED) {
    // A handle that is not in the table leaves start at the end, so the walk finishes with
    // EFI_NOT_FOUND instead of starting over.
    start = gTable->records.size();
    for (size_t i = 0; i < gTable->records.size(); ++i)
      if (HandleOf(gTable->records[i]) == *handle) start = i + 1;
  }
  for (size_t i = start; i < gTable->records.size(); ++i) {
    // The caller gets a pointer into the table's own bytes. It holds until that record is removed
    // or the table is replaced.
    auto* header = reinterpret_cast<EFI_SMBIOS_TABLE_HEADER*>(gTable->records[i].data());
    if (type != nullptr && header->Type != *type) continue;
    *handle = header->Handle;
    *record = header;
    if (producer != nullptr) *producer = nullptr;
    return EFI_SUCCESS;
  }
  *handle = SMBIOS_HANDLE_PI_RESERVED;
  // The handle is back at the reserved value by now, so another call with it walks from the first
  // record again.
  return EFI_NOT_FOUND;
}

EFI_SMBIOS_PROTOCOL gProtocol = {Add, UpdateString, Remove, GetNext, 3, 2};

}  // namespace

std::vector<UINT8> SmbiosRecordBytes(const SmbiosRecord& record) {
  std::vector<UINT8> bytes;
  bytes.reserve(sizeof(EFI_SMBIOS_TABLE_HEADER) + record.formatted.size() + 2);
  bytes.push_back(record.type);
  // The length byte counts the four header bytes and the formatted area, not the strings, so the
  // formatted area may have at most 251 bytes.
  bytes.push_back(static_cast<UINT8>(sizeof(EFI_SMBIOS_TABLE_HEADER) + record.formatted.size()));
  bytes.push_back(static_cast<UINT8>(record.handle & 0xFF));
  bytes.push_back(static_cast<UINT8>(record.handle >> 8));
  for (UINT8 b : record.formatted) bytes.push_back(b);
  for (const std::string& s : record.strings) {
    for (char c : s) bytes.push_back(static_cast<UINT8>(c));
    bytes.push_back(0);
  }
  // The strings "A" and "B" become 'A', 0, 'B', 0 and one closing 0. Without strings there is no
  // terminator to build on, so this adds the first of the two zeros.
  if (record.strings.empty()) bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

void InstallSmbios(Platform& platform, const std::vector<SmbiosRecord>& records) {
  // Replaces an earlier table, which ends the life of record pointers handed out from it.
  gTable = std::make_unique<SmbiosTable>();
  for (const SmbiosRecord& r : records) gTable->records.push_back(SmbiosRecordBytes(r));
  EFI_HANDLE handle = nullptr;
  platform.BootServices()->InstallProtocolInterface(&handle, &EFI_SMBIOS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                    &gProtocol);
}

}  // namespace host
