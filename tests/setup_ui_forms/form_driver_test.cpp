// Loading the test driver's form sets, their statement lists and layout, and calling the
// driver back: form updates and language changes made during the callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "form_set_fixture.h"
#include "lib/events.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_driver_call.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_navigation.h"
#include "setup_ui/widgets/form_updates.h"
#include "tests/drivers/form_sets/forms/form_sets.vfi"
#include "uefi/ifr.h"
#include "velk/setup_ui_events.h"

namespace {

constexpr EFI_GUID kMain = MAIN_FORMSET_GUID;
constexpr EFI_GUID kAdvanced = ADVANCED_FORMSET_GUID;
constexpr EFI_GUID kBoot = BOOT_FORMSET_GUID;
constexpr EFI_GUID kDynamic = DYNAMIC_FORMSET_GUID;
constexpr EFI_GUID kHidden = HIDDEN_FORMSET_GUID;
constexpr EFI_GUID kPlain = PLAIN_FORMSET_GUID;
// Question ids handed to UiCallDriver. The test driver chooses its reaction by them, so they have
// to agree with the ids it uses: 0x1001 changes the language, 0x1002 asks to submit and leave, and
// 0x2001 adds a check box to its form.
constexpr UINT16 kSwitchLanguage = 0x1001;
constexpr UINT16 kSubmitExit = 0x1002;
constexpr UINT16 kAddStatement = 0x2001;

// A null title becomes an empty string, so that a missing one fails the comparison instead of
// being read.
std::u16string Text(const CHAR16* s) { return s ? std::u16string(s) : std::u16string(); }

// Counts in the built statement list, not in the compiled stream, which can hold more.
size_t CountOpcode(const UI_FORM* form, UINT8 opcode) {
  return std::count_if(form->Statements, form->Statements + form->StatementCount,
                       [&](const UI_STATEMENT* s) { return s->Opcode == opcode; });
}

class FormDriverTest : public FormSetDriverTest {
 protected:
  void SetUp() override {
    FormSetDriverTest::SetUp();
    ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
    main = UiFindFormSet(&kMain);
    ASSERT_NE(main, nullptr);
    // Drops whatever loading made the driver log, so that a test sees only the calls it causes
    // itself.
    driver->ClearCalls();
  }
  void TearDown() override {
    mTextMode = FALSE;
    // Navigation refers to forms, so it is reset before the form sets are released; the platform
    // underneath goes last.
    UiResetNavigation();
    UiReleaseFormSets();
    FormSetDriverTest::TearDown();
  }
  // The text page of a form laid out in text mode, one string per line.
  std::vector<std::u16string> TextPage(UI_FORM* form) {
    // The layout follows the global mode, which is switched only for this call. Each call lays the
    // form out again, so a test can compare the page before and after a change.
    mTextMode = TRUE;
    EXPECT_EQ(UiLayoutForm(form), EFI_SUCCESS);
    mTextMode = FALSE;
    // The page is one block of rows of UI_FORM_TEXT_WIDTH characters, row i starting at i times
    // that width. Each string is therefore built by length and keeps whatever fills the row behind
    // the prompt, which is why the tests compare prefixes.
    std::vector<std::u16string> lines;
    for (UINT32 i = 0; i < form->TextLineCount; ++i)
      lines.emplace_back(form->TextPage + i * UI_FORM_TEXT_WIDTH, UI_FORM_TEXT_WIDTH);
    return lines;
  }
  static bool HasLineStartingWith(const std::vector<std::u16string>& lines, const std::u16string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& l) { return l.starts_with(prefix); });
  }

  UI_FORM_SET* main = nullptr;
};

TEST_F(FormDriverTest, LoadsOnlyFormSetsOfTheShownClasses) {
  struct Case {
    const char* name;
    EFI_GUID guid;
    bool loaded;
    UINT16 classValue;
  };
  const Case cases[] = {{"main", kMain, true, 193},         {"advanced", kAdvanced, true, 194},
                        {"boot", kBoot, true, 200},         {"dynamic", kDynamic, true, 201},
                        {"class 202", kHidden, false, 0},   {"no class extension", kPlain, false, 0}};
  for (const Case& c : cases) {
    const UI_FORM_SET* formSet = UiFindFormSet(&c.guid);
    // Stops the test on a mismatch, so past the next line the pointer is valid and the form set is
    // one expected to be loaded.
    ASSERT_EQ(formSet != nullptr, c.loaded) << c.name;
    if (formSet == nullptr) continue;
    EXPECT_EQ(formSet->Class, c.classValue) << c.name;
    EXPECT_EQ(formSet->ConfigAccess, configAccess) << c.name;
    EXPECT_EQ(formSet->DriverHandle, driverHandle) << c.name;
    EXPECT_EQ(formSet->HiiHandle, driver->GetHiiHandle(&c.guid)) << c.name;
  }
  // Four of the six in the table; the count also catches a form set loaded from elsewhere that the
  // table does not name.
  EXPECT_EQ(mFormSetCount, 4u);
  EXPECT_EQ(Text(main->Title), u"Main");
}

TEST_F(FormDriverTest, StatementListStopsAtDisableIf) {
  const UI_FORM* form = UiFindForm(main, 1);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->Statements, nullptr);
  // The stream still holds the DISABLE_IF and the check box after it; the list does not.
  EXPECT_NE(std::find(form->Stream, form->Stream + form->StreamLength, EFI_IFR_DISABLE_IF_OP),
            form->Stream + form->StreamLength);
  EXPECT_EQ(CountOpcode(form, EFI_IFR_DISABLE_IF_OP), 0u);
  EXPECT_EQ(CountOpcode(form, EFI_IFR_CHECKBOX_OP), 3u);  // Enabled, FlagA, FlagB; not FlagC
  EXPECT_EQ(CountOpcode(form, EFI_IFR_SUPPRESS_IF_OP), 2u);  // one of them among the options
  EXPECT_EQ(CountOpcode(form, EFI_IFR_GRAY_OUT_IF_OP), 2u);
  for (UINT32 i = 0; i < form->StatementCount; ++i) EXPECT_EQ(form->Statements[i]->Form, form);
  // Every question of the form set is in its table, ascending.
  EXPECT_TRUE(std::is_sorted(main->Questions, main->Questions + main->QuestionCount,
                             [](const UI_QUESTION_ENTRY& a, const UI_QUESTION_ENTRY& b) { return a.QuestionId < b.QuestionId; }));
  EXPECT_TRUE(std::any_of(main->Questions, main->Questions + main->QuestionCount,
                          [](const UI_QUESTION_ENTRY& q) { return q.QuestionId == kSwitchLanguage; }));
}

TEST_F(FormDriverTest, TextModeLayoutShowsVisibleStatementsWithTheirAttributes) {
  UI_FORM* form = UiFindForm(main, 1);
  const std::vector<std::u16string> lines = TextPage(form);
  ASSERT_FALSE(lines.empty());
  // The driver's stores: Mode 2 greys Option B, HideNote 0 shows Option A.
  const struct {
    std::u16string prompt;
    UINT64 attribute;
  } cases[] = {{u"General", UI_FORM_ATTR_PLAIN},
               {u"Feature enabled", UI_FORM_ATTR_SELECTABLE},
               {u"Option A", UI_FORM_ATTR_SELECTABLE},
               {u"Option B", UI_FORM_ATTR_GREYED}};
  for (const auto& c : cases) {
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::u16string& l) { return l.starts_with(c.prompt); });
    ASSERT_NE(line, lines.end()) << std::string(c.prompt.begin(), c.prompt.end());
    // TextAttributes runs parallel to the page's rows, so the row index of the found line selects
    // its attribute.
    EXPECT_EQ(form->TextAttributes[line - lines.begin()], c.attribute) << std::string(c.prompt.begin(), c.prompt.end());
  }
  EXPECT_TRUE(lines[0].starts_with(u"General"));
  EXPECT_FALSE(HasLineStartingWith(lines, u"After"));
  // Rows follow the stacking order.
  INT32 lastRow = -1;
  for (UINT32 i = 0; i < form->StatementCount; ++i) {
    const UI_STATEMENT* s = form->Statements[i];
    // A statement without a text line, or a suppressed one, has no row on the page, so its PageRow
    // is not compared. The others must strictly increase, as two statements may not start on the
    // same row; lastRow begins at -1 so that row 0 passes.
    if (s->TextLine == nullptr || (s->Flags & UI_STATEMENT_SUPPRESSED)) continue;
    EXPECT_GT(s->PageRow, lastRow);
    lastRow = s->PageRow;
  }
  const UI_FORM_VIEW view = UiFormView(form, 1);
  EXPECT_EQ(view.TextPage, form->TextPage);
  EXPECT_EQ(view.TextLineCount, form->TextLineCount);
}

TEST_F(FormDriverTest, CallbackChangingPlatformLangReloadsTitlesAndStatements) {
  UI_FORM* form = UiFindForm(main, 1);
  // Laid out once in the first language, so that the German text found later can only come from a
  // reload.
  ASSERT_TRUE(HasLineStartingWith(TextPage(form), u"General"));
  ASSERT_EQ(UiNavigateTo(form, nullptr), EFI_SUCCESS);

  EXPECT_EQ(UiCallDriver(main, kSwitchLanguage), EFI_SUCCESS);
  EXPECT_TRUE(mDriverCallbackHappened);
  EXPECT_EQ(Text(main->Title), u"Haupt");
  // A language change refreshes the form in place: the pointer taken before the call is still the
  // current form. A package update, tested next, replaces the form instead.
  EXPECT_EQ(Text(form->Title), u"Haupt");
  EXPECT_TRUE(HasLineStartingWith(TextPage(form), u"Allgemein"));
  EXPECT_EQ(UiCurrentForm(), form);  // still on the same form
  const std::vector<FORM_SET_TEST_CALL> calls = Calls();
  // One entry only: reloading the strings does not call the driver a second time.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Kind, FormSetTestCallback);
  EXPECT_EQ(calls[0].Action, EFI_BROWSER_ACTION_CHANGING);
  EXPECT_EQ(calls[0].QuestionId, kSwitchLanguage);
}

TEST_F(FormDriverTest, CallbackThatUpdatesItsFormsGetsThemRecompiled) {
  UI_FORM_SET* dynamic = UiFindFormSet(&kDynamic);
  ASSERT_NE(dynamic, nullptr);
  const UINT32 lengthBefore = dynamic->PackageLength;
  ASSERT_NE(UiFindForm(dynamic, 1), nullptr);
  EXPECT_EQ(CountOpcode(UiFindForm(dynamic, 1), EFI_IFR_CHECKBOX_OP), 0u);
  // The statement whose activation makes the call outlives the rebuild (checked under ASan).
  const UI_FORM* oldForm = UiFindForm(dynamic, 1);
  ASSERT_GT(oldForm->StatementCount, 0u);
  // Kept across the call on purpose: the real caller is still working on the activated statement
  // when the driver's callback replaces the form.
  const UI_STATEMENT* activated = oldForm->Statements[oldForm->StatementCount - 1];
  const UINT8 activatedOpcode = activated->Opcode;

  EXPECT_EQ(UiCallDriver(dynamic, kAddStatement), EFI_SUCCESS);
  // The recorded package is applied before UiCallDriver returns, so nothing is left pending for
  // the caller.
  EXPECT_EQ(UiPendingFormUpdates(), 0u);
  EXPECT_EQ(UiFindFormSet(&kDynamic), dynamic);
  EXPECT_GT(dynamic->PackageLength, lengthBefore);
  const UI_FORM* updated = UiFindForm(dynamic, 1);
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(CountOpcode(updated, EFI_IFR_CHECKBOX_OP), 1u);
  EXPECT_EQ(CountOpcode(updated, EFI_IFR_TEXT_OP), 1u);
  // The form set object stays but its forms are new, so after a call that may update forms a form
  // has to be looked up again by its id.
  EXPECT_NE(updated, oldForm);
  EXPECT_EQ(activated->Opcode, activatedOpcode);
  // The other form sets are as they were.
  EXPECT_EQ(UiFindFormSet(&kMain), main);
}

TEST_F(FormDriverTest, SubmitRequestGoesBackOneLevelAndEveryCallSignalsItsEnd) {
  // Static because the listener is a plain function pointer and its lambda cannot capture; set to
  // 0 separately so that a repeated run in the same process starts afresh.
  static int signals = 0;
  signals = 0;
  EFI_EVENT event = nullptr;
  ASSERT_EQ(ListenNamedEvent(&SETUP_UI_CALLBACK_DONE_EVENT_GUID, TPL_CALLBACK,
                             [](EFI_EVENT, VOID*) EFIAPI { ++signals; }, nullptr, &event, nullptr),
            EFI_SUCCESS);
  ASSERT_EQ(UiNavigateTo(UiFindForm(main, 1), nullptr), EFI_SUCCESS);
  ASSERT_EQ(UiNavigateTo(UiFindForm(main, 2), nullptr), EFI_SUCCESS);
  EXPECT_EQ(UiCallDriver(main, kSubmitExit), EFI_SUCCESS);
  // Two navigations made the depth 2, and the submit request takes it back to 1.
  EXPECT_EQ(mNavDepth, 1u);
  EXPECT_EQ(signals, 1);
  gBS->CloseEvent(event);
  // A form set without configuration access is not called.
  UI_FORM_SET noAccess{};
  // The zeroed form set has a null ConfigAccess, which is refused before any driver is reached.
  EXPECT_EQ(UiCallDriver(&noAccess, 1), EFI_UNSUPPORTED);
}

// Form packages published during a callback: FORM_SET first, at most ten form sets.
TEST_F(FormDriverTest, ElevenDistinctUpdatesKeepTenAndRefuseTheEleventh) {
  auto package = [](UINT8 tag) {
    // Package header of 4 bytes, FORM_SET of 23 and END of 2, 29 in all, so the form set opcode
    // starts at index 4 and END at 4 + 23 = 27.
    std::vector<UINT8> bytes(4 + 23 + 2, 0);
    const UINT32 header = static_cast<UINT32>(bytes.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
    std::memcpy(bytes.data(), &header, 4);
    bytes[4] = EFI_IFR_FORM_SET_OP;
    bytes[5] = 23 | EFI_IFR_SCOPE_BIT;
    // The GUID's first byte; the rest stays 0, so packages with different tags count as different
    // form sets and those with the same tag as the same one.
    bytes[6] = tag;  // GUID
    bytes[27] = EFI_IFR_END_OP;
    bytes[28] = 2;
    return bytes;
  };
  auto record = [](const std::vector<UINT8>& bytes) {
    return UiRecordFormUpdate(reinterpret_cast<const EFI_HII_PACKAGE_HEADER*>(bytes.data()));
  };
  EXPECT_EQ(record(package(1)), EFI_SUCCESS);
  EXPECT_EQ(UiPendingFormUpdates(), 0u);  // nothing is kept outside a callback
  UiBeginFormUpdates();
  for (UINT8 tag = 1; tag <= UI_MAX_FORM_UPDATES; ++tag) ASSERT_EQ(record(package(tag)), EFI_SUCCESS);
  // The table is already full here, so an update for a known form set must be matched before the
  // limit is tested.
  EXPECT_EQ(record(package(3)), EFI_SUCCESS);  // replaces the kept one
  std::vector<UINT8> notFormSet = package(50);
  notFormSet[4] = EFI_IFR_FORM_OP;
  // A package that does not begin with FORM_SET is ignored but still reports success, even with
  // the table full; only a new form set beyond the limit is an error.
  EXPECT_EQ(record(notFormSet), EFI_SUCCESS);
  EXPECT_EQ(UiPendingFormUpdates(), UI_MAX_FORM_UPDATES);
  EXPECT_EQ(record(package(11)), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(UiPendingFormUpdates(), UI_MAX_FORM_UPDATES);
  UiApplyFormUpdates();  // none of them is loaded: all dropped
  EXPECT_EQ(UiPendingFormUpdates(), 0u);
}

}  // namespace
