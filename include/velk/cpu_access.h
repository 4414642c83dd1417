// VELK_CPU_ACCESS_PROTOCOL: port I/O, time-stamp counter, CPUID and MSRs for firmware that
// runs without direct access to the processor (the host platform). On real hardware the
// library uses the instructions themselves and this protocol is not needed.
#pragma once
#include "uefi/base.h"

constexpr EFI_GUID VELK_CPU_ACCESS_PROTOCOL_GUID = {
    0x49fc4729, 0x79e2, 0x43bd, {0x82, 0x4d, 0x7a, 0x16, 0x89, 0xde, 0xd4, 0x3e}};

struct VELK_CPU_REGISTERS {
  UINT32 Eax;
  UINT32 Ebx;
  UINT32 Ecx;
  UINT32 Edx;
};

struct VELK_CPU_ACCESS_PROTOCOL {
  UINT8(EFIAPI* IoRead8)(UINT16 Port);
  UINT16(EFIAPI* IoRead16)(UINT16 Port);
  UINT32(EFIAPI* IoRead32)(UINT16 Port);
  VOID(EFIAPI* IoWrite8)(UINT16 Port, UINT8 Value);
  VOID(EFIAPI* IoWrite16)(UINT16 Port, UINT16 Value);
  VOID(EFIAPI* IoWrite32)(UINT16 Port, UINT32 Value);
  UINT64(EFIAPI* ReadTsc)(VOID);
  VOID(EFIAPI* CpuId)(UINT32 Leaf, UINT32 SubLeaf, VELK_CPU_REGISTERS* Registers);
  UINT64(EFIAPI* ReadMsr)(UINT32 Index);
  VOID(EFIAPI* WriteMsr)(UINT32 Index, UINT64 Value);
};
