// The failure screen at the end of a failed run: the sentence per status, the file line,
// the buttons by bit, the drained keyboard and the repeated question.
#include <gtest/gtest.h>

#include "hii/mSecureBootNotice.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "os_recovery/run/recovery_steps.h"
#include "os_recovery/screens/screens.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "velk/os_recovery.h"
#include "velk/recovery_network.h"

namespace {

using Texts = std::vector<std::u16string>;

class FailureScreenTest : public RecoveryLaunchTest {
 protected:
  // The screen's call for Error, answered with Answer.
  DialogCall Show(EFI_STATUS error, DialogAnswer answer = {EFI_SUCCESS, 1}, UINT64* selection = nullptr) {
    dialog->calls.clear();
    dialog->answers = {answer};
    UINT64 chosen = 0;
    EXPECT_EQ(ShowRecoveryFailureScreen(error, selection != nullptr ? selection : &chosen), answer.status);
    return dialog->calls.empty() ? DialogCall{} : dialog->Last();
  }
};

EFI_STATUS EFIAPI NetworkStatusText(UINT64 status, CHAR16** text) {
  const std::u16string made = status == 0xC000000000010093ull ? u"The IPv4 address is not valid." : u"";
  if (made.empty()) return EFI_NOT_FOUND;
  *text = static_cast<CHAR16*>(AllocateCopyPool((made.size() + 1) * sizeof(CHAR16), made.c_str()));
  return EFI_SUCCESS;
}

TEST_F(FailureScreenTest, StatusSentences) {
  struct Case {
    EFI_STATUS status;
    std::u16string text;
  } cases[] = {
      {EFI_SUCCESS, u"Success"},
      {EFI_UNSUPPORTED, u"It is only supported to execute a Network Bootstrap Application(NBP)"},
      {EFI_ABORTED, u"The operation was canceled by the user."},
      {EFI_NOT_FOUND, u"Velk Internal Error - 800000000000000E"},
      {RECOVERY_DOWNLOAD_URL_MISSING, u"Download URL is not configured"},
      {RECOVERY_FILE_COPY_FAILED, u"There was an error copying a file."},
      {RECOVERY_NO_VALID_MANIFEST, u"There was an error finding any valid manifest."},
      {RECOVERY_NO_LOCAL_RECOVERY, u"No recovery source was found."},
      {RECOVERY_LOCAL_RECOVERY_FAILED, u"Local recovery failed to launch."},
      {0xC300000000000013ull, u"Velk Internal Error - C300000000000013"},
      {0xC000000000010093ull, u"Velk Internal Error - C000000000010093"},  // no download service yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.status);
    const DialogCall call = Show(c.status);
    ASSERT_FALSE(call.lines.empty());
    EXPECT_EQ(call.lines[0], u"Execution Status: " + c.text);
  }

  NETWORK_DOWNLOAD_PROTOCOL download = {NetworkStatusText};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &NETWORK_DOWNLOAD_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &download),
            EFI_SUCCESS);
  EXPECT_EQ(Show(0xC000000000010093ull).lines[0], u"Execution Status: The IPv4 address is not valid.");
  EXPECT_EQ(Show(0xC000000000010094ull).lines[0], u"Execution Status: Velk Internal Error - C000000000010094");
  gBS->UninstallProtocolInterface(handle, &NETWORK_DOWNLOAD_PROTOCOL_GUID, &download);
}

TEST_F(FailureScreenTest, FileLineOnlyForFileErrorsWithAFileBeingFetched) {
  EXPECT_EQ(Show(RECOVERY_FILE_READ_FAILED).lines,
            (Texts{u"Execution Status: There was an error reading a file from disk.", u""}));
  mRecoveryRun.CurrentFile = u"\\efi\\boot\\bootx64.efi";
  EXPECT_EQ(Show(RECOVERY_FILE_READ_FAILED).lines,
            (Texts{u"Execution Status: There was an error reading a file from disk.", u"File: \\efi\\boot\\bootx64.efi",
                   u""}));
  EXPECT_EQ(Show(RECOVERY_SIGNATURE_INVALID).lines.size(), 2u);  // not a file error
}

TEST_F(FailureScreenTest, OkOnlyOrOkCancelWithTheTimedCentredChoice) {
  DialogCall call = Show(RECOVERY_BOOT_FAILED);
  EXPECT_EQ(call.slot, 9);
  EXPECT_EQ(call.title, u"Velk Rekuvo Failed");
  EXPECT_EQ(call.buttons, Texts{u"Ok"});
  EXPECT_EQ(call.values, std::vector<UINT64>{1});
  EXPECT_FALSE(call.buttonKeys);
  EXPECT_FALSE(call.vertical);
  EXPECT_TRUE(call.centre);
  EXPECT_EQ(call.defaultButton, 0);
  EXPECT_TRUE(call.showCountdown);
  EXPECT_EQ(call.timeout, 30);

  UINT64 selection = 0;
  call = Show(RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, {EFI_SUCCESS, 2}, &selection);
  EXPECT_EQ(selection, 2u);  // Cancel: the run takes its cancel path
  EXPECT_EQ(call.buttons, (Texts{u"Ok", u"Cancel"}));
  EXPECT_EQ(call.values, (std::vector<UINT64>{1, 2}));
  ASSERT_EQ(call.lines.size(), 3u);
  EXPECT_EQ(call.lines[1], u"Select \"OK\" to continue or \"Cancel\" to end the recovery process.");
  EXPECT_EQ(call.lines[2], u"");

  SetLanguage("de-DE");
  call = Show(RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED);
  EXPECT_EQ(call.buttons, (Texts{u"OK", u"Abbrechen"}));
  EXPECT_EQ(call.title, u"Velk Rekuvo fehlgeschlagen");
  EXPECT_EQ(call.lines[0].substr(0, 19), u"Ausführungsstatus: ");
  // The shared button package was published once.
  PoolPtr<EFI_HII_HANDLE> handles(HiiGetHiiHandles(&BUTTON_LABEL_PACKAGE_GUID));
  ASSERT_TRUE(handles);
  EXPECT_EQ(handles[1], nullptr);
}

TEST_F(FailureScreenTest, AsksAgainWithAFreshKeyboardUntilAButtonIsChosen) {
  consoles->Keys().Push(0, u'\r');
  consoles->Keys().Push(0, u'x');
  size_t pendingAtCall = 99;
  dialog->onChoice = [&](const DialogCall&) {
    pendingAtCall = consoles->Keys().Size();
    consoles->Keys().Push(0, u'y');  // typed during the dialog
  };
  dialog->answers = {{EFI_SUCCESS, 4}, {EFI_SUCCESS, 1}};
  UINT64 selection = 0;
  EXPECT_EQ(ShowRecoveryFailureScreen(RECOVERY_BOOT_FAILED, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1u);
  EXPECT_EQ(dialog->calls.size(), 2u);
  EXPECT_EQ(pendingAtCall, 0u);

  for (EFI_STATUS ending : {EFI_TIMEOUT, EFI_ABORTED, EFI_DEVICE_ERROR}) {
    dialog->calls.clear();
    dialog->answers = {{ending, 1}};
    EXPECT_EQ(ShowRecoveryFailureScreen(RECOVERY_BOOT_FAILED, &selection), ending);
    EXPECT_EQ(dialog->calls.size(), 1u);
  }
}

TEST_F(FailureScreenTest, ButtonLabelsPublishedByOthersAreUsed) {
  // Another component's package under the shared GUID (here with other texts at the same ids).
  ASSERT_NE(PublishStringPackages(&BUTTON_LABEL_PACKAGE_GUID, mSecureBootNotice, mSecureBootNoticeSize), nullptr);
  EXPECT_EQ(Show(RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED).buttons,
            (Texts{u"Secure boot", u"Please type in and enter the below number for authorization."}));
  PoolPtr<EFI_HII_HANDLE> handles(HiiGetHiiHandles(&BUTTON_LABEL_PACKAGE_GUID));
  ASSERT_TRUE(handles);
  EXPECT_EQ(handles[1], nullptr);  // ours was not added beside it
}

class NoDialogTest : public RecoveryLaunchTest {
 protected:
  NoDialogTest() : RecoveryLaunchTest(false) {}
};

TEST_F(NoDialogTest, EveryScreenReportsNotFoundAndTakesNoAction) {
  UINT64 selection = 0;
  EXPECT_EQ(ShowSourcePrompt(1, TRUE, &selection), EFI_NOT_FOUND);
  EXPECT_EQ(selection, 2u);
  EXPECT_FALSE(ResetDuring([] { EXPECT_EQ(ShowRecoveryFailedDialog(1), EFI_NOT_FOUND); }));
  EXPECT_FALSE(ResetDuring([] { EXPECT_EQ(ShowBootFailureNoticeScreen(0), EFI_NOT_FOUND); }));
  EXPECT_EQ(ShowAdministratorFailureDialog(5, &selection), EFI_NOT_FOUND);
  EXPECT_EQ(ShowRecoveryFailureScreen(RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED, &selection), EFI_NOT_FOUND);
  ShowDownloadRetryDialog(3);
  ShowRecoveryProgress(100, 50);
}

}  // namespace
