// MATCH against the host platform's HII strings and its unicode collation protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ifr_bytes.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "platform/host/collation/unicode_collation.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform.h"
#include "setup_ui/widgets/condition.h"
#include "setup_ui/widgets/expression.h"

namespace {

using namespace expr_test;

// A string package of one language, framed with its UINT32 length as HiiAddPackages takes it.
Bytes StringPackage(const std::string& language, const std::vector<std::u16string>& strings) {
  Bytes package(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language));
  package.insert(package.end(), language.begin(), language.end());
  package.push_back(0);
  const UINT32 headerSize = static_cast<UINT32>(package.size());
  for (const std::u16string& s : strings) {
    package.push_back(EFI_HII_SIBT_STRING_UCS2);
    for (char16_t c : s + u'\0') {
      package.push_back(static_cast<UINT8>(c));
      package.push_back(static_cast<UINT8>(c >> 8));
    }
  }
  package.push_back(EFI_HII_SIBT_END);
  EFI_HII_STRING_PACKAGE_HDR header{};
  header.Header.Type = EFI_HII_PACKAGE_STRINGS;
  header.Header.Length = static_cast<UINT32>(package.size());
  header.HdrSize = headerSize;
  header.StringInfoOffset = headerSize;
  std::memcpy(package.data(), &header, offsetof(EFI_HII_STRING_PACKAGE_HDR, Language));
  const UINT32 framedLength = static_cast<UINT32>(package.size() + 4);
  Bytes framed(4);
  std::memcpy(framed.data(), &framedLength, 4);
  framed.insert(framed.end(), package.begin(), package.end());
  return framed;
}

constexpr EFI_GUID kFormSetGuid = {0x5d1f0c3a, 0x7a41, 0x4e0b, {0x9c, 0x22, 0x61, 0x0e, 0x3b, 0x4f, 0x55, 0x18}};

// One platform for the suite: the firmware library keeps the HII protocols it located for
// as long as the boot services table stays at the same address, which a platform built
// after this one may reuse.
class MatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform_ = new host::Platform;
    VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
    host::InstallHiiServices(*platform_);
    host::InstallUnicodeCollation(*platform_);
    const Bytes strings = StringPackage(
        "en-US", {u"Velk Notebook 5", u"velk*", u"*NOTE?OOK [0-9]", u"Desktop*", u"Velk", u"*[xyz]*"});
    hii_ = HiiAddPackages(&kFormSetGuid, nullptr, strings.data(), nullptr);
  }
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
  }
  void SetUp() override { VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable()); }

  bool Match(UINT16 string, UINT16 pattern) {
    const Bytes expression = Seq({StringRef(string), StringRef(pattern), Op(EFI_IFR_MATCH_OP)});
    const UI_EXPRESSION_SOURCE source = {hii_, nullptr, 0, nullptr};
    return UiRunExpression(expression.data(), expression.size(), &source);
  }

  static inline host::Platform* platform_ = nullptr;
  static inline EFI_HII_HANDLE hii_ = nullptr;
};

TEST_F(MatchTest, MatchesStringsOfTheFormSetAgainstPatterns) {
  ASSERT_NE(hii_, nullptr);
  struct Case {
    UINT16 string, pattern;
    bool matches;
  };
  const Case cases[] = {
      {1, 2, true},    // prefix, other case
      {1, 3, true},    // '*', '?' and a range
      {1, 4, false},
      {1, 5, false},   // a pattern matches the whole string
      {1, 6, false},   // no character of the set
      {2, 1, false},   // the pattern is popped first: swapping the operands changes the answer
      {1, 99, false},  // a missing pattern
      {99, 2, false},  // a missing string
  };
  for (const Case& c : cases) EXPECT_EQ(Match(c.string, c.pattern), c.matches) << c.string << " ~ " << c.pattern;
}

TEST_F(MatchTest, AConditionMatchesInItsOwnFormSet) {
  const Bytes stream = Seq({Op(EFI_IFR_SUPPRESS_IF_OP, {}, true), StringRef(1), StringRef(2), Op(EFI_IFR_MATCH_OP),
                            Op(EFI_IFR_NOT_OP)});
  UI_CONDITION_EXPRESSION condition = {};
  // The expression's first opcode has no scope: the capture holds the condition and STRING_REF1 only.
  ASSERT_EQ(UiCaptureCondition(stream.data(), hii_, &condition), EFI_SUCCESS);
  EXPECT_EQ(condition.ExpressionLength, 6u);
  UiReleaseCondition(&condition);

  Bytes scoped = stream;
  scoped[3] |= EFI_IFR_SCOPE_BIT;  // STRING_REF1 opens the expression's scope
  scoped = Seq({scoped, Op(EFI_IFR_END_OP)});
  ASSERT_EQ(UiCaptureCondition(scoped.data(), hii_, &condition), EFI_SUCCESS);
  EXPECT_EQ(condition.ExpressionLength, stream.size());
  EXPECT_FALSE(UiConditionHolds(&condition, nullptr));  // NOT of a match
  UiReleaseCondition(&condition);
}

}  // namespace
