// Callback: registration of the handler table, the text-mode hand-off and the handler chain.
#include "actions_fixture.h"
#include "setup_forms/actions/actions.h"
#include "velk/platform_variables.h"

namespace {

std::vector<UINT16> gSeen;
EFI_STATUS EFIAPI RecordingHandler(SETUP_CALLBACK_ARGS* args) {
  gSeen.push_back(args->QuestionId);
  return EFI_WARN_STALE_DATA;
}

class CallbackTest : public ActionsTest {
 protected:
  void SetUp() override { gSeen.clear(); }
};

TEST_F(CallbackTest, FirstCallRegistersEveryRowOnce) {
  EXPECT_EQ(Press(0x7777), EFI_SUCCESS);  // no handler for this id
  EXPECT_EQ(services_->registry->RegisteredCount(), SETUP_ACTION_ROW_COUNT);
  EXPECT_EQ(services_->registry->HandlerCount(QuestionSerialNumber), 1u);
  Press(0x7777);
  EXPECT_EQ(services_->registry->RegisteredCount(), SETUP_ACTION_ROW_COUNT);
}

TEST_F(CallbackTest, EveryHandlerOfTheChainRunsAndTheLastResultIsReturned) {
  SetBrowserStore(PLATFORM_VARIABLE_GUID, u"VELK_BootOptions", {0, 0, 1, 0, 0, 0});
  Press(0x7777);
  ASSERT_EQ(services_->registry->Register(QuestionFastBoot, RecordingHandler), EFI_SUCCESS);
  EXPECT_EQ(Press(QuestionFastBoot), EFI_WARN_STALE_DATA);
  EXPECT_EQ(gSeen, std::vector<UINT16>{QuestionFastBoot});
}

TEST_F(CallbackTest, TextModeSetupTakesEveryQuestion) {
  SetVariable(u"VELK_IsTextModeUefiDriver", PLATFORM_VARIABLE_GUID, {1});
  Press(0x7777);
  services_->registry->Register(QuestionFastBoot, RecordingHandler);
  EXPECT_EQ(Press(QuestionFastBoot), EFI_UNSUPPORTED);
  EXPECT_EQ(Press(QuestionApplyFactoryDefaults), EFI_UNSUPPORTED);
  EXPECT_TRUE(gSeen.empty());
  EXPECT_FALSE(ResetHappened());
}

TEST_F(CallbackTest, WithoutTheRegistryNothingRunsAndRegistrationWaits) {
  ActionsPlatformOptions options;
  options.services.callbackRegistry = false;
  Boot(options);
  EXPECT_EQ(Press(QuestionApplyFactoryDefaults), EFI_NOT_FOUND);
  EXPECT_FALSE(ResetHappened());
}

TEST_F(CallbackTest, HandlersRefuseForeignQuestionsAndMissingArguments) {
  SETUP_CALLBACK_ARGS foreign = {&access_, EFI_BROWSER_ACTION_CHANGED, 0x7777, 0, nullptr, nullptr};
  for (const auto& row : mSetupActionRows) {
    EXPECT_EQ(row.Handler(&foreign), EFI_INVALID_PARAMETER) << std::hex << row.QuestionId;
    EXPECT_EQ(row.Handler(nullptr), EFI_INVALID_PARAMETER) << std::hex << row.QuestionId;
  }
  EXPECT_FALSE(ResetHappened());
  EXPECT_TRUE(Inputs().empty());
}

}  // namespace
