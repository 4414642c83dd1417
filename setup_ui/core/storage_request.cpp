#include "setup_ui/core/storage_request.h"

#include "lib/config_string.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"

namespace {

constexpr CHAR16 kWholeBuffer[] = u"&OFFSET=0&WIDTH=";

CHAR16 LowerHexDigit(CHAR16 c) { return (c >= u'A' && c <= u'F') ? static_cast<CHAR16>(c - u'A' + u'a') : c; }

// Writes the driver's answer into the buffer. FALSE when the routing protocol is missing or
// the answer does not fit the store; the buffer is then zeroed again, since a half-written
// buffer holds values the driver never stood behind.
BOOLEAN WriteAnswer(UI_STORAGE* Storage, const CHAR16* Results) {
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return FALSE;
  UINTN blockSize = static_cast<UINTN>(Storage->Size);
  EFI_STRING progress = nullptr;
  if (!EFI_ERROR(routing->ConfigToBlock(routing, Results, Storage->Buffer, &blockSize, &progress))) return TRUE;
  ZeroMem(Storage->Buffer, static_cast<UINTN>(Storage->Size));
  return FALSE;
}

}  // namespace

CHAR16* UiBuildStorageRequest(const CHAR16* ConfigHdr, UINT64 Size) {
  if (ConfigHdr == nullptr) return nullptr;
  const UINTN headerLength = StrLen(ConfigHdr);
  // Room for the header, the block element and up to 16 hex digits.
  const UINTN bufferSize = headerLength * sizeof(CHAR16) + 60;
  CHAR16* request = static_cast<CHAR16*>(AllocateZeroPool(bufferSize));
  if (request == nullptr) return nullptr;
  const UINTN length = UnicodeSPrint(request, bufferSize, u"%s%s%lx", ConfigHdr, kWholeBuffer, Size);
  // The formatter prints hex in upper case; configuration strings use lower case.
  for (UINTN i = headerLength + ARRAY_SIZE(kWholeBuffer) - 1; i < length; ++i) request[i] = LowerHexDigit(request[i]);
  return request;
}

EFI_STATUS UiFillStorageFromDriver(UI_STORAGE* Storage, EFI_HANDLE DriverHandle,
                                   EFI_HII_CONFIG_ACCESS_PROTOCOL* ConfigAccess) {
  Storage->FilledByDriver = FALSE;
  Storage->ConfigHdr = ConstructConfigHdr(&Storage->Guid, Storage->Name, DriverHandle);
  if (ConfigAccess == nullptr || Storage->ConfigHdr == nullptr) return EFI_SUCCESS;
  Storage->ConfigRequest = UiBuildStorageRequest(Storage->ConfigHdr, Storage->Size);
  if (Storage->ConfigRequest == nullptr) return EFI_OUT_OF_RESOURCES;
  Storage->ConfigAccess = ConfigAccess;

  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  const EFI_STATUS status = ConfigAccess->ExtractConfig(ConfigAccess, Storage->ConfigRequest, &progress, &results);
  if (!EFI_ERROR(status) && results != nullptr) Storage->FilledByDriver = WriteAnswer(Storage, results);
  FreePool(results);
  return EFI_SUCCESS;
}
