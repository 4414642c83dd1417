#include "recovery_fixture.h"

#include <cstring>

#include "lib/globals.h"
#include "os_recovery/run/recovery_steps.h"
#include "platform/host/components/pcd_service.h"

// ---- The other groups' functions and state, as the steps under test see them -----------
RECOVERY_RUN_STATE mRecoveryRun;
EFI_HII_HANDLE mRecoveryStrings;

VOID ShowDownloadRetryDialog(UINT32 DelaySeconds) { recovery_test::Calls().retryDialogDelays.push_back(DelaySeconds); }
VOID SetRecoveryLogError(UINT8 Code) { recovery_test::Calls().logErrors.push_back(Code); }

namespace recovery_test {
namespace {

std::unique_ptr<DownloadSettings> gSettings;

EFI_STATUS EFIAPI GetStatusText(UINT64, CHAR16**) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI Reserved(NETWORK_DOWNLOAD_PROTOCOL*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI Download(NETWORK_DOWNLOAD_PROTOCOL*, CHAR8*, VOID**, UINTN*, NETWORK_DOWNLOAD_PROGRESS) {
  return EFI_UNSUPPORTED;
}

bool IsByteSetting(UINT32 id) { return id == NetworkSettingUseDhcpDns || id == NetworkSettingStaticIp; }

EFI_STATUS EFIAPI SetSetting(NETWORK_DOWNLOAD_PROTOCOL*, UINT32 id, VOID* value) {
  gSettings->setCalls.push_back(id);
  if (IsByteSetting(id))
    gSettings->bytes[id] = *static_cast<UINT8*>(value);
  else
    gSettings->strings[id] = static_cast<const char*>(value);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetSetting(NETWORK_DOWNLOAD_PROTOCOL*, UINT32 id, VOID* out) {
  if (IsByteSetting(id)) {
    auto it = gSettings->bytes.find(id);
    if (it == gSettings->bytes.end()) return EFI_NOT_FOUND;
    *static_cast<UINT8*>(out) = it->second;
    return EFI_SUCCESS;
  }
  auto** text = static_cast<CHAR8**>(out);
  for (UINT32 nullId : gSettings->nullStrings)
    if (nullId == id) return *text = nullptr, EFI_SUCCESS;
  auto it = gSettings->strings.find(id);
  if (it == gSettings->strings.end()) return EFI_NOT_FOUND;
  VOID* buffer = nullptr;
  host::Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, it->second.size() + 1, &buffer);
  std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
  *text = static_cast<CHAR8*>(buffer);
  return EFI_SUCCESS;
}

NETWORK_DOWNLOAD_PROTOCOL gDownload = {GetStatusText, Reserved, Download,   Reserved,
                                       Reserved,      Reserved, SetSetting, GetSetting};

FreedSecretWatch* gWatch = nullptr;

}  // namespace

FreedSecretWatch::FreedSecretWatch(host::Platform& platform, std::vector<UINT8> prefix)
    : bs_(platform.BootServices()), original_(bs_->FreePool), prefix_(std::move(prefix)) {
  gWatch = this;
  bs_->FreePool = WatchedFreePool;
}

FreedSecretWatch::~FreedSecretWatch() {
  bs_->FreePool = original_;
  gWatch = nullptr;
}

EFI_STATUS EFIAPI FreedSecretWatch::WatchedFreePool(VOID* buffer) {
  if (buffer != nullptr && std::memcmp(buffer, gWatch->prefix_.data(), gWatch->prefix_.size()) == 0) ++gWatch->hits_;
  return gWatch->original_(buffer);
}

GroupCalls& Calls() {
  static GroupCalls calls;
  return calls;
}

DownloadSettings& InstallDownloadSettings(host::Platform& platform) {
  gSettings = std::make_unique<DownloadSettings>();
  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(platform.BootServices()->InstallProtocolInterface(&handle, &NETWORK_DOWNLOAD_PROTOCOL_GUID,
                                                              EFI_NATIVE_INTERFACE, &gDownload),
            EFI_SUCCESS);
  return *gSettings;
}

RecoveryTest::RecoveryTest() { Restart(); }

void RecoveryTest::Restart() {
  platform.reset();
  platform = std::make_unique<host::Platform>();
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallPcdService(*platform);
  Calls() = {};
  mRecoveryRun = {};
}

RecoveryTest::~RecoveryTest() { platform.reset(); }

std::optional<std::vector<UINT8>> RecoveryTest::Variable(const std::u16string& name, const EFI_GUID& guid) {
  UINTN size = 0;
  auto* rt = platform->RuntimeServices();
  EFI_GUID g = guid;
  std::u16string n = name;
  if (rt->GetVariable(n.data(), &g, nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return std::nullopt;
  std::vector<UINT8> bytes(size);
  UINT32 attributes = 0;
  if (EFI_ERROR(rt->GetVariable(n.data(), &g, &attributes, &size, bytes.data()))) return std::nullopt;
  return bytes;
}

void RecoveryTest::SetVariable(const std::u16string& name, const EFI_GUID& guid, UINT32 attributes,
                               std::vector<UINT8> bytes) {
  EFI_GUID g = guid;
  std::u16string n = name;
  ASSERT_EQ(platform->RuntimeServices()->SetVariable(n.data(), &g, attributes, bytes.size(), bytes.data()),
            EFI_SUCCESS);
}

std::optional<UINT64> RecoveryTest::Pcd(UINTN token, bool boolean) {
  return host::CurrentPcds().Get(&RECOVERY_NETWORK_PCD_GUID, token,
                                 boolean ? host::PcdWidth::Boolean : host::PcdWidth::Uint64);
}

}  // namespace recovery_test
