// The 4-digit confirmation before a boot-failure recovery and the Secure Boot notice, both
// through the platform's code-confirmation window on the text console.
#include <gtest/gtest.h>

#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/boot/boot_option.h"
#include "os_recovery/screens/screens.h"
#include "tests/os_recovery/boot/boot_test_support.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "velk/platform_mode.h"

namespace {

constexpr UINT16 kScanEscape = 0x17;

bool ScreenShows(const host::Consoles& consoles, const std::string& text) {
  for (const std::string& line : consoles.ScreenLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class CodeConfirmTest : public RecoveryLaunchTest {
 protected:
  CodeConfirmTest() : RecoveryLaunchTest(true, Options()) {}
  static host::RecoveryDialogOptions Options() {
    host::RecoveryDialogOptions options;
    options.codeSeed = 77;
    return options;
  }
  std::u16string ExpectedCode() {
    host::CodeConfirmDialog twin(Options());
    const std::string code = twin.NextCode(4);
    return std::u16string(code.begin(), code.end());
  }
};

TEST_F(CodeConfirmTest, ConfirmedOnlyByTheNumberShown) {
  const std::u16string code = ExpectedCode();
  Type(code + u"\r");
  EXPECT_TRUE(ConfirmRecoveryCode());
  EXPECT_EQ(host::CurrentCodeConfirmDialog().LastCode(), std::string(code.begin(), code.end()));
  EXPECT_TRUE(ScreenShows(*consoles, "No operating system was found on this system."));
  EXPECT_TRUE(ScreenShows(*consoles, "WARNING: This operation will destroy the existing content on the drive."));
  EXPECT_TRUE(ScreenShows(*consoles, "enter the 4-digit code shown below"));
  EXPECT_TRUE(ScreenShows(*consoles, std::string(code.begin(), code.end())));
  const auto& marks = host::CurrentDialogBracket().Marks();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[0].begin);
  EXPECT_FALSE(marks[1].begin);
}

TEST_F(CodeConfirmTest, WrongNumberOrEscDeclines) {
  const std::u16string code = ExpectedCode();
  std::u16string wrong = code;
  wrong[0] = wrong[0] == u'9' ? u'0' : static_cast<char16_t>(wrong[0] + 1);
  Type(wrong + u"\r");
  EXPECT_FALSE(ConfirmRecoveryCode());
  consoles->Keys().Push(kScanEscape, 0);
  EXPECT_FALSE(ConfirmRecoveryCode());
}

class NoCodeServiceTest : public RecoveryLaunchTest {
 protected:
  NoCodeServiceTest() : RecoveryLaunchTest(true, Options()) {}
  static host::RecoveryDialogOptions Options() {
    host::RecoveryDialogOptions options;
    options.codeConfirm = false;
    return options;
  }
};

TEST_F(NoCodeServiceTest, MissingServiceDeclines) { EXPECT_FALSE(ConfirmRecoveryCode()); }

BOOLEAN EFIAPI InSpecialMode() { return TRUE; }

TEST_F(CodeConfirmTest, SecureBootNoticeWaitsForEnterAndTakesItsPackageAway) {
  SetGlobalVariable(u"SecureBoot", {1});
  Type(u"a\r");
  ShowSecureBootNotice();
  EXPECT_TRUE(consoles->Keys().Empty());  // 'a' did not close it, Enter did
  EXPECT_TRUE(ScreenShows(*consoles, "Secure boot"));
  EXPECT_TRUE(ScreenShows(*consoles, "Selected boot image did not authenticate."));
  EXPECT_TRUE(ScreenShows(*consoles, "Please press enter to attempt boot to next device."));
  EXPECT_EQ(HiiGetHiiHandles(&SECURE_BOOT_NOTICE_PACKAGE_GUID), nullptr);
  EXPECT_EQ(host::CurrentDialogBracket().Marks().size(), 2u);
}

TEST_F(CodeConfirmTest, SecureBootNoticeSkippedWhenOffOrInSpecialMode) {
  Type(u"\r");
  SetGlobalVariable(u"SecureBoot", {0});
  ShowSecureBootNotice();
  EXPECT_FALSE(consoles->Keys().Empty());

  SetGlobalVariable(u"SecureBoot", {1});
  PLATFORM_MODE_QUERY_PROTOCOL query = {InSpecialMode};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &PLATFORM_MODE_QUERY_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &query),
            EFI_SUCCESS);
  ShowSecureBootNotice();
  EXPECT_FALSE(consoles->Keys().Empty());
  EXPECT_TRUE(host::CurrentDialogBracket().Marks().empty());
  gBS->UninstallProtocolInterface(handle, &PLATFORM_MODE_QUERY_PROTOCOL_GUID, &query);
}

EFI_STATUS gLoadImageAnswer = EFI_SUCCESS;
EFI_STATUS EFIAPI RefusingLoadImage(BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, VOID*, UINTN, EFI_HANDLE*) {
  return gLoadImageAnswer;
}

TEST_F(CodeConfirmTest, AnImageRefusedByVerificationBringsUpTheNotice) {
  SetGlobalVariable(u"SecureBoot", {1});
  const std::vector<UINT8> path = boot_test::MakePath(boot_test::PathKind::Disk);
  const EFI_IMAGE_LOAD realLoadImage = gBS->LoadImage;
  gBS->LoadImage = RefusingLoadImage;
  struct Case {
    EFI_STATUS refusal;
    bool notice;
  } cases[] = {{EFI_SECURITY_VIOLATION, true}, {EFI_ACCESS_DENIED, true}, {EFI_LOAD_ERROR, false}};
  for (const auto& c : cases) {
    consoles->Keys().Clear();
    Type(u"\r");
    gLoadImageAnswer = c.refusal;
    BOOT_LOAD_OPTION option;
    ASSERT_EQ(InitializeLoadOption(&option, 1, 0, 1, u"disk", reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(path.data()),
                                   nullptr, 0),
              EFI_SUCCESS);
    BootLoadOption(&option);
    EXPECT_EQ(option.Status, c.refusal);
    EXPECT_EQ(consoles->Keys().Empty(), c.notice) << std::hex << c.refusal;  // Enter closed the notice
    FreeLoadOption(&option);
  }
  gBS->LoadImage = realLoadImage;
}

}  // namespace
