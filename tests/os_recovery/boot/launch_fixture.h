// A host platform for the recovery screens and the boot path: HII, consoles, the recovery
// dialog components, a scripted dialog protocol and the driver's strings registered; plus
// what the tests fake of the driver's other module groups.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/console/consoles.h"
#include "platform/host/platform.h"
#include "platform/host/recovery_dialogs/recovery_dialogs.h"
#include "tests/os_recovery/screens/fake_dialog.h"

// Log errors the launch reported through the status/log group (faked here).
extern std::vector<UINT8> gLoggedRecoveryErrors;
// What the faked fast-boot test of the start-up group answers.
extern bool gFastBootPathActive;

class RecoveryLaunchTest : public ::testing::Test {
 protected:
  explicit RecoveryLaunchTest(bool withDialog = true, const host::RecoveryDialogOptions& dialogs = {});
  ~RecoveryLaunchTest() override;

  // "PlatformLang" for the HII lookups.
  void SetLanguage(const std::string& language);
  // A variable in the EFI global namespace (NV | BS | RT).
  void SetGlobalVariable(const std::u16string& name, const std::vector<UINT8>& bytes);
  std::optional<std::vector<UINT8>> GlobalVariable(const std::u16string& name);
  void SetPlatformVariable(const std::u16string& name, const std::vector<UINT8>& bytes);
  std::optional<std::vector<UINT8>> PlatformVariable(const std::u16string& name);
  // Runs `action`; the reset it asked for, if any.
  std::optional<EFI_RESET_TYPE> ResetDuring(const std::function<void()>& action);
  // Types `text` on the console keyboard (UnicodeChar keys; '\r' is Enter).
  void Type(const std::u16string& text);

  std::unique_ptr<host::Platform> platform;
  std::unique_ptr<host::Consoles> consoles;
  std::unique_ptr<FakeDialog> dialog;
};
