// The platform's EFI_FORM_BROWSER2_PROTOCOL: the firmware's form browser, which the setup
// UI takes over in place while a session is armed. On its own it shows nothing and holds
// no settings: SendForm and BrowserCallback answer EFI_NOT_FOUND.
#pragma once
#include <memory>

#include "platform/host/platform.h"
#include "uefi/protocol/form_browser2.h"

namespace host {

struct FormBrowserOptions {};

class FormBrowser {
 public:
  explicit FormBrowser(Platform& platform);
  ~FormBrowser();  // takes the protocol off its handle; destroy before the Platform
  FormBrowser(const FormBrowser&) = delete;
  FormBrowser& operator=(const FormBrowser&) = delete;

  // The interface as installed (a driver may have replaced its functions).
  EFI_FORM_BROWSER2_PROTOCOL& Protocol() { return protocol_; }
  EFI_HANDLE Handle() const { return handle_; }

 private:
  Platform& platform_;
  EFI_FORM_BROWSER2_PROTOCOL protocol_{};
  EFI_HANDLE handle_ = nullptr;
};

// Installs the browser on a handle of its own; keep the result alive while the platform runs.
std::unique_ptr<FormBrowser> InstallFormBrowser(Platform& platform, const FormBrowserOptions& options = {});

}  // namespace host
