// A form set written the way firmware engineers write them (EFI and name/value variable
// stores, a password, validation, a refresh group, a shared header with preprocessor
// conditions) and its UTF-16 string source, compiled by the build. The bytes are read back
// by a decoder of its own, written from the IFR opcode layouts of the UEFI specification and
// sharing nothing with the compiler.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hii/mEngineerForms.h"
#include "hii/mEngineerStrings.h"
#include "tools/ifrdump/ifr_text.h"
#include "tools/ifrdump/package_text.h"

namespace {

struct Op {
  uint8_t code;
  uint8_t length;
  bool scope;
  const uint8_t* p;
  int depth;  // scopes open around it
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(p[at] | p[at + 1] << 8); }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
  std::string Guid(size_t at) const {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", U32(at), U16(at + 4),
                  U16(at + 6), p[at + 8], p[at + 9], p[at + 10], p[at + 11], p[at + 12], p[at + 13], p[at + 14],
                  p[at + 15]);
    return buf;
  }
};

// Opcode numbers as the UEFI IFR opcode table gives them.
enum : uint8_t {
  kFormSet = 0x0E, kForm = 0x01, kSubtitle = 0x02, kOneOf = 0x05, kNumeric = 0x07, kPassword = 0x08,
  kOption = 0x09, kRef = 0x0F, kNoSubmitIf = 0x10, kInconsistentIf = 0x11, kEqIdVal = 0x12, kString = 0x1C,
  kDisableIf = 0x1E, kNameValueStore = 0x25, kEfiStore = 0x26, kStoreDevice = 0x27, kEnd = 0x29,
  kDefault = 0x5B, kGuid = 0x5F, kRefreshId = 0x62, kWarningIf = 0x63,
};

std::vector<Op> Decode(const uint8_t* package, size_t size) {
  std::vector<Op> ops;
  EXPECT_EQ(package[0] | package[1] << 8 | package[2] << 16, static_cast<int>(size));
  EXPECT_EQ(package[3], 0x02);  // forms package
  int depth = 0;
  for (size_t at = 4; at < size;) {
    const uint8_t length = package[at + 1] & 0x7F;
    const bool scope = package[at + 1] & 0x80;
    if (length < 2 || at + length > size) {
      ADD_FAILURE() << "bad length at " << at;
      break;
    }
    if (package[at] == kEnd) --depth;
    ops.push_back({package[at], length, scope, package + at, depth});
    if (scope) ++depth;
    at += length;
  }
  EXPECT_EQ(depth, 0);
  return ops;
}

// The index of the n-th opcode `code` (from 0).
size_t Find(const std::vector<Op>& ops, uint8_t code, int n = 0) {
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].code == code && n-- == 0) return i;
  ADD_FAILURE() << "no opcode " << int(code);
  return ops.size() - 1;
}

constexpr const char* kVarGuid = "1B2C3D4E-5F60-4172-8394-A5B6C7D8E9F0";
// Layout of the packed PLATFORM_CONFIG: Enabled 0, Timeout 1, AdminPassword 3 (16 CHAR16), Label 35 (12 CHAR16).
constexpr uint16_t kConfigSize = 59;

}  // namespace

TEST(EngineerForms, EveryConstructHasItsSpecifiedLayout) {
  const std::vector<Op> ops = Decode(mEngineerForms, mEngineerFormsSize);

  const Op& formSet = ops[Find(ops, kFormSet)];
  EXPECT_EQ(formSet.Guid(2), "6D3C1A52-8E0F-4B7A-9C21-5E4403B87A10");  // from the #include'd header
  EXPECT_EQ(formSet.U16(18), STR_FORMSET_TITLE);

  // EFI_IFR_VARSTORE_EFI: VarStoreId, Guid, Attributes, Size, Name.
  const Op& efi = ops[Find(ops, kEfiStore)];
  ASSERT_EQ(efi.length, 26 + sizeof("PlatformConfig"));
  const uint16_t efiStore = efi.U16(2);
  EXPECT_NE(efiStore, 0);
  EXPECT_EQ(efi.Guid(4), kVarGuid);
  EXPECT_EQ(efi.U32(20), 7u);
  EXPECT_EQ(efi.U16(24), kConfigSize);
  EXPECT_STREQ(reinterpret_cast<const char*>(efi.p + 26), "PlatformConfig");

  // EFI_IFR_VARSTORE_NAME_VALUE: VarStoreId, Guid.
  const Op& nameValue = ops[Find(ops, kNameValueStore)];
  ASSERT_EQ(nameValue.length, 20);
  EXPECT_EQ(nameValue.U16(2), 0x20);
  EXPECT_EQ(nameValue.Guid(4), kVarGuid);

  // The timeout: a numeric on the EFI store, then in its scope the device, the default and
  // the three checks, each a scope of message and expression.
  size_t n = Find(ops, kNumeric);
  const Op& numeric = ops[n];
  EXPECT_TRUE(numeric.scope);
  EXPECT_EQ(numeric.U16(2), STR_TIMEOUT_PROMPT);
  const uint16_t timeoutId = numeric.U16(6);
  EXPECT_EQ(numeric.U16(8), efiStore);
  EXPECT_EQ(numeric.U16(10), 1);      // VarOffset of Timeout
  EXPECT_EQ(numeric.p[12], 0x10);     // RESET_REQUIRED
  EXPECT_EQ(numeric.p[13] & 0x0F, 1);  // two bytes wide
  EXPECT_EQ(numeric.U16(14), 0);
  EXPECT_EQ(numeric.U16(16), 600);
  EXPECT_EQ(ops[n + 1].code, kStoreDevice);
  EXPECT_EQ(ops[n + 1].length, 4);
  EXPECT_EQ(ops[n + 1].U16(2), STR_DEVICE);
  EXPECT_EQ(ops[n + 2].code, kDefault);
  EXPECT_EQ(ops[n + 2].p[4], 0x01);  // EFI_IFR_TYPE_NUM_SIZE_16
  EXPECT_EQ(ops[n + 2].U16(5), 5);
  struct Check {
    uint8_t code;
    uint8_t length;
    uint16_t message;
    uint16_t value;
  } checks[] = {{kInconsistentIf, 4, STR_TIMEOUT_ERROR, 13},
                {kNoSubmitIf, 4, STR_TIMEOUT_ERROR, 599},
                {kWarningIf, 5, STR_TIMEOUT_WARNING, 0}};
  size_t at = n + 3;
  for (const Check& c : checks) {
    SCOPED_TRACE(int(c.code));
    ASSERT_EQ(ops[at].code, c.code);
    EXPECT_TRUE(ops[at].scope);
    EXPECT_EQ(ops[at].length, c.length);
    EXPECT_EQ(ops[at].U16(2), c.message);
    EXPECT_EQ(ops[at].depth, numeric.depth + 1);
    ASSERT_EQ(ops[at + 1].code, kEqIdVal);
    EXPECT_EQ(ops[at + 1].U16(2), timeoutId);
    EXPECT_EQ(ops[at + 1].U16(4), c.value);
    EXPECT_EQ(ops[at + 2].code, kEnd);
    at += 3;
  }
  EXPECT_EQ(ops[at - 3].p[4], 5);  // the warning's timeout
  EXPECT_EQ(ops[at].code, kEnd);   // of the numeric

  // The one-of: an option under disableif, and its refresh group.
  n = Find(ops, kOneOf);
  EXPECT_EQ(ops[n + 1].code, kOption);
  EXPECT_EQ(ops[n + 2].code, kDisableIf);
  EXPECT_EQ(ops[n + 3].code, kEqIdVal);
  EXPECT_EQ(ops[n + 4].code, kOption);
  EXPECT_EQ(ops[n + 4].U16(2), STR_ON);
  EXPECT_EQ(ops[n + 5].code, kEnd);
  ASSERT_EQ(ops[n + 6].code, kRefreshId);
  EXPECT_EQ(ops[n + 6].length, 18);
  EXPECT_EQ(ops[n + 6].Guid(2), "0A1B2C3D-4E5F-4061-7283-94A5B6C7D8E9");

  // EFI_IFR_PASSWORD: the question header, MinSize, MaxSize (16 bits each).
  const Op& password = ops[Find(ops, kPassword)];
  ASSERT_EQ(password.length, 17);
  EXPECT_TRUE(password.scope);
  EXPECT_EQ(password.U16(2), STR_PASSWORD_PROMPT);
  EXPECT_EQ(password.U16(6), 0x1001);
  EXPECT_EQ(password.U16(8), efiStore);
  EXPECT_EQ(password.U16(10), 3);
  EXPECT_EQ(password.p[12], 0x04);  // INTERACTIVE
  EXPECT_EQ(password.U16(13), 6);
  EXPECT_EQ(password.U16(15), 15);

  // A string's default is a string id of type EFI_IFR_TYPE_STRING.
  n = Find(ops, kString);
  EXPECT_EQ(ops[n].U16(10), 35);
  ASSERT_EQ(ops[n + 1].code, kDefault);
  EXPECT_EQ(ops[n + 1].p[4], 0x07);
  EXPECT_EQ(ops[n + 1].U16(5), STR_LABEL_DEFAULT);

  // A question on the name/value store names its value by the name's string id.
  const Op& speed = ops[Find(ops, kNumeric, 1)];
  EXPECT_EQ(speed.U16(8), 0x20);
  EXPECT_EQ(speed.U16(10), STR_NAME_SPEED);

  const Op& ref = ops[Find(ops, kRef)];
  EXPECT_EQ(ref.U16(13), 2);
}

TEST(EngineerForms, DumpNamesEveryOpcodeWithItsFields) {
  const std::string text = velk::tools::DumpFormsPackage(
      std::vector<uint8_t>(mEngineerForms, mEngineerForms + mEngineerFormsSize));
  for (const std::string& line : std::vector<std::string>{std::string("VARSTORE_EFI id=1 guid=") + kVarGuid + " attributes=0x7 size=59 name=PlatformConfig",
        std::string("VARSTORE_NAME_VALUE id=32 guid=") + kVarGuid,
        "VARSTORE_DEVICE device-path=" + std::to_string(STR_DEVICE),
        "INCONSISTENT_IF error=" + std::to_string(STR_TIMEOUT_ERROR) + " {",
        "NO_SUBMIT_IF error=" + std::to_string(STR_TIMEOUT_ERROR) + " {",
        "WARNING_IF warning=" + std::to_string(STR_TIMEOUT_WARNING) + " timeout=5 {", "DISABLE_IF {",
        std::string("REFRESH_ID group=0A1B2C3D-4E5F-4061-7283-94A5B6C7D8E9"),
        "PASSWORD prompt=" + std::to_string(STR_PASSWORD_PROMPT), "qid=4097 varstore=1 offset=0x3 qflags=0x4 min=6 max=15 {",
        "DEFAULT store=0 type=7 value=" + std::to_string(STR_LABEL_DEFAULT)})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(EngineerForms, Utf16StringSourceWithMarkerLineAndNamedLanguage) {
  const std::string text =
      velk::tools::DumpPackages(std::vector<uint8_t>(mEngineerStrings, mEngineerStrings + mEngineerStringsSize));
  EXPECT_NE(text.find("STRINGS package en-US"), std::string::npos) << text;
  EXPECT_NE(text.find("  1: English\n"), std::string::npos) << text;  // the name given by a string token
  EXPECT_NE(text.find("  1: Fran\u00e7ais\n"), std::string::npos) << text;
  EXPECT_NE(text.find(": D\u00e9lai de d\u00e9marrage\n"), std::string::npos) << text;  // spread over lines
}
