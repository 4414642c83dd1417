/*
 * Wraps the boot services allocator and builds the secret-holding buffers on top of it. Allocation
 * failures come back as NULL rather than a status, and without gBS allocation yields NULL and
 * freeing does nothing.
 */
#include "lib/pool.h"

#include "lib/globals.h"
#include "lib/unicode_string.h"

VOID* AllocatePool(UINTN Size) {
  if (gBS == nullptr) return nullptr;
  VOID* buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, Size, &buffer))) return nullptr;
  return buffer;
}

VOID* AllocateZeroPool(UINTN Size) {
  VOID* buffer = AllocatePool(Size);
  if (buffer != nullptr) ZeroMem(buffer, Size);
  return buffer;
}

VOID* AllocateCopyPool(UINTN Size, const VOID* Buffer) {
  // NULL with Size 0 is accepted, as CopyMem then reads nothing.
  if (Buffer == nullptr && Size != 0) return nullptr;
  VOID* copy = AllocatePool(Size);
  if (copy != nullptr) CopyMem(copy, Buffer, Size);
  return copy;
}

VOID* ReallocatePool(UINTN OldSize, UINTN NewSize, VOID* OldBuffer) {
  VOID* buffer = AllocateZeroPool(NewSize);
  if (buffer == nullptr) return nullptr;
  if (OldBuffer != nullptr) {
    // The bound protects both buffers; when growing, the tail stays zero.
    CopyMem(buffer, OldBuffer, velk::min(OldSize, NewSize));
    FreePool(OldBuffer);
  }
  return buffer;
}

VOID InternalFreePool(const VOID* Buffer) {
  if (Buffer != nullptr && gBS != nullptr) gBS->FreePool(const_cast<VOID*>(Buffer));
}

VOID SecureFreeString(CHAR16*& String) { SecureFreePool(String, String != nullptr ? StrSize(String) : 0); }

SecretBuffer SecretBuffer::Allocate(UINTN Size) {
  SecretBuffer secret;
  secret.data_ = static_cast<UINT8*>(AllocateZeroPool(Size));
  // The size is recorded only with a buffer, since Reset wipes size_ bytes of data_.
  if (secret.data_ != nullptr) secret.size_ = Size;
  return secret;
}

SecretBuffer SecretBuffer::Adopt(VOID* Buffer, UINTN Size) {
  SecretBuffer secret;
  secret.data_ = static_cast<UINT8*>(Buffer);
  secret.size_ = Buffer != nullptr ? Size : 0;
  return secret;
}
