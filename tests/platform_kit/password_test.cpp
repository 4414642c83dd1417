// The kit's password service, reached as the setup forms reach it, over a variable store
// that survives "reboots" (a new install of the service).
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hii/mSecurityForms_defaults.h"
#include "lib/globals.h"
#include "platform/kit/kit.h"
#include "tests/lib/fake_firmware.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"
#include "velk/setup_actions.h"

namespace {

std::map<std::u16string, std::vector<UINT8>> gStore;  // by name (the GUIDs differ per name here)

EFI_STATUS EFIAPI StoreGet(const CHAR16* name, const EFI_GUID*, UINT32*, UINTN* size, VOID* data) {
  auto it = gStore.find(name);
  if (it == gStore.end()) return EFI_NOT_FOUND;
  if (*size < it->second.size()) {
    *size = it->second.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = it->second.size();
  std::memcpy(data, it->second.data(), it->second.size());
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI StoreSet(const CHAR16* name, const EFI_GUID*, UINT32, UINTN size, const VOID* data) {
  if (size == 0) return gStore.erase(name) ? EFI_SUCCESS : EFI_NOT_FOUND;
  const auto* bytes = static_cast<const UINT8*>(data);
  gStore[name].assign(bytes, bytes + size);
  return EFI_SUCCESS;
}

class KitPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    gStore.clear();
    Boot();
  }
  // A new boot: the service starts again from what the store holds.
  void Boot() {
    firmware_.reset();
    firmware_ = std::make_unique<fake::Firmware>();
    gRT->GetVariable = reinterpret_cast<decltype(gRT->GetVariable)>(StoreGet);
    gRT->SetVariable = reinterpret_cast<decltype(gRT->SetVariable)>(StoreSet);
    ASSERT_EQ(InstallKitPasswordServices(), EFI_SUCCESS);
    VOID* found = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&PASSWORD_SERVICES_PROTOCOL_GUID, nullptr, &found), EFI_SUCCESS);
    pw_ = static_cast<PASSWORD_SERVICES_PROTOCOL*>(found);
  }
  // The record of a set password; empty when GetPasswordRecord does not answer one.
  std::vector<UINT8> Record(const CHAR16* name) {
    std::vector<UINT8> record(PASSWORD_RECORD_SIZE);
    UINTN size = record.size(), installed = 0;
    if (pw_->GetPasswordRecord(name, nullptr, &size, record.data(), &installed) != EFI_SUCCESS || installed != 1)
      return {};
    return record;
  }
  bool Verify(const CHAR16* name, const std::u16string& password) {
    auto record = Record(name);
    return !record.empty() && pw_->VerifyPassword(record.data(), 0, 0, password.c_str(), password.size() * 2);
  }
  std::vector<UINT8> Display() { return gStore.count(u"PwDisplay") ? gStore[u"PwDisplay"] : std::vector<UINT8>{}; }

  std::unique_ptr<fake::Firmware> firmware_;
  PASSWORD_SERVICES_PROTOCOL* pw_ = nullptr;
};

TEST_F(KitPasswords, SetWaitsForTheCommitAndSurvivesAReboot) {
  EXPECT_EQ(Display(), (std::vector<UINT8>{0, 0}));
  ASSERT_EQ(pw_->SetNewPassword(ADMIN_PASSWORD_NAME, u"Secret1!", nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Verify(ADMIN_PASSWORD_NAME, u"Secret1!"));  // pending changes are what a check sees
  EXPECT_EQ(pw_->SetNewPassword(ADMIN_PASSWORD_NAME, u"Other", nullptr), EFI_ALREADY_STARTED);
  EXPECT_EQ(gStore.count(PASSWORD_STORE_VARIABLE), 0u);  // nothing stored before the commit
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_COMMIT), EFI_SUCCESS);
  EXPECT_EQ(Display(), (std::vector<UINT8>{1, 0}));

  // The store holds the name, a salt and the PBKDF2 digest, never the text.
  const std::vector<UINT8> stored = gStore[PASSWORD_STORE_VARIABLE];
  ASSERT_EQ(stored.size(), 2u + 14u + 16u + 32u);
  EXPECT_EQ(stored[0] | stored[1] << 8, 7);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(&stored[2]), 7), u"AdminPW");
  const std::u16string text = u"Secret1!";
  UINT8 expected[32];
  ASSERT_EQ(PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size() * 2), &stored[16],
                              16, 10000, EVP_sha256(), 32, expected),
            1);
  EXPECT_EQ(std::memcmp(expected, &stored[32], 32), 0);

  Boot();
  EXPECT_TRUE(Verify(ADMIN_PASSWORD_NAME, u"Secret1!"));
  EXPECT_FALSE(Verify(ADMIN_PASSWORD_NAME, u"Secret1"));
  EXPECT_FALSE(Verify(ADMIN_PASSWORD_NAME, u"Secret1!x"));
  EXPECT_TRUE(Record(POWER_ON_PASSWORD_NAME).empty());
}

TEST_F(KitPasswords, ChangeAndClearNeedTheCommitAndDiscardDropsThem) {
  ASSERT_EQ(pw_->SetNewPassword(POWER_ON_PASSWORD_NAME, u"first", nullptr), EFI_SUCCESS);
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_COMMIT), EFI_SUCCESS);
  auto record = Record(POWER_ON_PASSWORD_NAME);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(pw_->ChangePassword(record.data(), 0, u"wrong", u"second"), EFI_ACCESS_DENIED);
  ASSERT_EQ(pw_->ChangePassword(record.data(), 0, u"first", u"second"), EFI_SUCCESS);
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_DISCARD), EFI_SUCCESS);
  EXPECT_TRUE(Verify(POWER_ON_PASSWORD_NAME, u"first"));

  ASSERT_EQ(pw_->ChangePassword(record.data(), 0, u"first", u"second"), EFI_SUCCESS);
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_COMMIT), EFI_SUCCESS);
  Boot();
  EXPECT_TRUE(Verify(POWER_ON_PASSWORD_NAME, u"second"));
  EXPECT_EQ(Display(), (std::vector<UINT8>{0, 1}));

  EXPECT_TRUE(pw_->ClearPassword(record.data()));
  EXPECT_TRUE(Record(POWER_ON_PASSWORD_NAME).empty());  // cleared in the pending view
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_COMMIT), EFI_SUCCESS);
  EXPECT_EQ(gStore.count(PASSWORD_STORE_VARIABLE), 0u);  // the empty set deletes the variable
  EXPECT_EQ(Display(), (std::vector<UINT8>{0, 0}));
  EXPECT_FALSE(pw_->ClearPassword(record.data()));
}

TEST_F(KitPasswords, PolicyOfTheSecurityOptions) {
  // Minimum length 6, a symbol, a number, an upper- and a lower-case letter, no spaces.
  gStore[u"VELK_SecurityOptions"] = {6, 0, 1, 1, 1, 1, 0, 0};
  struct Case {
    const char16_t* password;
    EFI_STATUS status;
  } cases[] = {
      {u"", EFI_SECURITY_VIOLATION},       {u"Ab1!x", EFI_SECURITY_VIOLATION},  {u"ab1!xy", EFI_SECURITY_VIOLATION},
      {u"AB1!XY", EFI_SECURITY_VIOLATION}, {u"Abc!xy", EFI_SECURITY_VIOLATION}, {u"Abc1xy", EFI_SECURITY_VIOLATION},
      {u"Ab1! xy", EFI_SECURITY_VIOLATION},
      {u"Abcdefghijklmnopqrstuvwxyz1!abcde", EFI_SECURITY_VIOLATION},  // 33 characters
      {u"Ab1!xy", EFI_SUCCESS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pw_->SetNewPassword(ADMIN_PASSWORD_NAME, c.password, nullptr), c.status)
        << std::string(c.password, c.password + std::char_traits<char16_t>::length(c.password));
  }
  gStore[u"VELK_SecurityOptions"][6] = 1;  // spaces allowed
  EXPECT_EQ(pw_->SetNewPassword(POWER_ON_PASSWORD_NAME, u"Ab1! xy", nullptr), EFI_SUCCESS);
}

TEST_F(KitPasswords, BadArgumentsAndAMalformedStore) {
  std::vector<UINT8> record(PASSWORD_RECORD_SIZE);
  UINTN size = 4, installed = 7;
  EXPECT_EQ(pw_->GetPasswordRecord(ADMIN_PASSWORD_NAME, nullptr, &size, record.data(), &installed),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, PASSWORD_RECORD_SIZE);
  EXPECT_EQ(pw_->GetPasswordRecord(ADMIN_PASSWORD_NAME, nullptr, &size, record.data(), &installed), EFI_NOT_FOUND);
  EXPECT_EQ(installed, 0u);
  EXPECT_EQ(pw_->GetPasswordRecord(u"", nullptr, &size, record.data(), &installed), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pw_->SetNewPassword(nullptr, u"abc", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(pw_->SetNewPassword(u"A name far too long for any record here", u"abc", nullptr), EFI_INVALID_PARAMETER);
  std::vector<UINT8> unterminated(PASSWORD_RECORD_SIZE, 'A');  // a record whose name never ends
  EXPECT_FALSE(pw_->VerifyPassword(unterminated.data(), 0, 0, u"abc", 6));
  EXPECT_EQ(pw_->ChangePassword(unterminated.data(), 0, u"a", u"b"), EFI_NOT_FOUND);
  EXPECT_FALSE(pw_->ClearPassword(nullptr));

  // A store whose entry claims more bytes than it has loads as "no passwords".
  gStore[PASSWORD_STORE_VARIABLE] = {7, 0, 'A', 0, 'd', 0};
  Boot();
  EXPECT_TRUE(Record(ADMIN_PASSWORD_NAME).empty());
  EXPECT_EQ(pw_->SetNewPassword(ADMIN_PASSWORD_NAME, u"fresh", nullptr), EFI_SUCCESS);
}

// The security defaults check a typed administrator password, put the Security form set's
// defaults back and clear every password.
TEST_F(KitPasswords, SecurityDefaultsNeedTheAdministratorAndClearEveryPassword) {
  ASSERT_EQ(pw_->SetNewPassword(ADMIN_PASSWORD_NAME, u"admin1", nullptr), EFI_SUCCESS);
  ASSERT_EQ(pw_->SetNewPassword(POWER_ON_PASSWORD_NAME, u"power1", nullptr), EFI_SUCCESS);
  ASSERT_EQ(pw_->CommitPasswords(PASSWORD_COMMIT), EFI_SUCCESS);
  ASSERT_EQ(InstallKitSettings(), EFI_SUCCESS);  // creates the setup variables, the policy among them
  VOID* found = nullptr;
  ASSERT_EQ(gBS->LocateProtocol(&SETTINGS_SERVICE_PROTOCOL_GUID, nullptr, &found), EFI_SUCCESS);
  auto* settings = static_cast<SETTINGS_SERVICE_PROTOCOL*>(found);
  const VARSTORE_DEFAULT_IMAGE* image = nullptr;
  for (UINTN i = 0; i < SECURITY_DEFAULT_IMAGES.Count; ++i)
    if (std::u16string(SECURITY_DEFAULT_IMAGES.Images[i].Name) == u"VELK_SecurityOptions" &&
        SECURITY_DEFAULT_IMAGES.Images[i].DefaultId == 0)
      image = &SECURITY_DEFAULT_IMAGES.Images[i];
  ASSERT_NE(image, nullptr);
  gStore[u"VELK_SecurityOptions"] = std::vector<UINT8>(image->Size, 0xAA);

  std::u16string typed = u"admin2";
  SETTINGS_REQUEST_ITEM item{SETTINGS_REQUEST_ITEM_KIND, 0, typed.data(), typed.size() * 2, 0};
  SETTINGS_REQUEST request{1, {}, &item};
  EXPECT_EQ(settings->RestoreSecurityDefaults(&request), EFI_ACCESS_DENIED);
  EXPECT_TRUE(Verify(ADMIN_PASSWORD_NAME, u"admin1"));
  EXPECT_EQ(gStore[u"VELK_SecurityOptions"], std::vector<UINT8>(image->Size, 0xAA));

  typed = u"admin1";
  item.Data = typed.data();
  ASSERT_EQ(settings->RestoreSecurityDefaults(&request), EFI_SUCCESS);
  EXPECT_TRUE(Record(ADMIN_PASSWORD_NAME).empty());
  EXPECT_TRUE(Record(POWER_ON_PASSWORD_NAME).empty());
  EXPECT_EQ(gStore.count(PASSWORD_STORE_VARIABLE), 0u);
  EXPECT_EQ(Display(), (std::vector<UINT8>{0, 0}));
  const std::vector<UINT8>& options = gStore[u"VELK_SecurityOptions"];
  for (UINTN b = 0; b < image->Size; ++b)
    EXPECT_EQ(options[b], image->Given[b] ? image->Bytes[b] : 0xAA) << "byte " << b;
}

}  // namespace
