#include "recovery_boot.h"

#include <gtest/gtest.h>

#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "os_recovery/run/recovery_state.h"
#include "platform/host/components/components.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "tests/support/handle_list.h"
#include "velk/platform_mode.h"
#include "velk/platform_variables.h"

namespace {

bool gSpecialMode = false;
bool gGateOpen = true;

BOOLEAN EFIAPI IsSpecialMode() { return gSpecialMode; }
PLATFORM_MODE_QUERY_PROTOCOL gModeQuery = {IsSpecialMode};

BOOLEAN EFIAPI MayReport(UINT8 kind, UINT8 a, UINT8 b) {
  return gGateOpen && kind == REPORT_GATE_RECOVERY_PROGRESS && a == 0 && b == 0;
}
REPORT_GATE_PROTOCOL gReportGate = {MayReport};

}  // namespace

void SetSpecialMode(bool on) { gSpecialMode = on; }
void SetReportGate(bool open) { gGateOpen = open; }

RecoveryBoot::RecoveryBoot(const RecoveryBootOptions& options)
    : platform(std::make_unique<host::Platform>(options.platform)) {
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  ResetRecoveryFakes();
  ResetRecoveryDriverState();
  host::ComponentOptions components;
  components.stringProvider = false;
  components.audioAlert = false;
  components.fastBootPath = options.fastBootQuery;
  components.fastBootCmos = options.fastBootCmos;
  // The platform's two flags the driver writes; it leaves a PCD the database lacks alone.
  components.pcdBooleans = {{RECOVERY_PCD_TOKEN_SPACE_GUID, RECOVERY_ENABLED_PCD_TOKEN, false},
                            {std::nullopt, RESET_ON_MEMORY_TYPE_CHANGE_PCD_TOKEN, true}};
  host::InstallSetupUiComponents(*platform, components);
  host::InstallSmm(*platform, options.smm);

  const host::RecoveryServicesOptions& s = options.services;
  if (s.localRecovery) local = &host::InstallLocalRecovery(*platform, s.local);
  if (s.recoveryCancel) cancel = &host::InstallRecoveryCancel(*platform, s.cancel);
  if (options.embedded) embedded = &host::InstallEmbeddedDevice(*platform, *options.embedded);
  if (options.labelFilter) {
    host::RecoveryDialogOptions dialogs;
    dialogs.dialogBracket = dialogs.codeConfirm = false;
    host::InstallRecoveryDialogs(*platform, dialogs);
  }
  if (s.statusCodeSink) statusCodes = &host::InstallStatusCodeSink(*platform);
  if (s.smmHandler) smm = &host::InstallRecoverySmmHandler(*platform, s.smm);

  if (options.specialMode) {
    gSpecialMode = *options.specialMode;
    InstallProtocol(PLATFORM_MODE_QUERY_PROTOCOL_GUID, &gModeQuery);
  }
  if (options.reportGate) {
    gGateOpen = *options.reportGate;
    InstallProtocol(REPORT_GATE_PROTOCOL_GUID, &gReportGate);
  }
  if (!options.policy.empty()) SetVariable(u"VelkCpr", PLATFORM_VARIABLE_GUID, options.policy);
}

RecoveryBoot::~RecoveryBoot() = default;

EFI_STATUS RecoveryBoot::Start() { return DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()); }

OS_RECOVERY_PROTOCOL* RecoveryBoot::Protocol() {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&OS_RECOVERY_PROTOCOL_GUID, nullptr, &interface))) return nullptr;
  return static_cast<OS_RECOVERY_PROTOCOL*>(interface);
}

std::optional<host::ResetRequest> RecoveryBoot::UntilReset(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::ResetRequest& reset) {
    return reset;
  }
  return std::nullopt;
}

std::optional<host::ResetRequest> RecoveryBoot::StartRecovery(UINT32 Trigger, EFI_STATUS* Status) {
  return UntilReset([&] {
    OS_RECOVERY_PROTOCOL* protocol = Protocol();
    ASSERT_NE(protocol, nullptr);
    const EFI_STATUS status = protocol->StartRecovery(Trigger, mRecoveryRequestData);
    if (Status != nullptr) *Status = status;
  });
}

void RecoveryBoot::SetVariable(const std::u16string& name, const EFI_GUID& guid, const std::vector<UINT8>& value,
                               UINT32 attributes) {
  ASSERT_EQ(gRT->SetVariable(name.c_str(), &guid, attributes, value.size(), value.data()), EFI_SUCCESS);
}

std::optional<std::vector<UINT8>> RecoveryBoot::Variable(const std::u16string& name, const EFI_GUID& guid) {
  UINTN size = 0;
  if (gRT->GetVariable(name.c_str(), &guid, nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return std::nullopt;
  std::vector<UINT8> value(size);
  if (EFI_ERROR(gRT->GetVariable(name.c_str(), &guid, nullptr, &size, value.data()))) return std::nullopt;
  return value;
}

std::vector<EFI_HANDLE> RecoveryBoot::HandlesWith(const EFI_GUID& protocol) { return LocateHandles(&protocol); }

void RecoveryBoot::InstallProtocol(const EFI_GUID& guid, void* interface) {
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface), EFI_SUCCESS);
}

std::vector<UINT8> RecoveryBoot::SmmCommands() const {
  std::vector<UINT8> commands;
  if (smm != nullptr)
    for (const host::RecoverySmmExchange& exchange : smm->Exchanges()) commands.push_back(exchange.command);
  return commands;
}
