#include "os_recovery/boot/boot_option.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/status_code.h"
#include "os_recovery/boot/boot_order.h"
#include "os_recovery/boot/boot_permission.h"
#include "os_recovery/boot/encrypted_volume_boot.h"
#include "os_recovery/boot/memory_type_update.h"
#include "os_recovery/boot/removable_media.h"
#include "os_recovery/boot/short_form_path.h"
#include "os_recovery/boot/variable_write_report.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/screens/screens.h"
#include "uefi/protocol/boot_logo.h"
#include "uefi/protocol/loaded_image.h"

namespace {

constexpr EFI_STATUS_CODE_VALUE kReadyToBootProgress = 0x03051001;
constexpr EFI_STATUS_CODE_VALUE kBootOptionLoadError = 0x03051002;
constexpr EFI_STATUS_CODE_VALUE kBootOptionFailed = 0x03051003;
constexpr EFI_STATUS_CODE_VALUE kOsLoaderStartProgress = 0x03058001;
constexpr UINTN kBootWatchdogSeconds = 300;
constexpr UINT16 kWatchdogCode = 0x0000;

// Looks at the first node only and needs a non-null path, which BootLoadOption has checked by
// then.
BOOLEAN IsLegacyPath(const EFI_DEVICE_PATH_PROTOCOL* Path) {
  return DevicePathType(Path) == BBS_DEVICE_PATH && DevicePathSubType(Path) == BBS_BBS_DP;
}

BOOLEAN AsksForRequestData(const BOOT_LOAD_OPTION* Option) {
  // The data must be exactly the two tag bytes; longer data that merely starts with a tag is
  // passed on unchanged.
  if (Option->OptionalDataSize != sizeof(UINT16) || Option->OptionalData == nullptr) return FALSE;
  UINT16 tag;
  CopyMem(&tag, Option->OptionalData, sizeof(tag));
  return tag == LOAD_OPTION_REQUEST_TAG_A || tag == LOAD_OPTION_REQUEST_TAG_B;
}

// CreateEventEx refuses an EVT_NOTIFY_SIGNAL event without a notify function, so this empty one is
// supplied.
VOID EFIAPI IgnoreEvent(EFI_EVENT Event, VOID* Context) {
  (void)Event;
  (void)Context;
}

// Signalling one member of an event group signals the whole group, so a short-lived event is
// enough to run the ready-to-boot handlers. If it cannot be created, the boot goes on without the
// signal.
VOID SignalReadyToBoot() {
  EFI_EVENT event = nullptr;
  if (EFI_ERROR(gBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, IgnoreEvent, nullptr,
                                   &EFI_EVENT_GROUP_READY_TO_BOOT, &event)))
    return;
  gBS->SignalEvent(event);
  gBS->CloseEvent(event);
}

VOID SetBootCurrent(UINTN OptionNumber) {
  const UINT16 current = static_cast<UINT16>(OptionNumber);
  const EFI_GUID global = EFI_GLOBAL_VARIABLE;
  // Without the non-volatile attribute the variable lasts only until the next reset.
  SetBootVariable(u"BootCurrent", &global, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                  sizeof(current), &current);
}

// Makes the image see the request data (behind the option's tag) as its load options.
VOID HandOverLoadOptions(EFI_HANDLE Image, const BOOT_LOAD_OPTION* Option) {
  EFI_LOADED_IMAGE_PROTOCOL* loaded = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&loaded))) ||
      loaded == nullptr)
    return;
  if (AsksForRequestData(Option)) {
    // Builds the block in a shared buffer: the two tag bytes first, the request data right behind
    // them.
    CopyMem(mRecoveryLoadOptions, Option->OptionalData, sizeof(UINT16));
    CopyMem(mRecoveryLoadOptions + sizeof(UINT16), mRecoveryRequestData, LOAD_OPTION_REQUEST_DATA_SIZE);
    loaded->LoadOptions = mRecoveryLoadOptions;
    loaded->LoadOptionsSize = LOAD_OPTION_REQUEST_BLOCK_SIZE;
  } else {
    // The image gets the option's own buffer, not a copy, so the option must not be freed while
    // the image runs.
    loaded->LoadOptions = Option->OptionalData;
    loaded->LoadOptionsSize = Option->OptionalDataSize;
  }
}

// The image is done with the screen: the logo the platform drew is no longer there.
VOID ForgetBootLogo() {
  EFI_BOOT_LOGO_PROTOCOL* logo = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&EFI_BOOT_LOGO_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&logo))) ||
      logo == nullptr)
    return;
  logo->SetBootLogo(logo, nullptr, 0, 0, 0, 0);
}

}  // namespace

VOID BootLoadOption(BOOT_LOAD_OPTION* Option) {
  if (Option == nullptr) return;
  FreePool(Option->ExitData);
  Option->ExitDataSize = 0;
  if (Option->FilePath == nullptr) {
    Option->Status = EFI_INVALID_PARAMETER;
    return;
  }
  if (!BootOptionPermitted(Option)) {
    Option->Status = EFI_UNSUPPORTED;
    return;
  }
  // A failed variable write is reported where it happens; the boot goes on without the number.
  if (Option->OptionType == LoadOptionTypeBoot && Option->OptionNumber >= LOAD_OPTION_NUMBER_NONE)
    AssignLoadOptionNumber(Option);
  if (IsLegacyPath(Option->FilePath)) {
    Option->Status = EFI_UNSUPPORTED;
    return;
  }
  const BOOLEAN bootCategory = (Option->Attributes & LOAD_OPTION_CATEGORY_MASK) == 0;
  if (Option->OptionType == LoadOptionTypeBoot && bootCategory) {
    ReportStatusCode(EFI_PROGRESS_CODE, kReadyToBootProgress);
    SignalReadyToBoot();
  }
  if (Option->OptionType == LoadOptionTypeBoot && Option->OptionNumber < LOAD_OPTION_NUMBER_NONE)
    SetBootCurrent(Option->OptionNumber);
  // May reset the machine when the bins of the next boot changed.
  if (bootCategory) UpdateMemoryTypeInformation();

  // A short-form path is completed from the partitions present; a path that names a device
  // boots the removable-media file of a file system on it.
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> imagePath(ExpandShortFormPath(Option->FilePath));
  EFI_STATUS found = imagePath ? EFI_SUCCESS : EFI_NOT_FOUND;
  if (!EFI_ERROR(found) && NeedsRemovableMediaExpansion(imagePath.Get())) {
    PoolPtr<EFI_DEVICE_PATH_PROTOCOL> media;
    found = ExpandToRemovableMediaFile(imagePath.Get(), media.OutParam());
    imagePath = velk::move(media);
  }
  if (EFI_ERROR(found)) {
    ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_MINOR, kBootOptionLoadError);
    Option->Status = found;
    return;
  }

  EFI_HANDLE image = nullptr;
  EFI_STATUS status = gBS->LoadImage(TRUE, gImageHandle, imagePath.Get(), nullptr, 0, &image);
  if (EFI_ERROR(status)) {
    if (status == EFI_ACCESS_DENIED || status == EFI_SECURITY_VIOLATION) ShowSecureBootNotice();
    ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_MINOR, kBootOptionLoadError);
    Option->Status = status;
    return;
  }
  HandOverLoadOptions(image, Option);
  ENCRYPTED_VOLUME_BOOT encrypted;
  PrepareEncryptedVolumeBoot(Option, &encrypted);
  ReportStatusCode(EFI_PROGRESS_CODE, kOsLoaderStartProgress);
  gBS->SetWatchdogTimer(kBootWatchdogSeconds, kWatchdogCode, 0, nullptr);
  status = gBS->StartImage(image, &Option->ExitDataSize, &Option->ExitData);
  gBS->SetWatchdogTimer(0, kWatchdogCode, 0, nullptr);
  FinishEncryptedVolumeBoot(&encrypted);
  ForgetBootLogo();
  if (EFI_ERROR(status)) ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_MINOR, kBootOptionFailed);
  Option->Status = status;
}
