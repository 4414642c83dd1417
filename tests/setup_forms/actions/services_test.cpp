// The host password service: the policy it enforces from "VELK_SecurityOptions" and the
// changes it keeps pending until a commit.
#include <gtest/gtest.h>

#include "platform/host/platform.h"
#include "platform/host/setup_services/setup_services.h"
#include "platform/host/variables/variable_store.h"
#include "velk/platform_variables.h"

namespace {

TEST(PasswordPolicyTest, EachRuleOfTheSecurityOptions) {
  host::Platform platform;
  struct Case {
    std::vector<UINT8> options;  // bytes 0..6
    std::u16string password;
    bool accepted;
  } cases[] = {
      {{4, 0, 0, 0, 0, 0, 1}, u"abcd", true},     {{4, 0, 0, 0, 0, 0, 1}, u"abc", false},
      {{0, 0, 1, 0, 0, 0, 1}, u"ab!", true},      {{0, 0, 1, 0, 0, 0, 1}, u"ab1", false},
      {{0, 0, 0, 1, 0, 0, 1}, u"ab1", true},      {{0, 0, 0, 1, 0, 0, 1}, u"abc", false},
      {{0, 0, 0, 0, 1, 0, 1}, u"aBc", true},      {{0, 0, 0, 0, 1, 0, 1}, u"abc", false},
      {{0, 0, 0, 0, 0, 1, 1}, u"ABc", true},      {{0, 0, 0, 0, 0, 1, 1}, u"ABC", false},
      {{0, 0, 0, 0, 0, 0, 0}, u"a b", false},     {{0, 0, 0, 0, 0, 0, 1}, u"a b", true},
      {{0, 1, 0, 0, 0, 0, 1}, std::u16string(32, u'a'), false},  // minimum 256
      {{0, 0, 0, 0, 0, 0, 1}, std::u16string(33, u'a'), false},  // above the 32-character limit
      {{0, 0, 0, 0, 0, 0, 1}, u"", false},
  };
  for (const auto& c : cases) {
    std::vector<UINT8> options = c.options;
    options.resize(16, 0);
    platform.Variables().Set(u"VELK_SecurityOptions", &PLATFORM_VARIABLE_GUID, 7, options.size(), options.data());
    EXPECT_EQ(host::PasswordMeetsPolicy(c.password), c.accepted)
        << std::string(c.password.begin(), c.password.end()) << " with byte " << int(options[0]);
  }
}

TEST(PasswordServiceTest, ChangesWaitForTheCommit) {
  host::Platform platform;
  host::PasswordService service({{{u"AdminPW", u"first1"}}, EFI_SUCCESS, 1});
  UINT8 record[188] = {};
  UINTN size = sizeof(record);
  UINTN installed = 0;
  ASSERT_EQ(service.GetRecord(u"AdminPW", &size, record, &installed), EFI_SUCCESS);
  EXPECT_EQ(installed, 1u);
  EXPECT_EQ(service.Change(record, u"wrong", u"second2"), EFI_ACCESS_DENIED);
  ASSERT_EQ(service.Change(record, u"first1", u"second2"), EFI_SUCCESS);
  EXPECT_TRUE(service.Matches(u"AdminPW", u"first1"));          // still the effective one
  EXPECT_TRUE(service.Verify(record, u"second2", 14));           // the session sees the change
  service.Commit(0);
  EXPECT_TRUE(service.Verify(record, u"first1", 12));
  ASSERT_EQ(service.Change(record, u"first1", u"second2"), EFI_SUCCESS);
  service.Commit(1);
  EXPECT_TRUE(service.Matches(u"AdminPW", u"second2"));
  EXPECT_EQ(service.GetRecord(u"PowerOnPW", &size, record, &installed), EFI_NOT_FOUND);
  EXPECT_EQ(installed, 0u);
}

TEST(PasswordServiceTest, APersistentServiceKeepsOnlySaltedHashesAcrossABoot) {
  host::Platform platform;
  host::PasswordServiceOptions options{{{u"AdminPW", u"first1"}}, EFI_SUCCESS, 1, true};
  {
    host::PasswordService first(options);
    ASSERT_EQ(first.SetNew(u"PowerOnPW", u"power1"), EFI_SUCCESS);
    first.Commit(1);
  }
  const host::VariableRecord* stored = platform.Variables().Find(PASSWORD_STORE_VARIABLE, PASSWORD_STORE_GUID);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->attributes, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
  std::u16string asText(reinterpret_cast<const char16_t*>(stored->data.data()), stored->data.size() / 2);
  EXPECT_EQ(asText.find(u"power1"), std::u16string::npos);
  EXPECT_EQ(asText.find(u"first1"), std::u16string::npos);

  options.passwords.clear();  // the stored set wins over the configured one
  host::PasswordService second(options);
  EXPECT_TRUE(second.Matches(u"AdminPW", u"first1"));
  EXPECT_TRUE(second.Matches(u"PowerOnPW", u"power1"));
  second.ClearAll();
  EXPECT_EQ(platform.Variables().Find(PASSWORD_STORE_VARIABLE, PASSWORD_STORE_GUID), nullptr);
}

}  // namespace
