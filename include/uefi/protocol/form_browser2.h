// EFI_FORM_BROWSER2_PROTOCOL: shows form sets and lets drivers read and write the
// browser's copy of their settings while a form is open.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_config_access.h"

constexpr EFI_GUID EFI_FORM_BROWSER2_PROTOCOL_GUID = {
    0xb9d4c360, 0xbcfb, 0x4f9b, {0x92, 0x98, 0x53, 0xc1, 0x36, 0x98, 0x22, 0x58}};

struct EFI_SCREEN_DESCRIPTOR {
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};

struct EFI_FORM_BROWSER2_PROTOCOL;
typedef EFI_STATUS(EFIAPI* EFI_SEND_FORM2)(const EFI_FORM_BROWSER2_PROTOCOL* This, EFI_HII_HANDLE* Handle,
                                           UINTN HandleCount, const EFI_GUID* FormSetGuid, EFI_FORM_ID FormId,
                                           const EFI_SCREEN_DESCRIPTOR* ScreenDimensions,
                                           EFI_BROWSER_ACTION_REQUEST* ActionRequest);
// RetrieveData TRUE: copy the browser's settings (a <ConfigResp> body) to ResultsData;
// FALSE: apply ResultsData to them. *ResultsDataSize is in bytes.
typedef EFI_STATUS(EFIAPI* EFI_BROWSER_CALLBACK2)(const EFI_FORM_BROWSER2_PROTOCOL* This, UINTN* ResultsDataSize,
                                                  EFI_STRING ResultsData, BOOLEAN RetrieveData,
                                                  const EFI_GUID* VariableGuid, const CHAR16* VariableName);

struct EFI_FORM_BROWSER2_PROTOCOL {
  EFI_SEND_FORM2 SendForm;
  EFI_BROWSER_CALLBACK2 BrowserCallback;
};
