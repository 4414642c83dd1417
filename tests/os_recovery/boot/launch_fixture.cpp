#include "tests/os_recovery/boot/launch_fixture.h"

#include "lib/globals.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/run/triggers.h"
#include "platform/host/hii/hii_services.h"
#include "velk/platform_variables.h"

// ---- Fakes of the other module groups ------------------------------------------------------
RECOVERY_RUN_STATE mRecoveryRun;
EFI_HII_HANDLE mRecoveryStrings;
UINT8 mRecoveryRequestData[32];
UINT8 mRecoveryLoadOptions[34];
std::vector<UINT8> gLoggedRecoveryErrors;

bool gFastBootPathActive = false;

VOID SetRecoveryLogError(UINT8 Code) { gLoggedRecoveryErrors.push_back(Code); }
BOOLEAN FastBootPathActive() { return gFastBootPathActive; }

// ---- Fixture --------------------------------------------------------------------------------
namespace {
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

std::optional<std::vector<UINT8>> ReadVariable(const std::u16string& name, const EFI_GUID& guid) {
  UINTN size = 0;
  UINT8 probe;
  if (gRT->GetVariable(name.c_str(), &guid, nullptr, &size, &probe) != EFI_BUFFER_TOO_SMALL) return std::nullopt;
  std::vector<UINT8> bytes(size);
  if (EFI_ERROR(gRT->GetVariable(name.c_str(), &guid, nullptr, &size, bytes.data()))) return std::nullopt;
  return bytes;
}
}  // namespace

RecoveryLaunchTest::RecoveryLaunchTest(bool withDialog, const host::RecoveryDialogOptions& dialogs) {
  platform = std::make_unique<host::Platform>();
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  consoles = host::InstallConsoles(*platform);
  host::InstallRecoveryDialogs(*platform, dialogs);
  if (withDialog) dialog = std::make_unique<FakeDialog>(*platform);
  mRecoveryRun = {};
  mRecoveryRun.ProgressSource = RecoverySourceNone;
  mRecoveryStrings = nullptr;
  std::fill(std::begin(mRecoveryRequestData), std::end(mRecoveryRequestData), 0);
  std::fill(std::begin(mRecoveryLoadOptions), std::end(mRecoveryLoadOptions), 0);
  gLoggedRecoveryErrors.clear();
  gFastBootPathActive = false;
  EXPECT_EQ(RegisterRecoveryStrings(), EFI_SUCCESS);
}

RecoveryLaunchTest::~RecoveryLaunchTest() {
  dialog.reset();
  consoles.reset();
  platform.reset();
  VelkLibInit(nullptr, nullptr);
}

void RecoveryLaunchTest::SetLanguage(const std::string& language) {
  ASSERT_EQ(gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE,
                             EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, language.size() + 1,
                             language.c_str()),
            EFI_SUCCESS);
}

void RecoveryLaunchTest::SetGlobalVariable(const std::u16string& name, const std::vector<UINT8>& bytes) {
  ASSERT_EQ(gRT->SetVariable(name.c_str(), &EFI_GLOBAL_VARIABLE, kNvBsRt, bytes.size(), bytes.data()), EFI_SUCCESS);
}

std::optional<std::vector<UINT8>> RecoveryLaunchTest::GlobalVariable(const std::u16string& name) {
  return ReadVariable(name, EFI_GLOBAL_VARIABLE);
}

void RecoveryLaunchTest::SetPlatformVariable(const std::u16string& name, const std::vector<UINT8>& bytes) {
  ASSERT_EQ(gRT->SetVariable(name.c_str(), &PLATFORM_VARIABLE_GUID, kNvBsRt, bytes.size(), bytes.data()),
            EFI_SUCCESS);
}

std::optional<std::vector<UINT8>> RecoveryLaunchTest::PlatformVariable(const std::u16string& name) {
  return ReadVariable(name, PLATFORM_VARIABLE_GUID);
}

std::optional<EFI_RESET_TYPE> RecoveryLaunchTest::ResetDuring(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::ResetRequest& reset) {
    return reset.type;
  }
  return std::nullopt;
}

void RecoveryLaunchTest::Type(const std::u16string& text) {
  for (char16_t c : text) consoles->Keys().Push(0, c);
}
