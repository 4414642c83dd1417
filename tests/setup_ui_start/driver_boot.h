// A host platform with HII and the setup UI's components, and the UI driver's entry run on
// it with its module state as at load.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/host/components/components.h"
#include "platform/host/platform.h"
#include "tests/setup_ui_support/ui_driver_state.h"

struct DriverBoot {
  explicit DriverBoot(const host::PlatformOptions& platformOptions = {},
                      const host::ComponentOptions& componentOptions = {}, bool startDriver = true);

  // Handles carrying `protocol`, in creation order.
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol);
  std::vector<EFI_HANDLE> HandlesInOrder();
  template <typename T> T* Locate(const EFI_GUID& protocol) {
    VOID* interface = nullptr;
    return EFI_ERROR(platform->BootServices()->LocateProtocol(&protocol, nullptr, &interface))
               ? nullptr
               : static_cast<T*>(interface);
  }

  std::unique_ptr<host::Platform> platform;
};


// The PlatformLang the HII string lookups follow.
void SetPlatformLanguage(const std::string& language);
