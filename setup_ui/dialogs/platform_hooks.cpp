// The platform pieces a dialog touches on its way in: the alert tone and, under fast boot,
// the USB host controllers that would otherwise leave USB keyboards dead.
#include "lib/cpu_io.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/variables.h"
#include "setup_ui/dialogs/dialog_session.h"
#include "uefi/protocol/pcd.h"
#include "uefi/protocol/pci_io.h"
#include "velk/audio_alert.h"
#include "velk/extended_cmos.h"
#include "velk/fast_boot.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kUsbConnectedPcd = 454;  // the USB host controllers were connected this boot
constexpr UINTN kRecheckFastBootPcd = 455;
constexpr UINT8 kPciClassSerialBus = 0x0C;
constexpr UINT8 kPciSubClassUsb = 0x03;
constexpr UINT32 kPciClassCodeOffset = 9;  // programming interface, sub class, base class

constinit ProtocolCache mAlertProtocol = {&AUDIO_ALERT_PROTOCOL_GUID};
constinit ProtocolCache mPcdProtocol = {&PCD_PROTOCOL_GUID};
constinit ProtocolCache mFastBootQuery = {&FAST_BOOT_QUERY_PROTOCOL_GUID};

// "VELK_AudioAlert", read once after the alert protocol was first found.
UINT8* mAlertSetting = nullptr;
UINTN mAlertSettingSize = 0;
BOOLEAN mAlertSettingRead = FALSE;

BOOLEAN FullBootMarkerInstalled() {
  VOID* marker = nullptr;
  return !EFI_ERROR(gBS->LocateProtocol(&FULL_BOOT_MARKER_GUID, nullptr, &marker));
}

BOOLEAN FastBootPathActive() {
  if (FullBootMarkerInstalled()) return FALSE;
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, CMOS_FAST_BOOT_INDEX);
  if ((IoRead8(EXTENDED_CMOS_DATA_PORT) & CMOS_FAST_BOOT_BIT) == 0) return FALSE;
  auto* query = LocateCached<FAST_BOOT_QUERY_PROTOCOL>(mFastBootQuery);
  if (query == nullptr) return TRUE;
  UINT32 answer = FAST_BOOT_QUERY_BOOT_PATH;
  if (!EFI_ERROR(query->Query(&answer)) && answer != FAST_BOOT_QUERY_IN_FORCE) return FALSE;
  return TRUE;
}

BOOLEAN ConnectUsbHostControllers() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  EFI_STATUS status = gBS->LocateHandleBuffer(ByProtocol, &EFI_PCI_IO_PROTOCOL_GUID, nullptr, &count, &handles);
  if (EFI_ERROR(status)) return FALSE;
  for (UINTN i = 0; i < count; ++i) {
    EFI_PCI_IO_PROTOCOL* pciIo = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &EFI_PCI_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&pciIo))))
      continue;
    UINT8 classCode[3] = {};
    status = pciIo->Pci.Read(pciIo, EfiPciIoWidthUint8, kPciClassCodeOffset, 3, classCode);
    if (EFI_ERROR(status)) continue;
    if (classCode[2] == kPciClassSerialBus && classCode[1] == kPciSubClassUsb)
      status = gBS->ConnectController(handles[i], nullptr, nullptr, TRUE);
  }
  FreePool(handles);
  return !EFI_ERROR(status);
}

}  // namespace

VOID UiSoundAlert() {
  auto* alert = LocateCached<AUDIO_ALERT_PROTOCOL>(mAlertProtocol);
  if (alert == nullptr) return;
  if (!mAlertSettingRead) {
    mAlertSettingRead = TRUE;
    GetVariable2(u"VELK_AudioAlert", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&mAlertSetting),
                 &mAlertSettingSize);
  }
  if (mAlertSetting == nullptr || mAlertSettingSize < 2) return;
  if (mAlertSetting[1] != 0 && mAlertSetting[0] != 0) alert->PlayAlert();
}

VOID UiConnectUsbForFastBoot() {
  if (!FastBootPathActive()) return;
  auto* pcd = LocateCached<PCD_PROTOCOL>(mPcdProtocol);
  if (pcd == nullptr || pcd->GetBool(kUsbConnectedPcd)) return;
  // The platform may ask for the check to run again (its side effects); the answer stays.
  if (pcd->GetBool(kRecheckFastBootPcd)) FastBootPathActive();
  if (ConnectUsbHostControllers()) pcd->SetBool(kUsbConnectedPcd, TRUE);
}
