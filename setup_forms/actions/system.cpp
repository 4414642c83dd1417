// Actions that leave setup or touch the machine: cold reset, the exit questions, the CMOS
// mirror of Fast Boot, the option-ROM management exit, the diagnostics application and the
// firmware update from local media.
#include "lib/cpu_io.h"
#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "setup_forms/actions/actions.h"
#include "setup_forms/passwords/passwords.h"
#include "uefi/protocol/device_path.h"
#include "uefi/protocol/loaded_image.h"
#include "velk/extended_cmos.h"
#include "velk/platform_variables.h"
#include "velk/setup_ui_session.h"

namespace {

constinit ProtocolCache mExitCache = {&SETUP_UI_EXIT_PROTOCOL_GUID};

// CMOS bytes the option-ROM management exit leaves for the next boot.
constexpr UINT8 kCmosBootRequest = 109;
constexpr UINT8 kCmosBootRequestArg0 = 108;
constexpr UINT8 kCmosBootRequestArg1 = 110;
constexpr UINT8 kBootRequestOptionRoms = 0x0D;
// Bit 0 mirrors the Fast Boot setting.
constexpr UINT8 kCmosFastBoot = 107;

constexpr UINTN kBootOptionsSize = 6;
constexpr UINTN kBootOptionsFastBootByte = 2;

}  // namespace

VOID SetupColdReset() { gRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr); }

UINT8 ReadUpperCmos(UINT8 Index) {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, Index);
  return IoRead8(EXTENDED_CMOS_DATA_PORT);
}

VOID WriteUpperCmos(UINT8 Index, UINT8 Value) {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, Index);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, Value);
  if (Index < EXTENDED_CMOS_CHECKSUM_FIRST || Index > EXTENDED_CMOS_CHECKSUM_LAST) return;
  UINT16 sum = 0;
  for (UINT8 i = EXTENDED_CMOS_CHECKSUM_FIRST; i <= EXTENDED_CMOS_CHECKSUM_LAST; ++i) sum += ReadUpperCmos(i);
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, EXTENDED_CMOS_CHECKSUM_HIGH);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, static_cast<UINT8>(sum >> 8));
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, EXTENDED_CMOS_CHECKSUM_LOW);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, static_cast<UINT8>(sum));
}

EFI_STATUS EFIAPI IgnoreChangesAndExitHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionIgnoreChangesAndExit};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  CommitPasswordChanges(PASSWORD_DISCARD);
  SetupColdReset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SaveChangesAndExitHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionSaveChangesAndExit};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  auto* exit = LocateCached<SETUP_UI_EXIT_PROTOCOL>(mExitCache);
  if (exit != nullptr && exit->ConfirmSaveChanges()) SetupColdReset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI OptionRomExitHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionOptionRomExit};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  auto* exit = LocateCached<SETUP_UI_EXIT_PROTOCOL>(mExitCache);
  if (exit == nullptr || !exit->ConfirmExit()) return EFI_SUCCESS;
  WriteUpperCmos(kCmosBootRequest, kBootRequestOptionRoms);
  WriteUpperCmos(kCmosBootRequestArg0, 0);
  WriteUpperCmos(kCmosBootRequestArg1, 0);
  SetupColdReset();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FastBootHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionFastBoot};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  UINT8 options[kBootOptionsSize] = {};
  if (!HiiGetBrowserData(&PLATFORM_VARIABLE_GUID, u"VELK_BootOptions", sizeof(options), options))
    return EFI_NOT_FOUND;
  UINT8 flags = ReadUpperCmos(kCmosFastBoot);
  flags = options[kBootOptionsFastBootByte] == 1 ? static_cast<UINT8>(flags | 1) : static_cast<UINT8>(flags & ~1);
  WriteUpperCmos(kCmosFastBoot, flags);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SystemDiagnosticsHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionSystemDiagnostics};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(gImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&image))) ||
      image == nullptr)
    return EFI_SUCCESS;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH file = {};
  file.Header.Type = MEDIA_DEVICE_PATH;
  file.Header.SubType = MEDIA_PIWG_FW_FILE_DP;
  SetDevicePathNodeLength(&file, sizeof(file));
  file.FvFileName = DIAGNOSTICS_APP_FILE_GUID;
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(
      AppendDevicePathNode(DevicePathFromHandle(image->DeviceHandle), &file.Header));
  if (!path) return EFI_SUCCESS;
  EFI_HANDLE application = nullptr;
  if (!EFI_ERROR(gBS->LoadImage(TRUE, gImageHandle, path.Get(), nullptr, 0, &application)))
    gBS->StartImage(application, nullptr, nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI LocalMediaUpdateHandler(SETUP_CALLBACK_ARGS* Args) {
  static constexpr EFI_QUESTION_ID kIds[] = {QuestionLocalMediaUpdate};
  if (!IsOwnQuestion(Args, kIds)) return EFI_INVALID_PARAMETER;
  VOID* interface = nullptr;
  EFI_STATUS status = gBS->LocateProtocol(&LOCAL_MEDIA_UPDATE_PROTOCOL_GUID, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  return static_cast<LOCAL_MEDIA_UPDATE_PROTOCOL*>(interface)->StartUpdate();
}
