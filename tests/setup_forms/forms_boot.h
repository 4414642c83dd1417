// A host platform with HII, the processor model, the management-mode model and the setup
// forms' platform components, on which the SetupFormsDxe start-up runs.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/platform_services/platform_services.h"
#include "platform/host/smm/smm_model.h"

struct FormsBootOptions {
  std::optional<host::PlatformInfoOptions> platformInfo = host::PlatformInfoOptions{};  // nullopt: absent
  std::optional<bool> specialMode;  // PLATFORM_MODE_QUERY_PROTOCOL; nullopt: absent
  bool reportGate = true;
  std::optional<host::SmmOptions> smm = host::SmmOptions{};  // nullopt: no MM model at all
  host::SetupSmmOptions smmHandlers;
  host::StringUpdateOptions stringUpdate;
};

struct FormsBoot {
  explicit FormsBoot(const FormsBootOptions& options = {});

  // Runs the driver entry; the status it returned.
  EFI_STATUS Start();

  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol);
  template <typename T> T* Locate(const EFI_GUID& protocol) {
    VOID* interface = nullptr;
    return EFI_ERROR(platform->BootServices()->LocateProtocol(&protocol, nullptr, &interface))
               ? nullptr
               : static_cast<T*>(interface);
  }

  // Variable access under PLATFORM_VARIABLE_GUID unless another GUID is given.
  void SetVariable(const std::u16string& name, const std::vector<UINT8>& data, UINT32 attributes = 7,
                   const EFI_GUID* guid = nullptr);
  std::optional<std::vector<UINT8>> Variable(const std::u16string& name, const EFI_GUID* guid = nullptr,
                                             UINT32* attributes = nullptr);

  std::unique_ptr<host::Platform> platform;
  host::StringUpdateService* stringUpdate = nullptr;
};

// A "FactoryConfig" image: Text at character 0, zero-padded to `size` bytes.
std::vector<UINT8> FactoryConfigImage(const std::u16string& text, size_t size = 500);
