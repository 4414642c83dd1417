// Byte-range operations on memory the caller owns.
#pragma once
#include "uefi/base.h"

// Copies Length bytes; the ranges may overlap. Returns Destination.
VOID* CopyMem(VOID* Destination, const VOID* Source, UINTN Length);
VOID* SetMem(VOID* Buffer, UINTN Length, UINT8 Value);
VOID* SetMem16(VOID* Buffer, UINTN Length, UINT16 Value);  // Length in bytes, a multiple of 2
VOID* SetMem32(VOID* Buffer, UINTN Length, UINT32 Value);  // Length in bytes, a multiple of 4
VOID* ZeroMem(VOID* Buffer, UINTN Length);
// Zeroes in a way the compiler may not remove, for memory that held secrets.
VOID* SecureZeroMem(VOID* Buffer, UINTN Length);
// Difference of the first differing bytes (as unsigned), 0 when equal.
INTN CompareMem(const VOID* A, const VOID* B, UINTN Length);

inline bool CompareGuid(const EFI_GUID* A, const EFI_GUID* B) { return *A == *B; }
inline EFI_GUID* CopyGuid(EFI_GUID* Destination, const EFI_GUID* Source) {
  *Destination = *Source;
  return Destination;
}
inline bool IsZeroGuid(const EFI_GUID* Guid) { return *Guid == EFI_GUID{}; }
