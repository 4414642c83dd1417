// Reading a configuration record into the driver's source settings, and the download URL
// built from them.
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "os_recovery/config/service.h"
#include "os_recovery/run/recovery_steps.h"

namespace {

// Longest record string taken, in characters.
constexpr UINTN kMaxRecordStringLength = 1000000;

CHAR16*& RecordString(UINT8* Record, UINTN Offset) { return *reinterpret_cast<CHAR16**>(Record + Offset); }

// A pool ASCII copy made of each character's low byte; a NULL source gives "".
EFI_STATUS LowBytesToAscii(const CHAR16* Source, CHAR8** Result) {
  UINTN length = 0;
  if (Source != nullptr) {
    length = StrnLenS(Source, kMaxRecordStringLength + 1);
    if (length > kMaxRecordStringLength) return EFI_BAD_BUFFER_SIZE;
  }
  auto* ascii = static_cast<CHAR8*>(AllocatePool(length + 1));
  if (ascii == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < length; ++i) ascii[i] = static_cast<CHAR8>(Source[i] & 0xFF);
  ascii[length] = '\0';
  *Result = ascii;
  return EFI_SUCCESS;
}

// Frees the service's three strings (the password zeroed first) and clears their slots.
VOID FreeRecordStrings(UINT8* Record) {
  FreePool(RecordString(Record, RECOVERY_CONFIG_IMAGE_URL_OFFSET));
  FreePool(RecordString(Record, RECOVERY_CONFIG_USER_NAME_OFFSET));
  SecureFreeString(RecordString(Record, RECOVERY_CONFIG_PASSWORD_OFFSET));
}

EFI_STATUS ConvertRecord(UINT8* Record, RECOVERY_SOURCE_SETTINGS* Settings) {
  CopyMem(Settings->SigningKey, Record + RECOVERY_CONFIG_KEY_OFFSET, sizeof(Settings->SigningKey));
  EFI_STATUS status =
      LowBytesToAscii(RecordString(Record, RECOVERY_CONFIG_IMAGE_URL_OFFSET), &Settings->ImageSourceUrl);
  if (!EFI_ERROR(status))
    status = LowBytesToAscii(RecordString(Record, RECOVERY_CONFIG_USER_NAME_OFFSET), &Settings->UserName);
  if (!EFI_ERROR(status))
    status = LowBytesToAscii(RecordString(Record, RECOVERY_CONFIG_PASSWORD_OFFSET), &Settings->Password);
  return status;
}

}  // namespace

EFI_STATUS ReadRecoveryConfigRecord(UINTN Which, RECOVERY_SOURCE_SETTINGS* Settings) {
  if (Settings == nullptr || Which < 1 || Which > 2) return EFI_INVALID_PARAMETER;
  ZeroMem(Settings, sizeof(*Settings));
  EFI_STATUS status;
  RECOVERY_CONFIG_PROTOCOL* config = LocateRecoveryConfig(&status);
  if (config == nullptr) return status;

  // The service may keep a reference to the record past boot services, so it lives in
  // runtime memory as the service expects.
  VOID* buffer = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiRuntimeServicesData, RECOVERY_CONFIG_RECORD_SIZE, &buffer)) || buffer == nullptr)
    return EFI_OUT_OF_RESOURCES;
  auto* record = static_cast<UINT8*>(buffer);
  ZeroMem(record, RECOVERY_CONFIG_RECORD_SIZE);

  status = Which == 1 ? config->ReadAgentSource(record) : config->ReadImageSource(record);
  if (!EFI_ERROR(status)) {
    status = ConvertRecord(record, Settings);
    if (EFI_ERROR(status)) FreeRecoverySourceSettings(Settings);
    FreeRecordStrings(record);
  }
  SecureFreePool(record, RECOVERY_CONFIG_RECORD_SIZE);
  return status;
}

VOID FreeRecoverySourceSettings(RECOVERY_SOURCE_SETTINGS* Settings) {
  if (Settings == nullptr) return;
  FreePool(Settings->UserName);
  FreePool(Settings->ImageSourceUrl);
  if (Settings->Password != nullptr) SecureFreePool(Settings->Password, AsciiStrSize(Settings->Password));
  Settings->Password = nullptr;
}

EFI_STATUS BuildDownloadUrl(const RECOVERY_SOURCE_SETTINGS* Settings, CHAR8** Url) {
  if (Settings == nullptr || Url == nullptr || Settings->ImageSourceUrl == nullptr) return EFI_INVALID_PARAMETER;
  *Url = nullptr;
  static constexpr const CHAR8* kSchemes[] = {"https://", "http://", "ftp://"};
  const CHAR8* source = Settings->ImageSourceUrl;
  const CHAR8* scheme = nullptr;
  for (const CHAR8* candidate : kSchemes)
    if (AsciiStrnCmp(source, candidate, AsciiStrLen(candidate)) == 0) {
      scheme = candidate;
      break;
    }
  if (scheme == nullptr) return EFI_UNSUPPORTED;

  const CHAR8* user = Settings->UserName != nullptr ? Settings->UserName : "";
  const CHAR8* password = Settings->Password != nullptr ? Settings->Password : "";
  // scheme + user ":" password "@" + rest + NUL
  UINTN size;
  if (__builtin_add_overflow(AsciiStrLen(source), AsciiStrLen(user), &size) ||
      __builtin_add_overflow(size, AsciiStrLen(password), &size) || __builtin_add_overflow(size, 3, &size))
    return EFI_BAD_BUFFER_SIZE;
  auto* url = static_cast<CHAR8*>(AllocateZeroPool(size));
  if (url == nullptr) return EFI_OUT_OF_RESOURCES;
  AsciiStrCatS(url, size, scheme);
  if (user[0] != '\0') {
    AsciiStrCatS(url, size, user);
    AsciiStrCatS(url, size, ":");
    if (password[0] != '\0') AsciiStrCatS(url, size, password);
    AsciiStrCatS(url, size, "@");
  }
  AsciiStrCatS(url, size, source + AsciiStrLen(scheme));
  *Url = url;
  return EFI_SUCCESS;
}
