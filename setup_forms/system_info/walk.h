// What one walk over the SMBIOS records gathers for the system-information strings: the
// values set at once, and the processor, cache and memory records kept for later.
#pragma once
#include "setup_forms/system_info/key_text.h"
#include "uefi/protocol/smbios.h"

constexpr UINTN SYSINFO_PROCESSORS = 2;
constexpr UINTN SYSINFO_CACHES_PER_CLASS = 2;
constexpr UINTN SYSINFO_MEMORY_DEVICES = 64;  // type 17 records kept; only 16 slots are shown

enum SYSINFO_CACHE_CLASS : UINT8 { CacheL1Data, CacheL1Instruction, CacheL2, CacheL3, CacheClassCount };

struct SYSINFO_PROCESSOR {
  UINT16 L1CacheHandle;
  UINT16 L2CacheHandle;
  UINT16 L3CacheHandle;
};

struct SYSINFO_CACHE {
  UINT16 Handle;
  UINT32 SizeKb;
};

struct SYSINFO_WALK {
  UINTN ProcessorCount;
  SYSINFO_PROCESSOR Processors[SYSINFO_PROCESSORS];
  UINTN CacheCount[CacheClassCount];
  SYSINFO_CACHE Caches[CacheClassCount][SYSINFO_CACHES_PER_CLASS];
  BOOLEAN HaveMemoryArray;
  UINT16 FirstMemoryArrayHandle;
  UINTN MemoryDeviceCount;
  const EFI_SMBIOS_TABLE_HEADER* MemoryDevices[SYSINFO_MEMORY_DEVICES];
  UINTN BatteryCount;
  // "SetupMemFlags" bytes decided on the way (-1: not decided).
  INT16 AssetSplitFlag;
  INT16 LongProductNameFlag;
};

// Walks every record, sets the keys that come straight from one record and gathers the rest.
VOID WalkSmbios(EFI_SMBIOS_PROTOCOL* Smbios, SETUP_STRING_UPDATE_PROTOCOL* Update, SYSINFO_WALK* Walk);

// Keys 45, 46: the cache sizes of each processor.
VOID SetCacheSizes(SETUP_STRING_UPDATE_PROTOCOL* Update, const SYSINFO_WALK* Walk);
// Keys 56..87: the memory slots.
VOID SetMemorySlots(SETUP_STRING_UPDATE_PROTOCOL* Update, const SYSINFO_WALK* Walk);
