#include "setup_forms/services/smm_messages.h"

#include "lib/mem.h"
#include "lib/smm_mailbox.h"
#include "lib/unicode_string.h"
#include "uefi/protocol/mm_communication.h"

UINT64 SetupFormsSmmOwner() { return SmmOwnerMark(SETUP_FORMS_STRINGS_GUID); }

EFI_STATUS SendPlatformFlagsMessage(UINT8 Reply[PLATFORM_FLAGS_MESSAGE_LENGTH]) {
  ZeroMem(Reply, PLATFORM_FLAGS_MESSAGE_LENGTH);
  return SmmSendMessage(SetupFormsSmmOwner(), PLATFORM_FLAGS_SMM_GUID, Reply, PLATFORM_FLAGS_MESSAGE_LENGTH);
}

EFI_STATUS SendFactoryDataRequest(FACTORY_DATA_COMMAND Command, const CHAR16* String, EFI_STATUS* Answer) {
  if (Answer == nullptr) return EFI_INVALID_PARAMETER;
  *Answer = EFI_INVALID_PARAMETER;
  const UINT64 owner = SetupFormsSmmOwner();
  FACTORY_DATA_REQUEST request = {Command, 0, EFI_INVALID_PARAMETER};
  if (String != nullptr) {
    // The handler reads the string from communication memory, never from the caller's pool.
    const UINTN size = StrSize(String);
    VOID* copy = nullptr;
    EFI_STATUS status = SmmBorrowBuffer(owner, size, &copy);
    if (EFI_ERROR(status)) return status;
    CopyMem(copy, String, size);
    request.String = reinterpret_cast<UINTN>(copy);
  }
  // SmmSendMessage releases every buffer of this owner, the string copy included.
  EFI_STATUS status = SmmSendMessage(owner, FACTORY_DATA_SMM_GUID, &request, sizeof(request));
  if (EFI_ERROR(status)) {
    SmmReleaseBuffers(owner);
    return status;
  }
  *Answer = static_cast<EFI_STATUS>(request.Status);
  return EFI_SUCCESS;
}
