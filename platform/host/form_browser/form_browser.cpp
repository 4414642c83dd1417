/*
 * Publishes a form browser whose two functions do nothing but answer EFI_NOT_FOUND. The protocol
 * is installed for exactly as long as the FormBrowser object lives.
 */
#include "platform/host/form_browser/form_browser.h"

#include <stdexcept>

namespace host {
namespace {

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL*, EFI_HII_HANDLE*, UINTN, const EFI_GUID*, EFI_FORM_ID,
                           const EFI_SCREEN_DESCRIPTOR*, EFI_BROWSER_ACTION_REQUEST*) {
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN*, EFI_STRING, BOOLEAN, const EFI_GUID*,
                                  const CHAR16*) {
  return EFI_NOT_FOUND;
}

}  // namespace

// Boot services keep the address of the member protocol_, so the object must stay where it is. If
// installation fails the constructor throws and the destructor does not run, so there is nothing
// to take back.
FormBrowser::FormBrowser(Platform& platform) : platform_(platform), protocol_{SendForm, BrowserCallback} {
  if (EFI_ERROR(platform_.BootServices()->InstallMultipleProtocolInterfaces(&handle_, &EFI_FORM_BROWSER2_PROTOCOL_GUID,
                                                                            &protocol_, nullptr)))
    throw std::runtime_error("the form browser could not be installed");
}

// Uninstalling matches on GUID and interface address, so both are the ones given at installation.
FormBrowser::~FormBrowser() {
  platform_.BootServices()->UninstallMultipleProtocolInterfaces(handle_, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &protocol_,
                                                               nullptr);
}

std::unique_ptr<FormBrowser> InstallFormBrowser(Platform& platform, const FormBrowserOptions&) {
  return std::make_unique<FormBrowser>(platform);
}

}  // namespace host
