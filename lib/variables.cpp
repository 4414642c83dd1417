/*
 * Reads a variable with two calls to the runtime service, one to learn its size and one to fill a
 * pool buffer. The buffer passes to the caller, who must free it, only once the second call has
 * succeeded. The global-variable form just supplies the namespace GUID.
 */
#include "lib/variables.h"

#include "lib/globals.h"
#include "lib/pool.h"

EFI_STATUS GetVariable2(const CHAR16* Name, const EFI_GUID* Guid, VOID** Value, UINTN* Size) {
  if (Name == nullptr || Guid == nullptr || Value == nullptr || *Value != nullptr) return EFI_INVALID_PARAMETER;
  if (Size != nullptr) *Size = 0;
  if (gRT == nullptr) return EFI_NOT_READY;
  UINT8 probe;
  UINTN size = 0;
  // With size 0 a variable that holds data answers EFI_BUFFER_TOO_SMALL and puts its length in
  // size; probe is only a valid address.
  EFI_STATUS status = gRT->GetVariable(Name, Guid, nullptr, &size, &probe);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_SUCCESS;
  // One spare zeroed CHAR16 so that string variables read back terminated.
  PoolPtr<UINT8> buffer(static_cast<UINT8*>(AllocateZeroPool(size + sizeof(CHAR16))));
  if (!buffer) return EFI_OUT_OF_RESOURCES;
  // size leaves out the spare character: a 10-byte variable gets a 12-byte buffer and reports 10.
  // If the variable grew since the probe, this call fails and the buffer is not handed out.
  status = gRT->GetVariable(Name, Guid, nullptr, &size, buffer.Get());
  if (EFI_ERROR(status)) return status;
  *Value = buffer.Release();
  if (Size != nullptr) *Size = size;
  return EFI_SUCCESS;
}

EFI_STATUS GetEfiGlobalVariable2(const CHAR16* Name, VOID** Value, UINTN* Size) {
  return GetVariable2(Name, &EFI_GLOBAL_VARIABLE, Value, Size);
}
