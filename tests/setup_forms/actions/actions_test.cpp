// The actions that save, apply or restore settings, leave setup, or touch the CMOS bank.
#include <cstring>

#include "actions_fixture.h"
#include "platform/host/components/audio_alert_service.h"
#include "platform/host/components/extended_cmos_model.h"
#include "setup_forms/actions/actions.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"

namespace {

using host::SettingsCall;

class DefaultsAndExitTest : public ActionsTest {
 protected:
  std::vector<SettingsCall> SettingsCalls() const {
    std::vector<SettingsCall> calls;
    for (const auto& record : services_->settings->Calls()) calls.push_back(record.call);
    return calls;
  }
};

TEST_F(DefaultsAndExitTest, SaveCustomDefaultsCopiesEveryBrowserStoreOnce) {
  std::vector<UINT8> tags(324, 0x5A);
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_TAGS", tags);
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions", std::vector<UINT8>(16, 3));
  // VELK_BootOptions is declared by a form set but the browser has no copy: it is skipped.
  unsigned before = SetVariableCalls();
  EXPECT_EQ(Press(QuestionSaveCustomDefaults), EFI_SUCCESS);
  UINT32 attributes = 0;
  EXPECT_EQ(Variable(u"VELK_TAGS_CUSTOM_BS", PLATFORM_VARIABLE_GUID, &attributes), tags);
  EXPECT_EQ(attributes, EFI_VARIABLE_BOOTSERVICE_ACCESS);
  EXPECT_EQ(Variable(u"VELK_SecurityOptions_CUSTOM_BS", PLATFORM_VARIABLE_GUID), std::vector<UINT8>(16, 3));
  EXPECT_FALSE(Variable(u"VELK_BootOptions_CUSTOM_BS", PLATFORM_VARIABLE_GUID));
  EXPECT_EQ(SetVariableCalls() - before, 2u);  // the shared VELK_TAGS store is written once
  EXPECT_EQ(SettingsCalls(), std::vector<SettingsCall>{SettingsCall::CustomDefaultsSaved});
  EXPECT_FALSE(ResetHappened());
  // The user is told that the defaults were saved.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, Text(StrSaveCustomDefaults));
  EXPECT_EQ(Messages()[0].lines, std::vector<std::u16string>{Text(StrCustomDefaultsSaved)});
}

TEST_F(DefaultsAndExitTest, ApplyDefaultsCallTheServiceThenResetCold) {
  SetVariable(u"VELK_TAGS", PLATFORM_VARIABLE_GUID, std::vector<UINT8>(324, 1));
  SetVariable(u"VELK_TAGS_CUSTOM_BS", PLATFORM_VARIABLE_GUID, std::vector<UINT8>(324, 2), 2);
  EXPECT_EQ(Press(QuestionApplyCustomDefaults), EFI_SUCCESS);
  EXPECT_TRUE(ResetHappened());
  EXPECT_EQ(reset_->type, EfiResetCold);
  EXPECT_EQ(Variable(u"VELK_TAGS", PLATFORM_VARIABLE_GUID), std::vector<UINT8>(324, 2));

  reset_.reset();
  EXPECT_EQ(Press(QuestionApplyFactoryDefaults), EFI_SUCCESS);
  EXPECT_TRUE(ResetHappened());
  EXPECT_EQ(SettingsCalls(),
            (std::vector<SettingsCall>{SettingsCall::ApplyCustomDefaults, SettingsCall::ApplyFactoryDefaults}));
  for (const auto& record : services_->settings->Calls()) {
    EXPECT_EQ(record.itemKind, SETTINGS_REQUEST_ITEM_KIND);
    EXPECT_EQ(record.dataSize, 0u);
  }
}

TEST_F(DefaultsAndExitTest, FactoryDefaultsAreTheConfiguredValues) {
  ActionsPlatformOptions options;
  options.services.settings.factoryDefaults = {{PLATFORM_VARIABLE_GUID, u"VELK_BootOptions", {0, 0, 1, 0, 0, 0}}};
  Boot(options);
  SetVariable(u"VELK_BootOptions", PLATFORM_VARIABLE_GUID, std::vector<UINT8>(6, 0));
  Press(QuestionApplyFactoryDefaults);
  EXPECT_TRUE(ResetHappened());
  EXPECT_EQ(Variable(u"VELK_BootOptions", PLATFORM_VARIABLE_GUID), (std::vector<UINT8>{0, 0, 1, 0, 0, 0}));
}

TEST_F(DefaultsAndExitTest, FactoryDefaultsResetEvenWithoutTheSettingsService) {
  ActionsPlatformOptions options;
  options.services.settingsService = false;
  Boot(options);
  Press(QuestionApplyFactoryDefaults);
  EXPECT_TRUE(ResetHappened());
}

TEST_F(DefaultsAndExitTest, ExitQuestionsResetOnlyWhenConfirmed) {
  struct Case {
    EFI_QUESTION_ID question;
    std::optional<bool> answer;
    bool reset;
  } cases[] = {
      {QuestionSaveChangesAndExit, true, true},   {QuestionSaveChangesAndExit, false, false},
      {QuestionSaveChangesAndExit, std::nullopt, false}, {QuestionOptionRomExit, true, true},
      {QuestionOptionRomExit, false, false},
  };
  for (const auto& c : cases) {
    ActionsPlatformOptions options;
    options.exitAnswer = c.answer;
    Boot(options);
    host::CurrentExtendedCmos().SetByte(109, 0x44);
    EXPECT_EQ(Press(c.question), EFI_SUCCESS);
    EXPECT_EQ(ResetHappened(), c.reset) << std::hex << c.question;
    if (c.question == QuestionOptionRomExit) {
      EXPECT_EQ(host::CurrentExtendedCmos().Byte(109), c.reset ? 0x0D : 0x44);
    }
  }
}

TEST_F(DefaultsAndExitTest, OptionRomExitWritesTheBootRequestWithoutTouchingTheChecksum) {
  host::ExtendedCmos& cmos = host::CurrentExtendedCmos();
  cmos.SetByte(108, 7);
  cmos.SetByte(110, 7);
  cmos.SetByte(94, 0x12);
  cmos.SetByte(95, 0x34);
  Press(QuestionOptionRomExit);
  EXPECT_EQ(cmos.Byte(109), 0x0D);
  EXPECT_EQ(cmos.Byte(108), 0);
  EXPECT_EQ(cmos.Byte(110), 0);
  EXPECT_EQ(cmos.Byte(94), 0x12);
  EXPECT_EQ(cmos.Byte(95), 0x34);
}

TEST_F(DefaultsAndExitTest, FastBootIsMirroredIntoBitZeroOfCmos107) {
  host::ExtendedCmos& cmos = host::CurrentExtendedCmos();
  cmos.SetByte(107, 0xF0);
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_BootOptions", {0, 0, 1, 0, 0, 0});
  EXPECT_EQ(Press(QuestionFastBoot), EFI_SUCCESS);
  EXPECT_EQ(cmos.Byte(107), 0xF1);
  BrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_BootOptions")[2] = 2;  // anything but 1 is off
  EXPECT_EQ(Press(QuestionFastBoot), EFI_SUCCESS);
  EXPECT_EQ(cmos.Byte(107), 0xF0);
}

TEST_F(DefaultsAndExitTest, FastBootWithoutTheBrowserCopyIsNotFound) {
  host::CurrentExtendedCmos().SetByte(107, 0x01);
  EXPECT_EQ(Press(QuestionFastBoot), EFI_NOT_FOUND);
  EXPECT_EQ(host::CurrentExtendedCmos().Byte(107), 0x01);
}

TEST_F(DefaultsAndExitTest, LocalMediaUpdateAnswersWithTheServiceStatus) {
  ActionsPlatformOptions options;
  options.services.localMediaUpdate = EFI_DEVICE_ERROR;
  Boot(options);
  EXPECT_EQ(Press(QuestionLocalMediaUpdate), EFI_DEVICE_ERROR);
  EXPECT_EQ(services_->localMediaUpdates, 1u);
  options.services.localMediaUpdate = std::nullopt;
  Boot(options);
  EXPECT_EQ(Press(QuestionLocalMediaUpdate), EFI_NOT_FOUND);
}

std::vector<UINT8> gLoadedPath;
BOOLEAN gBootPolicy = FALSE;
EFI_STATUS EFIAPI RecordingLoadImage(BOOLEAN bootPolicy, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL* path, VOID*, UINTN,
                                     EFI_HANDLE*) {
  gBootPolicy = bootPolicy;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  size_t length = 0;
  while (true) {  // up to and including the end node
    UINT16 nodeLength = static_cast<UINT16>(bytes[length + 2] | bytes[length + 3] << 8);
    bool end = bytes[length] == 0x7F && bytes[length + 1] == 0xFF;
    length += nodeLength;
    if (end || nodeLength < 4) break;
  }
  gLoadedPath.assign(bytes, bytes + length);
  return EFI_NOT_FOUND;
}

TEST_F(DefaultsAndExitTest, DiagnosticsLoadsTheApplicationFromTheDriversVolumeAndAlwaysSucceeds) {
  gLoadedPath.clear();
  platform_->BootServices()->LoadImage = RecordingLoadImage;
  EXPECT_EQ(Press(QuestionSystemDiagnostics), EFI_SUCCESS);
  EXPECT_FALSE(ResetHappened());
  EXPECT_TRUE(gBootPolicy);
  // The path ends with the firmware-volume file node of the application, then the end node.
  ASSERT_GE(gLoadedPath.size(), 24u);
  const UINT8* file = gLoadedPath.data() + gLoadedPath.size() - 24;
  EXPECT_EQ(file[0], 0x04);
  EXPECT_EQ(file[1], 0x06);
  EXPECT_EQ(file[2], 0x14);
  EXPECT_EQ(std::memcmp(file + 4, &DIAGNOSTICS_APP_FILE_GUID, sizeof(EFI_GUID)), 0);
}

// ---- Restore security settings behind the administrator check ----
class RestoreSecurityTest : public DefaultsAndExitTest {
 protected:
  void BootWithAdmin(std::vector<UINT8> audio = {1, 1}) {
    ActionsPlatformOptions options;
    options.services.passwords.passwords[u"AdminPW"] = u"Adm1n!";
    options.services.passwords.hashIterations = 1;
    Boot(options);
    SetVariable(u"VELK_AudioAlert", PLATFORM_VARIABLE_GUID, std::move(audio));
  }
};

TEST_F(RestoreSecurityTest, TheRightAdministratorPasswordRestoresAndResets) {
  BootWithAdmin();
  Type(u"Adm1n!");
  Press(QuestionRestoreSecurityYes);
  EXPECT_TRUE(ResetHappened());
  ASSERT_EQ(services_->settings->Calls().size(), 1u);
  EXPECT_EQ(services_->settings->Calls()[0].call, SettingsCall::RestoreSecurityDefaults);
  EXPECT_EQ(services_->settings->Calls()[0].dataSize, 12u);
  EXPECT_FALSE(services_->passwords->IsSet(u"AdminPW"));
  EXPECT_EQ(services_->passwords->CommitCount(PASSWORD_DISCARD), 1u);
  EXPECT_EQ(host::CurrentAudioAlert().Count(host::AlertSound::Success), 1u);
  EXPECT_TRUE(Inputs().at(0).password);
  EXPECT_EQ(Inputs().at(0).title, Text(StrAdminPassword));
}

TEST_F(RestoreSecurityTest, AWrongPasswordShowsInvalidCredentialsAndRestoresNothing) {
  BootWithAdmin();
  Type(u"guess");
  EXPECT_EQ(Press(QuestionRestoreSecurity), EFI_ACCESS_DENIED);
  EXPECT_FALSE(ResetHappened());
  EXPECT_TRUE(services_->settings->Calls().empty());
  EXPECT_TRUE(services_->passwords->IsSet(u"AdminPW"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, Text(StrAdminCredentials));
  EXPECT_EQ(Messages()[0].lines, std::vector<std::u16string>{Text(StrInvalidCredentials)});
  EXPECT_EQ(host::CurrentAudioAlert().Count(host::AlertSound::Failure), 1u);
}

TEST_F(RestoreSecurityTest, ACancelledPromptFailsWithoutAMessage) {
  BootWithAdmin();
  CancelInput();
  EXPECT_EQ(Press(QuestionRestoreSecurity), EFI_ACCESS_DENIED);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(ResetHappened());
}

TEST_F(RestoreSecurityTest, NoSoundUnlessBothAlertBytesAreSet) {
  BootWithAdmin({1, 0});
  Type(u"guess");
  Press(QuestionRestoreSecurity);
  EXPECT_EQ(host::CurrentAudioAlert().Count(host::AlertSound::Failure), 0u);
}

TEST_F(RestoreSecurityTest, MaintenanceModeAsksForNoPassword) {
  BootWithAdmin();
  SetVariable(u"SmcInProgress", PLATFORM_VARIABLE_GUID, {1});
  Press(QuestionRestoreSecurity);
  EXPECT_TRUE(Inputs().empty());
  EXPECT_TRUE(ResetHappened());
  ASSERT_EQ(services_->settings->Calls().size(), 1u);
  EXPECT_EQ(services_->settings->Calls()[0].dataSize, 0u);
}

EFI_STATUS EFIAPI FailingGetRecord(const CHAR16*, UINT32*, UINTN*, VOID*, UINTN*) { return EFI_DEVICE_ERROR; }

TEST_F(RestoreSecurityTest, APasswordServiceThatCannotAnswerFailsTheCheck) {
  BootWithAdmin();
  Patch(PASSWORD_SERVICES_PROTOCOL_GUID, &PASSWORD_SERVICES_PROTOCOL::GetPasswordRecord,
        static_cast<PASSWORD_GET_RECORD>(FailingGetRecord));
  EXPECT_EQ(Press(QuestionRestoreSecurity), EFI_ACCESS_DENIED);
  EXPECT_FALSE(ResetHappened());
  EXPECT_TRUE(services_->settings->Calls().empty());
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(RestoreSecurityTest, NoAdministratorPasswordNeedsNoPrompt) {
  Press(QuestionRestoreSecurity);
  EXPECT_TRUE(Inputs().empty());
  EXPECT_TRUE(ResetHappened());
}

TEST_F(RestoreSecurityTest, TheOtherCredentialStandsInForThePassword) {
  ActionsPlatformOptions options;
  options.services.passwords.passwords = {{u"AdminPW", u"Adm1n!"}, {u"DavaLocalUser1", u"user"}};
  options.services.passwords.hashIterations = 1;
  options.services.credentialMode = EFI_SUCCESS;
  Boot(options);
  Press(QuestionRestoreSecurity);
  EXPECT_TRUE(Inputs().empty());
  EXPECT_TRUE(ResetHappened());
  EXPECT_EQ(services_->credentialRequests, 1u);

  options.services.credentialMode = EFI_ACCESS_DENIED;
  Boot(options);
  EXPECT_EQ(Press(QuestionRestoreSecurity), EFI_ACCESS_DENIED);
  EXPECT_FALSE(ResetHappened());
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace
