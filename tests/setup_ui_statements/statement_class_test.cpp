// The class table, statement information for filters and the visibility rule.
#include <cstring>
#include <set>
#include <string>

#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/text_columns.h"
#include "setup_ui/core/hit_targets.h"
#include "setup_ui/draw/bitmap.h"
#include "setup_ui/draw/pointer.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_statements.h"
#include "setup_ui/widgets/statement_classes.h"
#include "statement_env.h"
#include "uefi/ifr.h"

namespace statementtest {
namespace {

using StatementClassTest = StatementTest;

// A two-byte opcode is enough for classes that build nothing or only a header.
std::vector<UINT8> Opcode(UINT8 opcode) { return {opcode, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// Separates two outcomes that both leave no statement: opcodes with an empty class succeed, while
// opcodes without a class are refused.
TEST_F(StatementClassTest, OpcodesWithEmptyClassesOrNoneBuildNothing) {
  struct Case {
    UINT8 opcode;
    EFI_STATUS status;
  };
  const Case cases[] = {
      {EFI_IFR_IMAGE_OP, EFI_SUCCESS},      {EFI_IFR_PASSWORD_OP, EFI_SUCCESS},
      {EFI_IFR_INCONSISTENT_IF_OP, EFI_SUCCESS}, {EFI_IFR_EQ_ID_VAL_OP, EFI_SUCCESS},
      {EFI_IFR_EQ_ID_ID_OP, EFI_SUCCESS},   {EFI_IFR_EQ_ID_VAL_LIST_OP, EFI_SUCCESS},
      {EFI_IFR_AND_OP, EFI_SUCCESS},        {EFI_IFR_OR_OP, EFI_SUCCESS},
      {EFI_IFR_NOT_OP, EFI_SUCCESS},        {EFI_IFR_ANIMATION_OP, EFI_SUCCESS},
      {EFI_IFR_TO_LOWER_OP, EFI_SUCCESS},   {EFI_IFR_TO_UPPER_OP, EFI_SUCCESS},
      {EFI_IFR_REFRESH_OP, EFI_SUCCESS},    {0x00, EFI_UNSUPPORTED},
      {EFI_IFR_MAP_OP, EFI_UNSUPPORTED},    {EFI_IFR_VARSTORE_OP, EFI_UNSUPPORTED},
      {EFI_IFR_VARSTORE_NAME_VALUE_OP, EFI_UNSUPPORTED}, {EFI_IFR_VARSTORE_EFI_OP, EFI_UNSUPPORTED},
      {0x27, EFI_UNSUPPORTED},              {EFI_IFR_END_OP, EFI_UNSUPPORTED},
  };
  // Compared again after the loop, so a create that allocates and then gives up without freeing is
  // noticed.
  const size_t poolBefore = screentest::OutstandingPool();
  for (const Case& c : cases) {
    const std::vector<UINT8> bytes = Opcode(c.opcode);
    // A non-null start value proves that the create call clears the pointer itself, also when it
    // refuses the opcode.
    UI_STATEMENT* statement = reinterpret_cast<UI_STATEMENT*>(1);
    EXPECT_EQ(UiCreateStatement(bytes.data(), nullptr, &statement), c.status) << int{c.opcode};
    EXPECT_EQ(statement, nullptr) << int{c.opcode};
  }
  EXPECT_EQ(screentest::OutstandingPool(), poolBefore);
}

// These opcodes do produce a statement, but one without flags and with no render or information
// method. Code walking a form therefore has to test a class method for null before calling it.
TEST_F(StatementClassTest, MarkersCarryOnlyTheirOpcode) {
  for (UINT8 opcode : {EFI_IFR_FORM_OP, EFI_IFR_LOCKED_OP, EFI_IFR_RESET_BUTTON_OP, EFI_IFR_FORM_SET_OP, UINT8{0x10},
                       UINT8{0x18}}) {
    const std::vector<UINT8> bytes = Opcode(opcode);
    UI_STATEMENT* statement = nullptr;
    ASSERT_EQ(UiCreateStatement(bytes.data(), nullptr, &statement), EFI_SUCCESS);
    ASSERT_NE(statement, nullptr);
    EXPECT_EQ(statement->Opcode, opcode);
    EXPECT_EQ(statement->Flags, 0);
    const UI_STATEMENT_CLASS* statementClass = UiClassOf(statement);
    EXPECT_EQ(statementClass->RenderNormal, nullptr);
    EXPECT_EQ(statementClass->GetInfo, nullptr);
    UI_STATEMENT_INFO info;
    // With no GetInfo in the class, the request is refused instead of returning an empty record.
    EXPECT_EQ(UiGetStatementInfo(statement, &info), EFI_INVALID_PARAMETER);
    UiDestroyStatement(&statement);
    EXPECT_EQ(statement, nullptr);
  }
}

TEST_F(StatementClassTest, ActionBuildsALinkOnlyWithItsCallbackFlag) {
  // ACTION: prompt 5, help 6, question 0x4444, flags at offset 12, question config 7.
  std::vector<UINT8> action = {EFI_IFR_ACTION_OP, 15, 5, 0, 6, 0, 0x44, 0x44, 0, 0, 0, 0, 0, 7, 0};
  UI_STATEMENT* statement = nullptr;
  ASSERT_EQ(UiCreateStatement(action.data(), nullptr, &statement), EFI_SUCCESS);
  // Success does not imply a statement: callers must look at the pointer as well as the status.
  EXPECT_EQ(statement, nullptr);
  // Byte 12 follows the two-byte header and five two-byte fields: prompt, help, question id, store
  // id and store offset.
  action[12] = EFI_IFR_FLAG_CALLBACK;
  ASSERT_EQ(UiCreateStatement(action.data(), nullptr, &statement), EFI_SUCCESS);
  ASSERT_NE(statement, nullptr);
  // The statement takes the link's opcode, so later code finds the link class for it and needs no
  // case for actions.
  EXPECT_EQ(statement->Opcode, EFI_IFR_REF_OP);
  EXPECT_EQ(statement->Flags, UI_STATEMENT_QUESTION);
  EXPECT_EQ(UiClassOf(statement)->Activate, UiStatementClass(EFI_IFR_REF_OP)->Activate);
  UI_STATEMENT_INFO info{};
  ASSERT_EQ(UiGetStatementInfo(statement, &info), EFI_SUCCESS);
  EXPECT_EQ(info.PromptId, 5);
  // An action has no storage behind it, so there is no name to free here, unlike for the check
  // box.
  EXPECT_EQ(info.StorageName, nullptr);
  UiDestroyStatement(&statement);
}

// Calls each class's Create directly with the other's opcode, which going through
// UiCreateStatement would not do, as that picks the class by the opcode.
TEST_F(StatementClassTest, SubtitleAndTextRefuseOtherOpcodes) {
  std::vector<UINT8> bytes = Opcode(EFI_IFR_SUBTITLE_OP);
  bytes[1] = 0x08;
  bytes[0] = EFI_IFR_TEXT_OP;
  UI_STATEMENT* statement = nullptr;
  EXPECT_EQ(UiStatementClass(EFI_IFR_SUBTITLE_OP)->Create(&statement, bytes.data(), nullptr), EFI_UNSUPPORTED);
  bytes[0] = EFI_IFR_SUBTITLE_OP;
  EXPECT_EQ(UiStatementClass(EFI_IFR_TEXT_OP)->Create(&statement, bytes.data(), nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(statement, nullptr);
}

std::u16string Ideographs(size_t count) { return std::u16string(count, u'\u65E5'); }
// The cells Count ideographs take on a text line: each character, then its tail cell.
std::u16string Cells(size_t count) {
  std::u16string cells;
  for (size_t i = 0; i < count; ++i) cells += {u'\u65E5', TEXT_WIDE_TAIL};
  return cells;
}

TEST_F(StatementClassTest, TextLinePromptsStopBeforeTheValueColumn) {
  struct Case {
    std::u16string prompt;
    std::u16string shown;  // columns 0 to 43
  };
  const std::u16string fits(43, u'a');
  const Case cases[] = {
      {u"Fast Boot", u"Fast Boot" + std::u16string(35, u' ')},
      {fits, fits + u" "},                                                   // just fits, a blank before the value
      {fits + u"b", std::u16string(40, u'a') + u"... "},                      // one too many: cut
      {std::u16string(70, u'c'), std::u16string(40, u'c') + u"... "},
      // Wide characters take two columns each: 21 fill 42, 22 are cut after 20.
      {Ideographs(21), Cells(21) + u"  "},
      {Ideographs(22), Cells(20) + u"... "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prompt.begin(), c.prompt.end()));
    UI_STATEMENT statement = {};
    ASSERT_EQ(UiSetTextLinePromptBeforeValue(&statement, c.prompt.c_str()), EFI_SUCCESS);
    UiWriteTextLine(&statement, UI_TEXT_VALUE_COLUMN, u"[Disable]");
    const std::u16string line(statement.TextLine, UI_TEXT_LINE_LENGTH);
    EXPECT_EQ(line.substr(0, 44), c.shown);
    EXPECT_EQ(line.substr(44, 9), u"[Disable]");
    EXPECT_EQ(line.substr(53), std::u16string(UI_TEXT_LINE_LENGTH - 53, u' '));
    FreePool(statement.TextLine);
  }
}

TEST_F(StatementClassTest, StatementInfoArguments) {
  UI_STATEMENT_INFO info;
  // The fill pattern makes the zero below meaningful, since fresh stack memory could hold 0 by
  // chance.
  std::memset(&info, 0xAB, sizeof(info));
  EXPECT_EQ(UiGetStatementInfo(nullptr, &info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(info.PromptId, 0);  // cleared even when refused
  UI_STATEMENT beyond{};
  // 39 is 0x27, an opcode the first test shows to have no class.
  beyond.Opcode = 39;
  EXPECT_EQ(UiGetStatementInfo(&beyond, &info), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiGetStatementInfo(&beyond, nullptr), EFI_INVALID_PARAMETER);
  UI_FILTER_RESULT result;
  EXPECT_EQ(UiGetStatementVisibility(&beyond, nullptr), EFI_INVALID_PARAMETER);
  // The flag rule alone: only an unsuppressed, ungreyed, enabled question is selectable.
  struct Case {
    UINT8 flags;
    BOOLEAN hidden, greyed, selectable;
  };
  // Bit 0 marks a question, bit 1 hides, bit 2 greys and bit 3 disables. For example 0x05 is a
  // greyed question and so not selectable, 0x09 is neither hidden nor greyed yet still not
  // selectable, and 0x11 shows that bit 4 plays no part.
  for (const Case& c : {Case{0x01, 0, 0, 1}, Case{0x00, 0, 0, 0}, Case{0x03, 1, 0, 0}, Case{0x05, 0, 1, 0},
                        Case{0x09, 0, 0, 0}, Case{0x11, 0, 0, 1}}) {
    // The same statement is reused although its opcode has no class: visibility is worked out from
    // the flags and needs none.
    beyond.Flags = c.flags;
    ASSERT_EQ(UiGetStatementVisibility(&beyond, &result), EFI_SUCCESS);
    EXPECT_EQ(result.Hidden, c.hidden) << int{c.flags};
    EXPECT_EQ(result.Greyed, c.greyed) << int{c.flags};
    EXPECT_EQ(result.Selectable, c.selectable) << int{c.flags};
  }
}

// Platform filters: one greys the statement it is aimed at and records what it learnt; the
// other fails and must be ignored although it asks to hide everything.
const UI_STATEMENT* gGreyTarget = nullptr;
UI_STATEMENT_INFO gSeenInfo{};
// A copy of the name, because the filter frees the buffer it was given. After the call
// gSeenInfo.StorageName must not be read any more.
std::u16string gSeenStorage;

// Asks for information through the function it is handed, the way a platform filter would, and
// leaves the result alone for every statement but its target. An error from GetInfo is passed on
// before Greyed is set.
EFI_STATUS EFIAPI GreyingFilter(UINT8, VOID* Statement, STATEMENT_INFO_FUNCTION GetInfo, UI_FILTER_RESULT* Result) {
  if (Statement != gGreyTarget) return EFI_SUCCESS;
  EFI_STATUS status = GetInfo(Statement, &gSeenInfo);
  if (EFI_ERROR(status)) return status;
  gSeenStorage = gSeenInfo.StorageName != nullptr ? gSeenInfo.StorageName : u"";
  FreePool(gSeenInfo.StorageName);
  Result->Greyed = TRUE;
  return EFI_SUCCESS;
}
// Sets Hidden before failing, so the test can tell whether a failed filter's changes are thrown
// away.
EFI_STATUS EFIAPI FailingFilter(UINT8, VOID*, STATEMENT_INFO_FUNCTION, UI_FILTER_RESULT* Result) {
  Result->Hidden = TRUE;
  return EFI_DEVICE_ERROR;
}

TEST_F(StatementClassTest, FilterGreysASelectableQuestion) {
  STATEMENT_FILTER_PROTOCOL greying = {GreyingFilter};
  STATEMENT_FILTER_PROTOCOL failing = {FailingFilter};
  EFI_HANDLE greyingHandle = nullptr, failingHandle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&failingHandle, &STATEMENT_FILTER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &failing),
            EFI_SUCCESS);
  ASSERT_EQ(gBS->InstallProtocolInterface(&greyingHandle, &STATEMENT_FILTER_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &greying),
            EFI_SUCCESS);
  UI_FORM* form = MainForm(1);
  UI_STATEMENT* checkBox = Find(form, EFI_IFR_CHECKBOX_OP);
  ASSERT_NE(checkBox, nullptr);
  gGreyTarget = checkBox;
  // Raised by hand so that the next visibility query takes in the two new filters; that query
  // clears it again.
  mSetupUiFlags.FiltersChanged = 1;
  UI_FILTER_RESULT result{};
  ASSERT_EQ(UiGetStatementVisibility(checkBox, &result), EFI_SUCCESS);
  EXPECT_EQ(mSetupUiFlags.FiltersChanged, 0);
  EXPECT_FALSE(result.Hidden);
  EXPECT_TRUE(result.Greyed);
  // The check box is selectable by its own flags, so this result comes from the filter's greying
  // alone.
  EXPECT_FALSE(result.Selectable);
  // The filter's verdict lives only in the result. If it were written into the statement, the
  // greying would outlast the filter.
  EXPECT_EQ(checkBox->Flags & 0x0F, UI_STATEMENT_QUESTION);  // its own flags stay selectable

  // What the filter learnt about the question.
  UI_FORM_SET* formSet = UiFindFormSet(&kMainFormSet);
  EXPECT_EQ(gSeenInfo.HiiHandle, formSet->HiiHandle);
  EXPECT_EQ(gSeenInfo.TitleId, formSet->TitleId);
  EXPECT_NE(gSeenInfo.PromptId, 0);
  EXPECT_EQ(gSeenStorage, u"SharedConfig");
  EXPECT_EQ(gSeenInfo.StorageGuid, FORM_SET_TEST_STORE_GUID);

  // The layout shows the greyed picture and puts nothing into the hit page.
  ASSERT_EQ(UiLayoutForm(form), EFI_SUCCESS);
  ASSERT_NE(checkBox->GreyedImage.Pixels, nullptr);
  // PageRow is the statement's top in page coordinates, and half the image height leads to its
  // middle row, away from empty margins.
  const UINT32 middle = static_cast<UINT32>(checkBox->PageRow) + checkBox->NormalImage.Height / 2;
  // A zero in the hit page means that a click there reaches no statement.
  EXPECT_EQ(UiPixelValue(form->HitPage.Pixels[size_t{middle} * form->HitPage.Width + 100]), 0u);

  // Others are untouched by the greying filter and the failing one is ignored.
  UI_FILTER_RESULT other{};
  ASSERT_EQ(UiGetStatementVisibility(Find(form, EFI_IFR_SUBTITLE_OP), &other), EFI_SUCCESS);
  // The failing filter asked to hide this statement too, and it does not belong to the greying
  // target.
  EXPECT_FALSE(other.Hidden);
  EXPECT_FALSE(other.Greyed);

  gGreyTarget = nullptr;
  // The filters are forgotten before they are uninstalled, as both protocol structures live on
  // this stack and must not be called after the test returns.
  UiForgetStatementFilters();
  gBS->UninstallProtocolInterface(greyingHandle, &STATEMENT_FILTER_PROTOCOL_GUID, &greying);
  gBS->UninstallProtocolInterface(failingHandle, &STATEMENT_FILTER_PROTOCOL_GUID, &failing);
}

// The hit id of a rendered statement, read from its hit map; 0 when it has none.
UINT32 HitIdOf(const UI_STATEMENT* statement) {
  const UI_BITMAP& hits = statement->HitMap;
  for (UINTN i = 0; hits.Pixels != nullptr && i < UINTN{hits.Width} * hits.Height; ++i) {
    if (UiPixelValue(hits.Pixels[i]) != 0) return UiHitId(UiPixelValue(hits.Pixels[i]));
  }
  return 0;
}

// A form built again and again (a form set reloaded while setup stays open) gives its
// statements' ids back with them: the new statements take the same ids, never more.
TEST_F(StatementClassTest, RebuiltFormsReuseTheirStatementsHitIds) {
  UI_FORM* form = MainForm(1);
  ASSERT_NE(form, nullptr);
  std::set<UINT32> first;
  for (int round = 0; round < 50; ++round) {
    std::set<UINT32> ids;
    UINT32 withIds = 0;
    for (UINT32 i = 0; i < form->StatementCount; ++i) {
      const UINT32 id = HitIdOf(form->Statements[i]);
      if (id == 0) continue;
      ++withIds;
      ids.insert(id);
      EXPECT_EQ(UiLookupHitTarget(id), form->Statements[i]) << "round " << round;
    }
    ASSERT_GT(withIds, 0u);
    EXPECT_EQ(ids.size(), withIds) << "ids are unique among the live statements";
    if (round == 0) first = ids;
    EXPECT_EQ(ids, first) << "round " << round;
    UiReleaseStatements(form);
    ASSERT_EQ(UiBuildStatementList(form), EFI_SUCCESS);
    ASSERT_EQ(UiLayoutForm(form), EFI_SUCCESS);
  }
}

}  // namespace
}  // namespace statementtest
