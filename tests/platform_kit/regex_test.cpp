// The kit's regular-expression service, reached as the recovery driver reaches it.
#include <gtest/gtest.h>

#include <string>

#include "lib/globals.h"
#include "platform/kit/kit.h"
#include "tests/lib/fake_firmware.h"
#include "uefi/protocol/regular_expression.h"

namespace {

class KitRegex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InstallKitRegularExpressions(), EFI_SUCCESS);
    VOID* found = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&EFI_REGULAR_EXPRESSION_PROTOCOL_GUID, nullptr, &found), EFI_SUCCESS);
    regex_ = static_cast<EFI_REGULAR_EXPRESSION_PROTOCOL*>(found);
  }
  // The captures as "offset:text" separated by "|"; "-" when there is no match.
  std::string Match(const std::u16string& text, const std::u16string& pattern, EFI_STATUS* status = nullptr) {
    EFI_REGEX_SYNTAX_TYPE syntax = EFI_REGEX_SYNTAX_TYPE_PERL_GUID;
    BOOLEAN matched = FALSE;
    EFI_REGEX_CAPTURE* captures = nullptr;
    UINTN count = 0;
    const EFI_STATUS s = regex_->MatchString(regex_, const_cast<CHAR16*>(text.c_str()),
                                             const_cast<CHAR16*>(pattern.c_str()), &syntax, &matched, &captures, &count);
    if (status != nullptr) *status = s;
    if (EFI_ERROR(s) || !matched) return "-";
    std::string out;
    for (UINTN i = 0; i < count; ++i) {
      if (i != 0) out += "|";
      if (captures[i].CapturePtr == nullptr) continue;
      out += std::to_string(captures[i].CapturePtr - text.c_str()) + ":";
      for (UINTN c = 0; c < captures[i].Length; ++c) out += static_cast<char>(captures[i].CapturePtr[c]);
    }
    gBS->FreePool(captures);
    return out;
  }

  fake::Firmware firmware_;
  EFI_REGULAR_EXPRESSION_PROTOCOL* regex_ = nullptr;
};

// The recovery manifest's entry pattern, nested in the way that once numbered its groups wrongly.
constexpr char16_t kEntry[] =
    u"([[:xdigit:]]+)[[:blank:]]+([[:alnum:][:punct:]~+]+)[[:blank:]]+([[:digit:]]+)[[:space:]]*";

TEST_F(KitRegex, MatchesTheLeftmostLongestWithItsGroups) {
  struct Case {
    std::u16string text, pattern;
    std::string captures;
  } cases[] = {
      {u"0aF3 agent/agent.cfg 20\nnext", kEntry, "0:0aF3 agent/agent.cfg 20\n|0:0aF3|5:agent/agent.cfg|21:20"},
      {u"zz 12 ab", u"[[:digit:]]+", "3:12"},
      {u"abcabc", u"(a|b)+c", "0:abc|1:b"},
      {u"xaaay", u"a*", "0:"},  // the empty match at the start is the leftmost
      {u"colour color", u"colou?r", "0:colour"},
      {u"a.b", u"a\\.b", "0:a.b"},
      {u"axb", u"a\\.b", "-"},
      {u"hello", u"h[^aeiou]llo", "-"},
      {u"hallo", u"h[a-c]llo", "0:hallo"},
      {u"no entry here", kEntry, "-"},
      {u"((", u"(x*)*y", "-"},  // an empty repetition ends instead of looping
  };
  for (const Case& c : cases) EXPECT_EQ(Match(c.text, c.pattern), c.captures) << std::string(c.pattern.begin(), c.pattern.end());
}

TEST_F(KitRegex, RefusesWhatItCannotMatchRightly) {
  for (const char16_t* pattern : {u"a{2}", u"\\d+", u"(?:a)", u"[[:nothing:]]", u"(a", u"*a", u"^a$"}) {
    EFI_STATUS status = EFI_SUCCESS;
    EXPECT_EQ(Match(u"aa", pattern, &status), "-");
    EXPECT_EQ(status, EFI_UNSUPPORTED) << std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern));
  }
}

}  // namespace
