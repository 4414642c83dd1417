// The configuration access the start-up installs, as a recorder: the start-up tests only
// need to see that these three functions are the ones in every context.
#include "setup_forms/actions/config_access.h"

EFI_STATUS EFIAPI SetupFormsExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16*, EFI_STRING* Progress,
                                          EFI_STRING* Results) {
  if (Progress != nullptr) *Progress = nullptr;
  if (Results != nullptr) *Results = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SetupFormsRouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16*, EFI_STRING* Progress) {
  if (Progress != nullptr) *Progress = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI SetupFormsCallback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8,
                                     EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_UNSUPPORTED;
}
