// HelloSetupDxe: publishes one form set with its strings, and answers the setup browser's
// configuration requests from its own variable, HelloSetupConfig, which it creates from the
// form set's compiled defaults when the machine has none.
#include "hello_setup_config.h"
#include "hii/mHelloSetupForms.h"
#include "hii/mHelloSetupForms_defaults.h"
#include "hii/mHelloSetupStrings.h"
#include "lib/config_string.h"
#include "lib/device_path.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "uefi/protocol/device_path.h"

namespace {

constexpr EFI_GUID kVariableGuid = HELLO_VARIABLE_GUID;
constexpr const CHAR16* kVariableName = u"HelloSetupConfig";
constexpr UINT32 kAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

#pragma pack(push, 1)
struct HELLO_DEVICE_PATH {
  VENDOR_DEVICE_PATH Vendor;  // vendor GUID = the form set's GUID
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

// The handle the form set belongs to needs a device path: the browser finds the
// configuration access protocol on it, and the configuration strings name it.
constinit HELLO_DEVICE_PATH mDevicePath = {
    {{HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}}, HELLO_FORMSET_GUID},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {END_DEVICE_PATH_LENGTH, 0}},
};
EFI_HANDLE mDriverHandle = nullptr;
EFI_HII_HANDLE mHiiHandle = nullptr;

// The settings as stored; the compiled defaults when the variable is missing or of another size.
HELLO_SETUP_CONFIG ReadConfig() {
  HELLO_SETUP_CONFIG config;
  UINTN size = sizeof(config);
  EFI_STATUS status = gRT->GetVariable(kVariableName, &kVariableGuid, nullptr, &size, &config);
  if (EFI_ERROR(status) || size != sizeof(config)) CopyMem(&config, HELLO_SETUP_DEFAULT_IMAGE_0_BYTES, sizeof(config));
  return config;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Request, EFI_STRING* Progress,
                                EFI_STRING* Results) {
  if (Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = const_cast<EFI_STRING>(Request);
  if (Request != nullptr && !HiiIsConfigHdrMatch(Request, &kVariableGuid, kVariableName)) return EFI_NOT_FOUND;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;

  // No request, or only the header: the whole variable.
  PoolPtr<CHAR16> whole;
  if (Request == nullptr || StrStr(Request, u"&OFFSET=") == nullptr) {
    PoolPtr<CHAR16> header(ConstructConfigHdr(&kVariableGuid, kVariableName, mDriverHandle));
    if (!header) return EFI_OUT_OF_RESOURCES;
    whole.Reset(CatSPrint(nullptr, u"%s&OFFSET=0&WIDTH=%04x", header.Get(), static_cast<UINT32>(sizeof(HELLO_SETUP_CONFIG))));
    if (!whole) return EFI_OUT_OF_RESOURCES;
  }
  const HELLO_SETUP_CONFIG config = ReadConfig();
  const auto* block = reinterpret_cast<const UINT8*>(&config);
  if (!whole) return routing->BlockToConfig(routing, Request, block, sizeof(config), Results, Progress);
  EFI_STRING progress = nullptr;  // within our own request, never shown to the caller
  EFI_STATUS status = routing->BlockToConfig(routing, whole.Get(), block, sizeof(config), Results, &progress);
  if (Request != nullptr) *Progress = const_cast<EFI_STRING>(Request) + StrLen(Request);
  return status;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* Configuration, EFI_STRING* Progress) {
  if (Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  *Progress = const_cast<EFI_STRING>(Configuration);
  if (!HiiIsConfigHdrMatch(Configuration, &kVariableGuid, kVariableName)) return EFI_NOT_FOUND;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = HiiConfigRouting();
  if (routing == nullptr) return EFI_NOT_FOUND;
  HELLO_SETUP_CONFIG config = ReadConfig();
  UINTN size = sizeof(config);
  EFI_STATUS status = routing->ConfigToBlock(routing, Configuration, reinterpret_cast<UINT8*>(&config), &size, Progress);
  if (EFI_ERROR(status)) return status;
  return gRT->SetVariable(kVariableName, &kVariableGuid, kAttributes, sizeof(config), &config);
}

// No question of the form set asks for a callback.
EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8,
                           EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_UNSUPPORTED;
}

constinit EFI_HII_CONFIG_ACCESS_PROTOCOL mConfigAccess = {ExtractConfig, RouteConfig, Callback};

// A package as HiiAddPackages takes it: its length first, then the package.
VOID* NewFramed(const UINT8* package, UINT32 size) {
  const UINT32 framedSize = sizeof(UINT32) + size;
  auto* framed = static_cast<UINT8*>(AllocatePool(framedSize));
  if (framed == nullptr) return nullptr;
  CopyMem(framed, &framedSize, sizeof(framedSize));
  CopyMem(framed + sizeof(UINT32), package, size);
  return framed;
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE /*ImageHandle*/, EFI_SYSTEM_TABLE* /*SystemTable*/) {
  mDriverHandle = nullptr;
  mHiiHandle = nullptr;

  // A new machine gets the settings at the form set's defaults.
  UINTN size = 0;
  if (gRT->GetVariable(kVariableName, &kVariableGuid, nullptr, &size, nullptr) == EFI_NOT_FOUND) {
    HELLO_SETUP_CONFIG config = ReadConfig();
    EFI_STATUS status = gRT->SetVariable(kVariableName, &kVariableGuid, kAttributes, sizeof(config), &config);
    if (EFI_ERROR(status)) return status;
  }

  EFI_STATUS status = gBS->InstallMultipleProtocolInterfaces(&mDriverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID,
                                                             &mDevicePath, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID,
                                                             &mConfigAccess, nullptr);
  if (EFI_ERROR(status)) return status;
  PoolPtr<VOID> strings(NewFramed(mHelloSetupStrings, mHelloSetupStringsSize));
  PoolPtr<VOID> forms(NewFramed(mHelloSetupForms, mHelloSetupFormsSize));
  if (!strings || !forms) return EFI_OUT_OF_RESOURCES;
  const EFI_GUID formSetGuid = HELLO_SETUP_FORMSET_GUID;
  mHiiHandle = HiiAddPackages(&formSetGuid, mDriverHandle, strings.Get(), forms.Get(), nullptr);
  return mHiiHandle != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}
