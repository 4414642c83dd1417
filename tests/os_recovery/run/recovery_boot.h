// A host platform with the recovery driver's platform components, the scripted stand-ins of
// the other recovery modules, and the driver's entry run on it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/embedded_device/embedded_device_service.h"
#include "platform/host/platform.h"
#include "platform/host/recovery_services/recovery_services.h"
#include "platform/host/smm/smm_model.h"
#include "recovery_fakes.h"
#include "velk/os_recovery.h"

struct RecoveryBootOptions {
  host::PlatformOptions platform;
  host::RecoveryServicesOptions services;
  std::optional<host::EmbeddedDeviceOptions> embedded = host::EmbeddedDeviceOptions{};  // nullopt: no device service
  bool labelFilter = true;
  host::SmmOptions smm;
  bool fastBootCmos = false;
  std::optional<bool> fastBootQuery = true;  // nullopt: no FAST_BOOT_QUERY_PROTOCOL
  std::optional<bool> specialMode;           // PLATFORM_MODE_QUERY_PROTOCOL's answer; nullopt: absent
  std::optional<bool> reportGate = true;     // REPORT_GATE_PROTOCOL's answer; nullopt: absent
  std::vector<UINT8> policy = {1, 1, 0, 0};  // "VelkCpr"; empty: absent
};

class RecoveryBoot {
 public:
  explicit RecoveryBoot(const RecoveryBootOptions& options = {});
  ~RecoveryBoot();

  // Runs the driver's entry (module state as at load).
  EFI_STATUS Start();
  OS_RECOVERY_PROTOCOL* Protocol();

  // Runs `action`; the reset it ended in, if any.
  std::optional<host::ResetRequest> UntilReset(const std::function<void()>& action);
  // StartRecovery(Trigger, data); its status is in *Status when it returned.
  std::optional<host::ResetRequest> StartRecovery(UINT32 Trigger, EFI_STATUS* Status = nullptr);

  void SetVariable(const std::u16string& name, const EFI_GUID& guid, const std::vector<UINT8>& value,
                   UINT32 attributes = 7);
  std::optional<std::vector<UINT8>> Variable(const std::u16string& name, const EFI_GUID& guid);
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID& protocol);
  void InstallProtocol(const EFI_GUID& guid, void* interface);

  // SMM commands the handler saw, in order.
  std::vector<UINT8> SmmCommands() const;

  std::unique_ptr<host::Platform> platform;
  host::RecoverySmmHandler* smm = nullptr;
  host::StatusCodeSink* statusCodes = nullptr;
  host::LocalRecoveryService* local = nullptr;
  host::RecoveryCancelService* cancel = nullptr;
  host::EmbeddedDevice* embedded = nullptr;
};

// The report gate and mode query answers of the current test.
void SetSpecialMode(bool on);
void SetReportGate(bool open);
