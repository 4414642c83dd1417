// Port I/O, time-stamp counter, CPUID and MSR access. Real instructions in the firmware
// image; on the host, calls through VELK_CPU_ACCESS_PROTOCOL, located on first use. On the
// host without that protocol, port reads give all ones (an empty bus) and writes are dropped.
#pragma once
#include "uefi/base.h"

UINT8 IoRead8(UINTN Port);
UINT16 IoRead16(UINTN Port);
UINT32 IoRead32(UINTN Port);
// Each returns the value written.
UINT8 IoWrite8(UINTN Port, UINT8 Value);
UINT16 IoWrite16(UINTN Port, UINT16 Value);
UINT32 IoWrite32(UINTN Port, UINT32 Value);

UINT64 AsmReadTsc();
// Any of the out-pointers may be NULL. Returns Index.
UINT32 AsmCpuid(UINT32 Index, UINT32* Eax, UINT32* Ebx, UINT32* Ecx, UINT32* Edx);
UINT32 AsmCpuidEx(UINT32 Index, UINT32 SubIndex, UINT32* Eax, UINT32* Ebx, UINT32* Ecx, UINT32* Edx);
UINT64 AsmReadMsr64(UINT32 Index);
UINT64 AsmWriteMsr64(UINT32 Index, UINT64 Value);
