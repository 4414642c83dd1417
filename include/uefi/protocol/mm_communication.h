// Messages from boot services to handlers in management mode (SMM/MM): the
// communication protocols, the message header, and the configuration table that lends
// out the memory the messages must live in.
#pragma once
#include "uefi/system_table.h"

// One GUID serves both the SMM and the MM name of the protocol.
constexpr EFI_GUID EFI_MM_COMMUNICATION_PROTOCOL_GUID = {
    0xc68ed8e2, 0x9dc6, 0x4cbd, {0x9d, 0x94, 0xdb, 0x65, 0xac, 0xc5, 0xc3, 0x32}};
constexpr EFI_GUID EFI_SMM_COMMUNICATION_PROTOCOL_GUID = EFI_MM_COMMUNICATION_PROTOCOL_GUID;
constexpr EFI_GUID EFI_MM_COMMUNICATION2_PROTOCOL_GUID = {
    0x378daedc, 0xf06b, 0x4446, {0x83, 0x14, 0x40, 0xab, 0x93, 0x3c, 0x87, 0xa3}};

// The buffer passed to Communicate: the handler's GUID, the length of Data, Data.
#pragma pack(push, 1)
struct EFI_MM_COMMUNICATE_HEADER {
  EFI_GUID HeaderGuid;
  UINTN MessageLength;
  UINT8 Data[1];
};
#pragma pack(pop)
typedef EFI_MM_COMMUNICATE_HEADER EFI_SMM_COMMUNICATE_HEADER;
constexpr UINTN EFI_MM_COMMUNICATE_HEADER_SIZE = offsetof(EFI_MM_COMMUNICATE_HEADER, Data);
static_assert(offsetof(EFI_MM_COMMUNICATE_HEADER, MessageLength) == 16);
static_assert(EFI_MM_COMMUNICATE_HEADER_SIZE == 24);

struct EFI_MM_COMMUNICATION_PROTOCOL;

// CommSize (may be NULL: then MessageLength rules) is the whole buffer on entry and the
// size the handler filled on return.
typedef EFI_STATUS(EFIAPI* EFI_MM_COMMUNICATE)(const EFI_MM_COMMUNICATION_PROTOCOL* This, VOID* CommBuffer,
                                               UINTN* CommSize);

struct EFI_MM_COMMUNICATION_PROTOCOL {
  EFI_MM_COMMUNICATE Communicate;
};
typedef EFI_MM_COMMUNICATION_PROTOCOL EFI_SMM_COMMUNICATION_PROTOCOL;
static_assert(sizeof(EFI_MM_COMMUNICATION_PROTOCOL) == 8);

struct EFI_MM_COMMUNICATION2_PROTOCOL;

typedef EFI_STATUS(EFIAPI* EFI_MM_COMMUNICATE2)(const EFI_MM_COMMUNICATION2_PROTOCOL* This,
                                                VOID* CommBufferPhysical, VOID* CommBufferVirtual,
                                                UINTN* CommSize);

struct EFI_MM_COMMUNICATION2_PROTOCOL {
  EFI_MM_COMMUNICATE2 Communicate;
};
static_assert(sizeof(EFI_MM_COMMUNICATION2_PROTOCOL) == 8);

// ---- Communication region table -----------------------------------------------------
// A configuration table listing the memory ranges the management-mode handlers accept
// buffers from; the memory descriptors follow the header at DescriptorSize strides.
constexpr EFI_GUID PI_SMM_COMMUNICATION_REGION_TABLE_GUID = {
    0x4e28ca50, 0xd582, 0x44ac, {0xa1, 0x1f, 0xe3, 0xd5, 0x65, 0x26, 0xdb, 0x34}};

constexpr UINT32 PI_SMM_COMMUNICATION_REGION_TABLE_VERSION = 1;

struct PI_SMM_COMMUNICATION_REGION_TABLE {
  UINT32 Version;
  UINT32 NumberOfEntries;
  UINTN DescriptorSize;
  // EFI_MEMORY_DESCRIPTOR Entry[NumberOfEntries] follows.
};
static_assert(sizeof(PI_SMM_COMMUNICATION_REGION_TABLE) == 16);

inline EFI_MEMORY_DESCRIPTOR* SmmCommunicationRegionEntry(PI_SMM_COMMUNICATION_REGION_TABLE* Table, UINTN Index) {
  return reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(reinterpret_cast<UINT8*>(Table + 1) +
                                                  Index * Table->DescriptorSize);
}
