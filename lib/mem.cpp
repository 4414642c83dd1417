/*
 * Fills, copies, wipes and compares raw memory, using compiler builtins where the work is plain
 * and explicit loops where element width or guaranteed stores matter.
 */
#include "lib/mem.h"

VOID* CopyMem(VOID* Destination, const VOID* Source, UINTN Length) {
  // Zero-length calls never touch the pointers, so they may be NULL.
  if (Length == 0 || Destination == Source) return Destination;
  return __builtin_memmove(Destination, Source, Length);
}

VOID* SetMem(VOID* Buffer, UINTN Length, UINT8 Value) {
  if (Length == 0) return Buffer;
  return __builtin_memset(Buffer, Value, Length);
}

VOID* SetMem16(VOID* Buffer, UINTN Length, UINT16 Value) {
  auto* p = static_cast<UINT16*>(Buffer);
  // Length / 2 turns bytes into elements: 8 bytes take 4 stores.
  for (UINTN i = 0; i < Length / sizeof(UINT16); ++i) p[i] = Value;
  return Buffer;
}

VOID* SetMem32(VOID* Buffer, UINTN Length, UINT32 Value) {
  auto* p = static_cast<UINT32*>(Buffer);
  for (UINTN i = 0; i < Length / sizeof(UINT32); ++i) p[i] = Value;
  return Buffer;
}

VOID* ZeroMem(VOID* Buffer, UINTN Length) { return SetMem(Buffer, Length, 0); }

VOID* SecureZeroMem(VOID* Buffer, UINTN Length) {
  auto* p = static_cast<volatile UINT8*>(Buffer);
  for (UINTN i = 0; i < Length; ++i) p[i] = 0;
  // Makes the compiler assume the buffer is read here, so the zeroes are in memory before later
  // code runs.
  asm volatile("" : : "r"(Buffer) : "memory");
  return Buffer;
}

INTN CompareMem(const VOID* A, const VOID* B, UINTN Length) {
  const auto* x = static_cast<const UINT8*>(A);
  const auto* y = static_cast<const UINT8*>(B);
  // Bytes are widened before subtracting: 0x01 against 0xFF gives -254.
  for (UINTN i = 0; i < Length; ++i)
    if (x[i] != y[i]) return static_cast<INTN>(x[i]) - static_cast<INTN>(y[i]);
  return 0;
}
