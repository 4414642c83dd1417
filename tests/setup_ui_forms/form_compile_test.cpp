// Compiling FORMS packages into statement streams and question tables.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ifr_package.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "platform/host/platform.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_compile.h"
#include "setup_ui/widgets/form_statements.h"

namespace {

constexpr EFI_GUID kFormSetGuid = {0x11111111, 0x2222, 0x3333, {4, 5, 6, 7, 8, 9, 10, 11}};

// Holds one form set at a time; each Compile replaces it, so pointers into formSet from an earlier
// Compile must not be used afterwards.
class FormCompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = std::make_unique<host::Platform>();
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  }
  void TearDown() override {
    // The form set lies in pool obtained through this platform's boot services, so it is freed
    // while the platform still exists.
    UiFreeFormSet(&formSet);
    platform.reset();
  }
  // Frees the previous form set, then hands the compiler a zeroed one that has only its package,
  // length and GUID filled in. The package is copied into pool because the form set owns it, so
  // the caller may pass a temporary vector.
  EFI_STATUS Compile(const std::vector<UINT8>& package) {
    UiFreeFormSet(&formSet);
    formSet = static_cast<UI_FORM_SET*>(AllocateZeroPool(sizeof(UI_FORM_SET)));
    formSet->Package = static_cast<UINT8*>(AllocateCopyPool(package.size(), package.data()));
    formSet->PackageLength = static_cast<UINT32>(package.size());
    formSet->Guid = kFormSetGuid;
    return UiCompileFormSet(formSet);
  }
  // Copies the compiled bytes so that they compare as a vector; a form without a stream gives an
  // empty one. The index is the form's position in the package, not its form id, and must be below
  // FormCount.
  std::vector<UINT8> Stream(UINT16 index) const {
    const UI_FORM* form = formSet->Forms[index];
    return form->Stream ? std::vector<UINT8>(form->Stream, form->Stream + form->StreamLength) : std::vector<UINT8>{};
  }

  std::unique_ptr<host::Platform> platform;
  UI_FORM_SET* formSet = nullptr;
};

// Bytes placed so that they end where an unreadable page begins: reading one byte past
// them faults at once, sanitizer or not.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<UINT8>& bytes) : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    base_ = static_cast<UINT8*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
    data_ = base_ + page_ - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(base_, 2 * page_); }
  UINT8* Data() const { return data_; }

 private:
  size_t page_;
  UINT8* base_ = nullptr;
  UINT8* data_ = nullptr;
};

// FORM id 1 with one subtitle, closed.
IfrPackage& SmallForm(IfrPackage& p, UINT8 formId) {
  // The id's high byte is fixed at 0, so formId covers one byte only. The first End closes the
  // subtitle and the second the form; the enclosing form set stays open, so that more forms can
  // follow.
  return p.Op(EFI_IFR_FORM_OP, {formId, 0, 2, 0}, true).Op(EFI_IFR_SUBTITLE_OP, {3, 0, 0, 0, 0}, true).End().End();
}

TEST_F(FormCompileTest, SmallFormCompilesToItsExactStreamAndQuestionTable) {
  IfrPackage p;
  // The GUID and DEFAULTSTORE opcodes stand before the form and leave nothing in its stream, which
  // begins at FORM. The nesting below makes each kind of scope end once: statement, options,
  // condition, expression and form.
  p.FormSet(kFormSetGuid)
      .Op(EFI_IFR_GUID_OP, {0x35, 0x17, 0x0B, 0x0F, 0xA0, 0x87, 0x93, 0x41, 0xB2, 0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48,
                            0xCE, EFI_IFR_EXTEND_OP_CLASS, 193, 0})
      .Op(EFI_IFR_DEFAULTSTORE_OP, {0, 0, 0, 0})
      .Op(EFI_IFR_FORM_OP, {1, 0, 2, 0}, true)
      .Op(EFI_IFR_SUBTITLE_OP, {3, 0, 0, 0, 0}, true).End()
      .Op(EFI_IFR_SUPPRESS_IF_OP, {}, true)
      .Op(EFI_IFR_EQ_ID_VAL_OP, {0x10, 0, 1, 0})
      .Op(EFI_IFR_CHECKBOX_OP, {4, 0, 0, 0, 0x10, 0, 1, 0, 3, 0, 0, 0}, true)
      .Op(EFI_IFR_DEFAULT_OP, {0, 0, EFI_IFR_TYPE_BOOLEAN, 1}).End()
      .End()
      .Op(EFI_IFR_GRAY_OUT_IF_OP, {}, true)
      .Op(EFI_IFR_NOT_OP, {}, true).Op(EFI_IFR_TRUE_OP).End()
      .Op(EFI_IFR_TEXT_OP, {5, 0, 0, 0, 0, 0})
      .End()
      .Op(EFI_IFR_NUMERIC_OP, {6, 0, 0, 0, 0x20, 0, 1, 0, 5, 0, 0, 0x11, 0, 0, 9, 0, 1, 0}, true).End()
      .End()   // form
      .End();  // form set
  ASSERT_EQ(Compile(p.Bytes()), EFI_SUCCESS);
  ASSERT_EQ(formSet->FormCount, 1);
  EXPECT_EQ(formSet->Forms[0]->FormId, 1);
  EXPECT_EQ(formSet->Forms[0]->TitleId, 2);
  EXPECT_EQ(formSet->Forms[0]->FormSet, formSet);
  // Records keep the package's layout: opcode, then length with the top bit set for an open scope,
  // then operands. FORM's 0x86 is thus 6 bytes with a scope, and CHECKBOX's 0x8E is 14. What
  // changes is the END opcodes: each is dropped or becomes an end code of its own kind, and the
  // form's END becomes the single byte 0xFB, which has no length.
  const std::vector<UINT8> expected = {
      0x01, 0x86, 1, 0, 2, 0,                                                    // FORM
      0x02, 0x87, 3, 0, 0, 0, 0,                                                 // SUBTITLE, its END dropped
      0x0A, 0x82,                                                                // SUPPRESS_IF
      0x12, 0x06, 0x10, 0, 1, 0,                                                 // EQ_ID_VAL
      0x06, 0x8E, 4, 0, 0, 0, 0x10, 0, 1, 0, 3, 0, 0, 0,                         // CHECKBOX
      0x5B, 0x06, 0, 0, EFI_IFR_TYPE_BOOLEAN, 1,                                 // DEFAULT
      0x10, 0x02,                                                                // end of options
      0x18, 0x02,                                                                // end of condition
      0x19, 0x82, 0x17, 0x82, 0x46, 0x02,                                        // GRAY_OUT_IF NOT( TRUE
      0x29, 0x02,                                                                // ) end of expression
      0x03, 0x08, 5, 0, 0, 0, 0, 0,                                              // TEXT
      0x18, 0x02,                                                                // end of condition
      0x07, 0x94, 6, 0, 0, 0, 0x20, 0, 1, 0, 5, 0, 0, 0x11, 0, 0, 9, 0, 1, 0,   // NUMERIC, its END dropped
      0xFB};
  EXPECT_EQ(Stream(0), expected);
  // The subtitle and the text have no question id, so only the check box and the numeric enter the
  // table.
  ASSERT_EQ(formSet->QuestionCount, 2u);
  const UI_QUESTION_ENTRY& check = formSet->Questions[0];
  const UI_QUESTION_ENTRY& numeric = formSet->Questions[1];
  EXPECT_EQ(check.QuestionId, 0x10);
  EXPECT_EQ(check.VarStoreId, 1);
  EXPECT_EQ(check.VarOffset, 3);
  EXPECT_EQ(check.Flags, 0);  // a check box keeps no width
  EXPECT_EQ(numeric.QuestionId, 0x20);
  EXPECT_EQ(numeric.VarOffset, 5);
  // The numeric's operands hold two flag bytes in a row: 0 in the question header, then 0x11. The
  // table keeps the second, as an expression needs the width to read the value from its store.
  EXPECT_EQ(numeric.Flags, 0x11);  // the numeric's own flags: two bytes wide
  // The same pointer, not an equal copy: expressions look questions up in the form set's own
  // table.
  EXPECT_EQ(formSet->ExpressionSource.Questions, formSet->Questions);
  EXPECT_EQ(formSet->ExpressionSource.QuestionCount, 2u);
}

TEST_F(FormCompileTest, EndOfPackageOpcodeMustCloseThePackage) {
  struct Case {
    const char* name;
    std::vector<UINT8> tail;  // after one complete form
    EFI_STATUS status;
  };
  // Each tail follows a complete form with id 1. In the second case a further form stands behind
  // the end opcode and must not be compiled; in the third the opcode claims 7 bytes where only 4
  // are left.
  const std::vector<Case> cases = {
      {"at the end", {0xFD, 2}, EFI_SUCCESS},
      {"mid-package", {0xFD, 2, EFI_IFR_FORM_OP, 0x86, 2, 0, 2, 0, EFI_IFR_END_OP, 2}, EFI_BAD_BUFFER_SIZE},
      {"opcode past the end", {EFI_IFR_SUBTITLE_OP, 0x07, 3, 0}, EFI_BAD_BUFFER_SIZE},
  };
  for (const Case& c : cases) {
    IfrPackage p;
    p.FormSet(kFormSetGuid);
    SmallForm(p, 1);
    std::vector<UINT8> bytes = p.Raw({}).Bytes();
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    // The tail was added after the builder had written the header, so the length is set again: the
    // low 24 bits hold the total size, the top byte the package type. Without this the compiler
    // would not see the tail as part of the package.
    const UINT32 header = static_cast<UINT32>(bytes.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
    std::memcpy(bytes.data(), &header, sizeof(header));
    EXPECT_EQ(Compile(bytes), c.status) << c.name;
    // The form finished before the fault stays.
    ASSERT_EQ(formSet->FormCount, 1) << c.name;
    EXPECT_EQ(Stream(0).back(), UI_OP_END_FORM) << c.name;
  }
}

TEST_F(FormCompileTest, EveryFormGetsItsOwnStream) {
  IfrPackage p;
  p.FormSet(kFormSetGuid);
  SmallForm(p, 1);
  SmallForm(p, 7);
  p.End();
  ASSERT_EQ(Compile(p.Bytes()), EFI_SUCCESS);
  ASSERT_EQ(formSet->FormCount, 2);
  // Forms keep their package order, so id 7 is at index 1, while UiFindForm searches by id and
  // gives NULL for id 3, which is only a string id here.
  EXPECT_EQ(formSet->Forms[1]->FormId, 7);
  const std::vector<UINT8> second = {0x01, 0x86, 7, 0, 2, 0, 0x02, 0x87, 3, 0, 0, 0, 0, 0xFB};
  EXPECT_EQ(Stream(1), second);
  EXPECT_EQ(UiFindForm(formSet, 7), formSet->Forms[1]);
  EXPECT_EQ(UiFindForm(formSet, 3), nullptr);
}

// A NO_SUBMIT_IF counts among the question opcodes but has no question header: nothing is
// read past its four bytes.
TEST_F(FormCompileTest, ShortQuestionOpcodeEntersNoQuestion) {
  IfrPackage p;
  p.FormSet(kFormSetGuid)
      .Op(EFI_IFR_FORM_OP, {1, 0, 2, 0}, true)
      .Op(EFI_IFR_NO_SUBMIT_IF_OP, {9, 0}, true).Op(EFI_IFR_TRUE_OP).End()
      .Op(EFI_IFR_ACTION_OP, {4, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 4, 9, 0}, true).End()
      .End();
  ASSERT_EQ(Compile(p.Bytes()), EFI_SUCCESS);
  // The ACTION behind the short opcode still enters the table, so the short one is passed over
  // rather than ending the scan.
  ASSERT_EQ(formSet->QuestionCount, 1u);
  EXPECT_EQ(formSet->Questions[0].QuestionId, 0x30);
}

// Refresh lists read only the statements' opcodes, flags and heights.
TEST_F(FormCompileTest, RefreshListTakesMarkedStatementsAndGraphicsModeTimes) {
  struct Item {
    UINT8 opcode;
    bool marked;
    UINT32 height;
  };
  const std::vector<Item> items = {{EFI_IFR_TEXT_OP, true, 10},
                                   {EFI_IFR_TIME_OP, false, 20},
                                   {EFI_IFR_CHECKBOX_OP, true, 30},  // marked right after a TIME: not taken
                                   {EFI_IFR_TIME_OP, true, 40}};
  // Sized once and never grown, so the addresses collected in pointers stay valid.
  std::vector<UI_STATEMENT> statements(items.size());
  std::vector<UI_STATEMENT*> pointers;
  for (size_t i = 0; i < items.size(); ++i) {
    statements[i].Opcode = items[i].opcode;
    statements[i].Flags = items[i].marked ? UI_STATEMENT_REFRESHED : 0;
    statements[i].NormalImage.Height = items[i].height;
    pointers.push_back(&statements[i]);
  }
  struct Case {
    BOOLEAN textMode;
    std::vector<size_t> taken;
    std::vector<UINT64> rowsAbove;
  };
  // In graphics mode the unmarked TIME at index 1 is taken too, and RowsAbove sums the heights of
  // all statements above, taken or not: index 3 gets 10 + 20 + 30 = 60. In text mode only marked
  // statements are taken and RowsAbove stays 0.
  const Case cases[] = {{FALSE, {0, 1, 3}, {0, 10, 60}}, {TRUE, {0, 3}, {0, 0}}};
  for (const Case& c : cases) {
    UI_FORM form{};
    form.Statements = pointers.data();
    form.StatementCount = static_cast<UINT32>(pointers.size());
    mTextMode = c.textMode;
    ASSERT_EQ(UiBuildRefreshList(&form), EFI_SUCCESS);
    mTextMode = FALSE;
    ASSERT_EQ(form.RefreshCount, c.taken.size()) << int{c.textMode};
    for (size_t i = 0; i < c.taken.size(); ++i) {
      EXPECT_EQ(form.RefreshList[i].Statement, pointers[c.taken[i]]);
      EXPECT_EQ(form.RefreshList[i].Interval, UI_REFRESH_INTERVAL);
      EXPECT_EQ(form.RefreshList[i].Event, nullptr);
      EXPECT_EQ(form.RefreshList[i].RowsAbove, c.rowsAbove[i]) << int{c.textMode} << " " << i;
    }
    // The form is a local that UiFreeFormSet never sees, so each case frees its own list.
    FreePool(form.RefreshList);
  }
}

// A question that looks for its DEFAULT after itself must not read the length of the
// one-byte end-of-form marker: a NUMERIC without a DEFAULT as the form's last statement
// (FORM, NUMERIC with scope, END, END).
TEST_F(FormCompileTest, LastNumericWithoutDefaultReadsNothingPastTheStream) {
  const char* const ifr = "018601000200079103000000050000000000000000090129022902";
  std::vector<UINT8> package(sizeof(EFI_HII_PACKAGE_HEADER));
  for (const char* at = ifr; at[0] != 0 && at[1] != 0; at += 2) {
    package.push_back(static_cast<UINT8>(std::stoul(std::string(at, 2), nullptr, 16)));
  }
  const UINT32 header = static_cast<UINT32>(package.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
  std::memcpy(package.data(), &header, sizeof(header));
  ASSERT_EQ(Compile(package), EFI_SUCCESS);
  ASSERT_EQ(formSet->FormCount, 1);
  UI_FORM* form = formSet->Forms[0];
  ASSERT_EQ(Stream(0).back(), UI_OP_END_FORM);

  GuardedBytes guarded(Stream(0));
  UINT8* own = form->Stream;
  form->Stream = guarded.Data();
  const EFI_STATUS status = UiBuildStatementList(form);
  const UINT32 count = form->StatementCount;
  const UINT8 last = count > 0 ? form->Statements[count - 1]->Opcode : 0;
  UiReleaseStatements(form);
  form->Stream = own;
  EXPECT_EQ(status, EFI_SUCCESS);
  EXPECT_EQ(last, EFI_IFR_NUMERIC_OP);
}

}  // namespace
