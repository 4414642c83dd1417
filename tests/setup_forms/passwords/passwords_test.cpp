// Creating and changing the setup passwords, and their commit or discard on save.
#include "actions_fixture.h"
#include "platform/host/platform_services/platform_services.h"
#include "setup_forms/actions/actions.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"

namespace {

// Minimum length 6, a number required, spaces not allowed.
const std::vector<UINT8> kPolicy = {6, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class PasswordsTest : public ActionsTest {
 protected:
  void SetUp() override { BootWith({}); }
  void BootWith(std::map<std::u16string, std::u16string> passwords, EFI_STATUS writable = EFI_SUCCESS) {
    ActionsPlatformOptions options;
    options.services.passwords.passwords = std::move(passwords);
    options.services.passwords.writableStatus = writable;
    options.services.passwords.hashIterations = 1;
    Boot(options);
    SetVariable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID, kPolicy);
    SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions", kPolicy);
    SetVariable(u"Store", PLATFORM_VARIABLE_GUID, {1});
  }
  // A save of an unchanged store: the commit point of pending password changes.
  void Save() {
    std::u16string config = ConfigFor(PLATFORM_VARIABLE_GUID, u"Store", {1});
    EFI_STRING progress = nullptr;
    ASSERT_EQ(access_.RouteConfig(&access_, config.c_str(), &progress), EFI_SUCCESS);
  }
  host::PasswordService& Service() { return *services_->passwords; }
  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (const auto& message : Messages()) titles.push_back(message.lines.empty() ? u"" : message.lines[0]);
    return titles;
  }
};

TEST_F(PasswordsTest, CreateTakesEffectOnTheNextSaveOnly) {
  Type(u"secret1");
  Type(u"secret1");
  EXPECT_EQ(Press(QuestionCreateAdminPassword), EFI_SUCCESS);
  EXPECT_FALSE(Service().IsSet(u"AdminPW"));
  ASSERT_EQ(services_->passwordChanges.size(), 1u);
  EXPECT_EQ(services_->passwordChanges[0].name, u"AdminPW");
  EXPECT_EQ(services_->passwordChanges[0].set, 1);
  EXPECT_EQ(Inputs().at(0).title, Text(StrAdminPassword));
  EXPECT_EQ(Inputs().at(0).lines, std::vector<std::u16string>{Text(StrEnterAdminPassword)});
  EXPECT_EQ(Inputs().at(1).lines, std::vector<std::u16string>{Text(StrConfirmPassword)});
  EXPECT_TRUE(Inputs().at(0).password);
  EXPECT_EQ(Inputs().at(0).maxLength, PASSWORD_MAX_LENGTH);

  Save();
  EXPECT_TRUE(Service().Matches(u"AdminPW", u"secret1"));
  EXPECT_EQ(Service().CommitCount(PASSWORD_COMMIT), 1u);
  Save();  // the mark was consumed
  EXPECT_EQ(Service().CommitCount(PASSWORD_COMMIT), 1u);
}

TEST_F(PasswordsTest, CreateRefusalsShowTheirMessageAndMarkNothing) {
  struct Case {
    const char* what;
    std::u16string first, second;
    std::vector<EFI_STRING_ID> messageFirstLine;
  } cases[] = {
      {"different", u"secret1", u"secret2", {StrPasswordsDiffer}},
      {"empty", u"", u"", {StrPasswordEmpty}},
      {"breaks the policy", u"short", u"short", {StrPolicyError}},
  };
  for (const auto& c : cases) {
    messages_.clear();
    Type(c.first);
    Type(c.second);
    EXPECT_EQ(Press(QuestionCreatePowerOnPassword), c.messageFirstLine[0] == StrPolicyError ? EFI_SECURITY_VIOLATION
                                                                                             : EFI_SUCCESS)
        << c.what;
    ASSERT_EQ(Messages().size(), 1u) << c.what;
    EXPECT_EQ(Messages()[0].lines.at(0), Text(c.messageFirstLine[0])) << c.what;
    EXPECT_FALSE(Service().HasPendingChanges()) << c.what;
  }
  EXPECT_TRUE(services_->passwordChanges.empty());
  Save();
  EXPECT_EQ(Service().CommitCount(PASSWORD_COMMIT), 0u);
}

TEST_F(PasswordsTest, ThePolicyListNamesWhatThePolicyAsks) {
  Type(u"short");
  Type(u"short");
  Press(QuestionCreateAdminPassword);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].title, Text(StrPasswordPolicies));
  EXPECT_EQ(Messages()[0].lines,
            (std::vector<std::u16string>{Text(StrPolicyError), Text(StrPolicyCriteria),
                                         Text(StrPolicyMinimumLength) + u" : 6 characters", Text(StrPolicyNumber),
                                         Text(StrPolicyNoSpaces)}));
  EXPECT_EQ(Messages()[0].buttons, std::vector<std::u16string>{u"OK"});
}

TEST_F(PasswordsTest, CreateStopsBeforeAnyDialogWhenItCannotProceed) {
  BootWith({{u"AdminPW", u"secret1"}});
  EXPECT_EQ(Press(QuestionCreateAdminPassword), EFI_ALREADY_STARTED);
  BootWith({}, EFI_DEVICE_ERROR);
  EXPECT_EQ(Press(QuestionCreateAdminPassword), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_WRITE_PROTECTED);
  BootWith({}, EFI_ALREADY_STARTED);  // still writable
  Type(u"secret1");
  Type(u"secret1");
  EXPECT_EQ(Press(QuestionCreateAdminPassword), EFI_SUCCESS);
  EXPECT_TRUE(Inputs().size() == 2);
}

TEST_F(PasswordsTest, CreateNeedsTheBrowserCopyOfTheSecurityOptions) {
  stores_.clear();
  EXPECT_EQ(Press(QuestionCreateAdminPassword), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Inputs().empty());
}

TEST_F(PasswordsTest, ChangeWithAWrongOldPasswordAsksNothingMore) {
  BootWith({{u"PowerOnPW", u"secret1"}});
  Type(u"wrong");
  EXPECT_EQ(Press(QuestionChangePowerOnPassword), EFI_SUCCESS);
  EXPECT_EQ(Inputs().size(), 1u);
  EXPECT_EQ(Inputs()[0].title, Text(StrChangePowerOnPassword));
  EXPECT_EQ(Inputs()[0].lines, std::vector<std::u16string>{Text(StrOldPassword)});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].lines, std::vector<std::u16string>{Text(StrInvalidPassword)});
  EXPECT_FALSE(Service().HasPendingChanges());
}

TEST_F(PasswordsTest, ChangeToANewPasswordAndClearWithTwoEmptyEntries) {
  BootWith({{u"AdminPW", u"secret1"}});
  Type(u"secret1");
  Type(u"better2");
  Type(u"better2");
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_SUCCESS);
  Save();
  EXPECT_TRUE(Service().Matches(u"AdminPW", u"better2"));

  Type(u"better2");
  TypeNothing();
  TypeNothing();
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_SUCCESS);
  ASSERT_EQ(services_->passwordChanges.size(), 2u);
  EXPECT_EQ(services_->passwordChanges[1].set, 0);
  Save();
  EXPECT_FALSE(Service().IsSet(u"AdminPW"));
}

TEST_F(PasswordsTest, ChangeRefusalsKeepTheOldPassword) {
  struct Case {
    const char* what;
    std::u16string fresh, confirm;
    EFI_STRING_ID message;
    EFI_STATUS status;
  } cases[] = {
      {"confirmation differs", u"better2", u"better3", StrPasswordsDiffer, EFI_SUCCESS},
      {"confirmation empty", u"better2", u"", StrPasswordsDiffer, EFI_SUCCESS},
      {"only confirmation", u"", u"better2", StrPasswordsDiffer, EFI_SUCCESS},
      {"breaks the policy", u"bad", u"bad", StrPolicyError, EFI_SECURITY_VIOLATION},
  };
  for (const auto& c : cases) {
    BootWith({{u"AdminPW", u"secret1"}});
    Type(u"secret1");
    Type(c.fresh);
    Type(c.confirm);
    EXPECT_EQ(Press(QuestionChangeAdminPassword), c.status) << c.what;
    ASSERT_EQ(Messages().size(), 1u) << c.what;
    EXPECT_EQ(Messages()[0].lines.at(0), Text(c.message)) << c.what;
    Save();
    EXPECT_TRUE(Service().Matches(u"AdminPW", u"secret1")) << c.what;
  }
}

EFI_STATUS EFIAPI FailingChange(VOID*, UINT8, const CHAR16*, const CHAR16*) { return EFI_DEVICE_ERROR; }

TEST_F(PasswordsTest, AChangeTheServiceFailedIsNeitherMarkedNorAnnounced) {
  BootWith({{u"AdminPW", u"secret1"}});
  Patch(PASSWORD_SERVICES_PROTOCOL_GUID, &PASSWORD_SERVICES_PROTOCOL::ChangePassword,
        static_cast<PASSWORD_CHANGE>(FailingChange));
  Type(u"secret1");
  Type(u"better2");
  Type(u"better2");
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_DEVICE_ERROR);
  EXPECT_TRUE(services_->passwordChanges.empty());
  Save();
  EXPECT_EQ(Service().CommitCount(PASSWORD_COMMIT), 0u);
}

TEST_F(PasswordsTest, ChangeOfAPasswordThatIsNotSetEndsAfterTheOldOne) {
  Type(u"anything");
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_NOT_FOUND);
  EXPECT_EQ(Inputs().size(), 1u);
  EXPECT_FALSE(Service().HasPendingChanges());
}

TEST_F(PasswordsTest, TheOtherCredentialReplacesTheOldAdministratorPassword) {
  ActionsPlatformOptions options;
  options.services.passwords.passwords = {{u"AdminPW", u"secret1"}, {u"DavaLocalUser1", u"user"}};
  options.services.passwords.hashIterations = 1;
  options.services.credentialMode = EFI_SUCCESS;
  Boot(options);
  SetVariable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID, kPolicy);
  SetVariable(u"Store", PLATFORM_VARIABLE_GUID, {1});
  Type(u"better2");
  Type(u"better2");
  EXPECT_EQ(Press(QuestionChangeAdminPassword), EFI_SUCCESS);
  EXPECT_EQ(Inputs().size(), 2u);  // no old password asked
  Save();
  EXPECT_TRUE(Service().Matches(u"AdminPW", u"better2"));
}

TEST_F(PasswordsTest, LeavingWithoutSavingDropsThePendingChange) {
  Type(u"secret1");
  Type(u"secret1");
  Press(QuestionCreateAdminPassword);
  Press(QuestionIgnoreChangesAndExit);
  EXPECT_TRUE(ResetHappened());
  EXPECT_EQ(Service().CommitCount(PASSWORD_DISCARD), 1u);
  EXPECT_FALSE(Service().IsSet(u"AdminPW"));
  Save();
  EXPECT_EQ(Service().CommitCount(PASSWORD_COMMIT), 0u);
}

PASSWORD_COMMIT_CHANGES gRealCommit = nullptr;
EFI_STATUS EFIAPI CommitEndingSpecialMode(UINT8 mode) {
  EFI_STATUS status = gRealCommit(mode);
  host::InstallPlatformModeQuery(host::Platform::Current(), false);
  return status;
}

TEST_F(PasswordsTest, ACommitThatEndsTheSpecialModeRefreshesTheSecurityOptions) {
  host::InstallPlatformModeQuery(*platform_, true);
  VOID* interface = nullptr;
  platform_->BootServices()->LocateProtocol(&PASSWORD_SERVICES_PROTOCOL_GUID, nullptr, &interface);
  gRealCommit = static_cast<PASSWORD_SERVICES_PROTOCOL*>(interface)->CommitPasswords;
  Patch(PASSWORD_SERVICES_PROTOCOL_GUID, &PASSWORD_SERVICES_PROTOCOL::CommitPasswords,
        static_cast<PASSWORD_COMMIT_CHANGES>(CommitEndingSpecialMode));
  Type(u"secret1");
  Type(u"secret1");
  ASSERT_EQ(Press(QuestionCreateAdminPassword), EFI_SUCCESS);
  // The options as the special mode's end leaves them.
  std::vector<UINT8> stored(16, 9);
  SetVariable(u"VELK_SecurityOptions", PLATFORM_VARIABLE_GUID, stored);
  EXPECT_EQ(BrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions"), kPolicy);
  Save();
  EXPECT_EQ(BrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_SecurityOptions"), stored);
}

TEST_F(PasswordsTest, TypedPasswordsLeaveNoPoolBehind) {
  size_t before = platform_->OutstandingPoolAllocations();
  Type(u"secret1");
  Type(u"secret2");
  Press(QuestionCreateAdminPassword);
  EXPECT_EQ(platform_->OutstandingPoolAllocations(), before);
}

TEST_F(PasswordsTest, TypedPasswordsAreWipedBeforeTheyAreFreed) {
  BootWith({{u"AdminPW", u"secret1"}});
  Type(u"secret1");
  Type(u"better2");
  Type(u"better2");
  Press(QuestionChangeAdminPassword);
  Type(u"better3");  // wrong old password
  Press(QuestionChangeAdminPassword);
  Type(u"secret1");  // the administrator check of the restore
  Press(QuestionRestoreSecurity);
  EXPECT_EQ(Inputs().size(), 5u);
  EXPECT_EQ(FreedUnwiped(), 0u);
  EXPECT_TRUE(handedOut_.empty()) << "a typed password was never freed";
}

}  // namespace
