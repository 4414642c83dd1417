// The recovery prompts: which texts, buttons, timers and slot each shows, what their
// answers mean, the bracket around them, and the string package behind them.
#include <gtest/gtest.h>

#include <cstring>

#include "hii/mRecoveryMessages_ids.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "os_recovery/run/recovery_steps.h"
#include "tests/os_recovery/boot/launch_fixture.h"
#include "velk/os_recovery.h"

namespace {

using Texts = std::vector<std::u16string>;

const Texts kSourceLines = {u"You have asked to restore your operating system.", u"Please make a selection:"};

class ScreensTest : public RecoveryLaunchTest {
 protected:
  std::u16string Text(EFI_STRING_ID id, const char* language) {
    PoolPtr<CHAR16> text(HiiGetString(mRecoveryStrings, id, language));
    return text ? std::u16string(text.Get()) : u"<missing>";
  }
  void ExpectBracketedOnce() {
    const auto& marks = host::CurrentDialogBracket().Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[0].begin);
    EXPECT_FALSE(marks[1].begin);
    for (const auto& mark : marks) EXPECT_EQ(std::memcmp(&mark.owner, &OS_RECOVERY_FILE_GUID, sizeof(EFI_GUID)), 0);
  }
};

struct SourcePromptCase {
  UINT32 trigger;
  bool network;
  Texts buttons;
  UINT16 defaultButton;
  UINT64 answer;
  UINT64 selection;  // as the run uses it
};

TEST_F(ScreensTest, SourcePromptOffersTheButtonsOfTriggerAndNetworkPolicy) {
  const SourcePromptCase cases[] = {
      {1, true, {u"Restore from network", u"Restore from local drive", u"Cancel"}, 2, 1, 1},
      {1, true, {u"Restore from network", u"Restore from local drive", u"Cancel"}, 2, 2, 2},
      {4, true, {u"Restore from network", u"Restore from local drive"}, 1, 0, 0},
      {1, false, {u"Restore from local drive", u"Cancel"}, 1, 0, 1},  // raised by one
      {1, false, {u"Restore from local drive", u"Cancel"}, 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << " network " << c.network << " answer " << c.answer);
    dialog->calls.clear();
    dialog->answers = {{EFI_SUCCESS, c.answer}};
    UINT64 selection = 99;
    EXPECT_EQ(ShowSourcePrompt(c.trigger, c.network, &selection), EFI_SUCCESS);
    EXPECT_EQ(selection, c.selection);
    ASSERT_EQ(dialog->calls.size(), 1u);
    const DialogCall& call = dialog->Last();
    EXPECT_EQ(call.slot, 15);
    EXPECT_EQ(call.title, u"Velk Rekuvo");
    EXPECT_EQ(call.lines, kSourceLines);
    EXPECT_EQ(call.buttons, c.buttons);
    for (size_t i = 0; i < call.values.size(); ++i) EXPECT_EQ(call.values[i], i);
    EXPECT_EQ(call.defaultButton, c.defaultButton);
    EXPECT_TRUE(call.vertical);
    EXPECT_FALSE(call.centre);
    EXPECT_FALSE(call.buttonKeys);
    EXPECT_FALSE(call.imageGiven);
    EXPECT_FALSE(call.showCountdown);
    EXPECT_EQ(call.timeout, 0);
    EXPECT_FALSE(call.showBack);
  }
}

TEST_F(ScreensTest, SourcePromptIsBracketedAndLeavingItMeansNoSource) {
  dialog->answers = {{EFI_ABORTED, UI_CHOICE_NONE}};
  UINT64 selection = 0;
  EXPECT_EQ(ShowSourcePrompt(1, TRUE, &selection), EFI_ABORTED);
  EXPECT_EQ(selection, 2u);
  ExpectBracketedOnce();
}

TEST_F(ScreensTest, VigilorWithoutNetworkAsksNothing) {
  UINT64 selection = 0;
  EXPECT_EQ(ShowSourcePrompt(4, FALSE, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 2u);
  EXPECT_TRUE(dialog->calls.empty());
  EXPECT_TRUE(host::CurrentDialogBracket().Marks().empty());
}

struct FailedDialogCase {
  UINT32 trigger;
  std::u16string title;
};

TEST_F(ScreensTest, RecoveryFailedDialogShutsDownOnShutDownOrTimeout) {
  const FailedDialogCase titles[] = {
      {1, u"User-requested operating system recovery failed."},
      {2, u"Boot-failure-initiated operating system recovery failed."},
      {4, u"Velk Vigilor-requested operating system recovery failed."},
  };
  struct Outcome {
    DialogAnswer answer;
    bool shutDown;
  } outcomes[] = {{{EFI_SUCCESS, 1}, true}, {{EFI_TIMEOUT, 1}, true}, {{EFI_SUCCESS, 0}, false},
                  {{EFI_ABORTED, UI_CHOICE_NONE}, false}};
  for (const auto& t : titles) {
    for (const auto& o : outcomes) {
      SCOPED_TRACE(testing::Message() << "trigger " << t.trigger << " status " << o.answer.status);
      dialog->calls.clear();
      dialog->answers = {o.answer};
      const auto reset = ResetDuring([&] { ShowRecoveryFailedDialog(t.trigger); });
      EXPECT_EQ(reset.has_value(), o.shutDown);
      if (reset) {
        EXPECT_EQ(*reset, EfiResetShutdown);
      }
      ASSERT_EQ(dialog->calls.size(), 1u);
      const DialogCall& call = dialog->Last();
      EXPECT_EQ(call.slot, 15);
      EXPECT_EQ(call.title, t.title);
      EXPECT_EQ(call.lines, (Texts{u"Could not successfully finish the operating system recovery process", u""}));
      EXPECT_EQ(call.buttons, (Texts{u"Continue", u"ShutDown"}));
      EXPECT_EQ(call.defaultButton, 1);
      EXPECT_TRUE(call.showCountdown);
      EXPECT_EQ(call.timeout, 120);
      EXPECT_TRUE(call.showBack);
    }
  }
  // An application-requested run has no such dialog.
  dialog->calls.clear();
  EXPECT_EQ(ShowRecoveryFailedDialog(3), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(dialog->calls.empty());
  EXPECT_TRUE(host::CurrentDialogBracket().Marks().empty());
}

TEST_F(ScreensTest, AdministratorFailureShowsTheStoredCodeInTheUsersLanguage) {
  for (const char* language : {"en-US", "de-DE"}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    dialog->calls.clear();
    dialog->answers = {{EFI_SUCCESS, 1}};
    UINT64 selection = 0;
    ASSERT_EQ(ShowAdministratorFailureDialog(static_cast<UINT32>(RECOVERY_NO_VALID_MANIFEST), &selection),
              EFI_SUCCESS);
    EXPECT_EQ(selection, 1u);
    const DialogCall& call = dialog->Last();
    EXPECT_EQ(call.slot, 15);
    const bool german = std::string(language) == "de-DE";
    EXPECT_EQ(call.title, german ? u"Velk Rekuvo fehlgeschlagen" : u"Velk Rekuvo Failed");
    ASSERT_EQ(call.lines.size(), 7u);
    EXPECT_EQ(call.lines[0], Text(STR_ADMINISTRATOR_FAILURE, language));
    EXPECT_EQ(call.lines[2], german ? u"Unbekannter Fehler" : u"Unknown error");
    EXPECT_EQ(call.lines[3], u"Error 0x0000000F");
    EXPECT_EQ(call.lines[5], Text(STR_AUTOMATIC_RETRY, language));
    EXPECT_EQ(call.lines[1], u"");
    const Texts buttons = german ? Texts{u"Wiederherstellung erneut versuchen", u"Wiederherstellung abbrechen"}
                                 : Texts{u"Attempt recovery again", u"Cancel recovery"};
    EXPECT_EQ(call.buttons, buttons);
    EXPECT_EQ(call.defaultButton, 0);
    EXPECT_TRUE(call.showCountdown);
    EXPECT_EQ(call.timeout, 30);
    EXPECT_FALSE(call.showBack);
  }
  // The code is set in every language of the package.
  EXPECT_EQ(Text(STR_ERROR_CODE, "ja-JA"), u"Error 0x0000000F");
  EXPECT_EQ(Text(STR_ERROR_CODE, "ru-RU"), u"Error 0x0000000F");
}

TEST_F(ScreensTest, AdministratorFailureComesBackUntimedAfterEscAndRetriesOnTimeout) {
  dialog->answers = {{EFI_ABORTED, UI_CHOICE_NONE}, {EFI_ABORTED, UI_CHOICE_NONE}, {EFI_SUCCESS, 1}};
  UINT64 selection = 0;
  ASSERT_EQ(ShowAdministratorFailureDialog(0x12345678, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 1u);
  ASSERT_EQ(dialog->calls.size(), 3u);
  EXPECT_TRUE(dialog->calls[0].showCountdown);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_FALSE(dialog->calls[i].showCountdown);
    EXPECT_EQ(dialog->calls[i].timeout, 0);
    EXPECT_EQ(dialog->calls[i].lines[3], u"Error 0x12345678");
  }
  ExpectBracketedOnce();

  dialog->answers = {{EFI_TIMEOUT, 0}};
  selection = 7;
  EXPECT_EQ(ShowAdministratorFailureDialog(1, &selection), EFI_SUCCESS);
  EXPECT_EQ(selection, 0u);  // left alone: retry
}

struct NoticeCase {
  UINT32 kind;
  Texts lines;
  Texts buttons;
};

TEST_F(ScreensTest, BootFailureNoticePerKind) {
  const std::u16string first =
      u"Recover after Boot Failure is enabled but no hard drive boot option is enabled in the UEFI boot order.";
  const NoticeCase cases[] = {
      {0, {first, u"Be sure that a UEFI boot drive is properly installed and enabled in the UEFI boot order.", u""},
       {u"Restart"}},
      {1, {first, u"Select Continue to search for a legacy boot source.", u""}, {u"Continue"}},
      {7, {first, u"", u""}, {u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    dialog->calls.clear();
    dialog->answers = {{EFI_SUCCESS, 0}};
    const auto reset = ResetDuring([&] { EXPECT_EQ(ShowBootFailureNoticeScreen(c.kind), EFI_SUCCESS); });
    EXPECT_EQ(reset.has_value(), c.kind == 0);
    if (reset) {
      EXPECT_EQ(*reset, EfiResetWarm);
    }
    const DialogCall& call = dialog->Last();
    EXPECT_EQ(call.title, u"Velk Rekuvo");
    EXPECT_EQ(call.lines, c.lines);
    EXPECT_EQ(call.buttons, c.buttons);
    EXPECT_EQ(call.defaultButton, 0);
    EXPECT_FALSE(call.showCountdown);
    EXPECT_FALSE(call.showBack);
  }
  // Leaving the restart notice restarts nothing.
  dialog->answers = {{EFI_ABORTED, UI_CHOICE_NONE}};
  EXPECT_FALSE(ResetDuring([&] { EXPECT_EQ(ShowBootFailureNoticeScreen(0), EFI_ABORTED); }));
}

TEST_F(ScreensTest, DownloadRetryDialogCountsDownTheDelay) {
  ShowDownloadRetryDialog(45);
  const DialogCall& call = dialog->Last();
  EXPECT_EQ(call.slot, 15);
  EXPECT_EQ(call.title, u"Velk Rekuvo");
  ASSERT_EQ(call.lines.size(), 1u);
  EXPECT_EQ(call.lines[0].substr(0, 61), u"A failure occurred while downloading files from the network. ");
  EXPECT_NE(call.lines[0].find(u"\r\nwill automatically retry"), std::u16string::npos);
  EXPECT_EQ(call.buttons, Texts{u"Retry Now"});
  EXPECT_TRUE(call.showCountdown);
  EXPECT_EQ(call.timeout, 45);
  EXPECT_FALSE(call.showBack);
  EXPECT_TRUE(host::CurrentDialogBracket().Marks().empty());
}

TEST_F(ScreensTest, UnknownPlatformLanguageFallsBackToEnglish) {
  SetLanguage("xx-XX");
  UINT64 selection = 0;
  ShowSourcePrompt(1, TRUE, &selection);
  EXPECT_EQ(dialog->Last().buttons, (Texts{u"Restore from network", u"Restore from local drive", u"Cancel"}));
  SetLanguage("fr-FR");
  ShowSourcePrompt(1, TRUE, &selection);
  EXPECT_EQ(dialog->Last().buttons,
            (Texts{u"Restaurer à partir du réseau", u"Restaurer à partir du disque local", u"Annuler"}));
}

TEST_F(ScreensTest, EveryLanguageHasEveryMessageWithItsPlaceholders) {
  const char* languages[] = {"en-US", "da-DA", "de-DE", "es-ES", "fi-FI", "fr-FR", "it-IT", "ja-JA",
                             "nl-BE", "no-NO", "pt-PT", "sv-SV", "zh-CN", "zh-TW", "ru-RU"};
  PoolPtr<CHAR8> supported(HiiGetSupportedLanguages(mRecoveryStrings));
  ASSERT_TRUE(supported);
  std::string expected;
  for (const char* language : languages) expected += std::string(expected.empty() ? "" : ";") + language;
  EXPECT_EQ(std::string(supported.Get()), expected);
  EFI_HII_STRING_PROTOCOL* strings = HiiStringProtocol();
  ASSERT_NE(strings, nullptr);
  for (const char* language : languages) {
    SCOPED_TRACE(language);
    for (EFI_STRING_ID id = 2; id <= 67; ++id) {
      // Asked of the string service itself: HiiGetString would fall back to English.
      CHAR16 probe;
      UINTN size = 0;
      EXPECT_EQ(strings->GetString(strings, language, mRecoveryStrings, id, &probe, &size, nullptr),
                EFI_BUFFER_TOO_SMALL)
          << "string " << id;
    }
    for (EFI_STRING_ID id : {STR_PRODUCT_NAME, STR_SOURCE_PROMPT_TITLE, STR_PROGRESS_TITLE})
      EXPECT_EQ(Text(id, language), u"Velk Rekuvo");
    EXPECT_NE(Text(STR_EXECUTION_STATUS, language).find(u"%s"), std::u16string::npos);
    EXPECT_NE(Text(STR_INTERNAL_ERROR, language).find(u"%08lx"), std::u16string::npos);
    const std::u16string name = Text(1, language);
    EXPECT_FALSE(name.empty());
  }
  EXPECT_EQ(Text(1, "en-US"), u"English");
}


TEST_F(ScreensTest, WindowsFreeEveryRecordAndText) {
  UINT64 selection = 0;
  ShowRecoveryFailureScreen(0xC300000000000012ull, &selection);  // publishes the button labels once
  const size_t before = platform->OutstandingPoolAllocations();
  ShowSourcePrompt(1, TRUE, &selection);
  ShowAdministratorFailureDialog(7, &selection);
  ShowBootFailureNoticeScreen(2);
  ShowDownloadRetryDialog(5);
  mRecoveryRun.CurrentFile = u"x.bin";
  ShowRecoveryFailureScreen(0xC30000000000000Aull, &selection);
  ShowRecoveryFailureScreen(0xC300000000000012ull, &selection);
  ShowRecoveryProgress(10, 3);
  ShowRecoveryProgress(10, 10);
  EXPECT_EQ(platform->OutstandingPoolAllocations(), before);
}

}  // namespace
