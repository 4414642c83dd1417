// The HII helpers against the host platform's own HII database and routing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform.h"
#include "uefi/protocol/form_browser2.h"

namespace {

// A string package of one language in the build tools' form (UINT32 length first).
std::vector<uint8_t> StringPackage(const std::string& language, const std::vector<std::u16string>& strings) {
  // Reserves the fixed header only. The language tag is a variable tail starting at Language, so
  // it is appended, and the header is filled in once the sizes are known.
  std::vector<uint8_t> package(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language));
  for (char c : language) package.push_back(static_cast<uint8_t>(c));
  package.push_back(0);
  // The string blocks start right behind the tag. For "en-US" that is 46 fixed bytes plus 6 for
  // the tag and its NUL, 52 in all.
  const UINT32 headerSize = static_cast<UINT32>(package.size());
  for (const std::u16string& s : strings) {
    package.push_back(EFI_HII_SIBT_STRING_UCS2);
    // Adding u'\0' makes the loop write the terminator too. Characters go out low byte first, so
    // u"Main" takes 10 bytes after its block type.
    for (char16_t c : s + u'\0') {
      package.push_back(static_cast<uint8_t>(c));
      package.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  package.push_back(EFI_HII_SIBT_END);
  // Built last because Length covers the whole package, including the END block just added.
  EFI_HII_STRING_PACKAGE_HDR header{};
  header.Header.Type = EFI_HII_PACKAGE_STRINGS;
  header.Header.Length = static_cast<UINT32>(package.size());
  header.HdrSize = headerSize;
  header.StringInfoOffset = headerSize;
  // Stops at Language so that the tag already in the buffer is not overwritten.
  std::memcpy(package.data(), &header, offsetof(EFI_HII_STRING_PACKAGE_HDR, Language));
  // The leading length counts its own four bytes as well as the package.
  const UINT32 length = static_cast<UINT32>(package.size() + 4);
  std::vector<uint8_t> framed;
  // Little-endian whatever the host: 300 (0x12C) would go out as 2C 01 00 00.
  for (int i = 0; i < 4; ++i) framed.push_back(static_cast<uint8_t>(length >> (8 * i)));
  for (uint8_t b : package) framed.push_back(b);
  return framed;
}

// Copies a pool string and frees it, so a lookup can be compared in one expression without
// leaking. A failed lookup becomes "<NULL>", which shows up as a readable mismatch instead of a
// crash.
std::u16string Take(CHAR16* text) {
  if (text == nullptr) return u"<NULL>";
  std::u16string result(text);
  FreePool(text);
  return result;
}

TEST(HostHii, PublishedStringsFollowThePlatformLanguage) {
  host::Platform platform;
  VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
  host::InstallHiiServices(platform);

  // String ids follow the order in the package and start at 1. French has only id 1, so looking up
  // id 2 in French has to fall back to English.
  const auto english = StringPackage("en-US", {u"Main", u"Advanced"});
  const auto french = StringPackage("fr-FR", {u"Principal"});
  const EFI_GUID guid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The final nullptr ends the variable list of packages.
  EFI_HII_HANDLE handle = HiiAddPackages(&guid, nullptr, english.data(), french.data(), nullptr);
  ASSERT_NE(handle, nullptr);

  EXPECT_EQ(Take(HiiGetString(handle, 1, nullptr)), u"Main");
  const char language[] = "fr-FR";
  // sizeof counts the NUL, so the variable holds six bytes. From here on a lookup without an
  // explicit language uses French.
  ASSERT_EQ(gRT->SetVariable(u"PlatformLang", &EFI_GLOBAL_VARIABLE,
                             EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, sizeof(language), language),
            EFI_SUCCESS);
  EXPECT_EQ(Take(HiiGetString(handle, 1, nullptr)), u"Principal");
  EXPECT_EQ(Take(HiiGetString(handle, 2, nullptr)), u"Advanced");  // not translated: English
  EXPECT_EQ(Take(HiiGetString(handle, 1, "en-US")), u"Main");

  // Success returns the id that was passed in. Only the French text changes, as the English lookup
  // below confirms.
  EXPECT_EQ(HiiSetString(handle, 1, u"Accueil", "fr-FR"), 1);
  EXPECT_EQ(Take(HiiGetString(handle, 1, nullptr)), u"Accueil");
  EXPECT_EQ(Take(HiiGetString(handle, 1, "en-US")), u"Main");

  EFI_HII_HANDLE* handles = HiiGetHiiHandles(&guid);
  ASSERT_NE(handles, nullptr);
  // The list ends with a null handle, and this GUID has just the one entry before it.
  EXPECT_EQ(handles[0], handle);
  EXPECT_EQ(handles[1], nullptr);
  FreePool(handles);

  CHAR8* languages = HiiGetSupportedLanguages(handle);
  ASSERT_NE(languages, nullptr);
  EXPECT_STREQ(languages, "en-US;fr-FR");
  FreePool(languages);

  HiiRemovePackages(handle);
  // With the packages gone the result is null rather than an empty list, so there is nothing to
  // free here.
  EXPECT_EQ(HiiGetHiiHandles(&guid), nullptr);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
  VelkLibInit(nullptr, nullptr);
}

// A browser that keeps one store's settings as the body of a configuration string, the
// way the setup browser answers drivers.
std::u16string gBrowserBody;

// Serves both directions: a set replaces the whole of gBrowserBody, and a retrieve returns it. The
// GUID and name are ignored, so a read gives back the last write whichever store was asked for.
EFI_STATUS EFIAPI KeepBody(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN* size, EFI_STRING data, BOOLEAN retrieve,
                           const EFI_GUID*, const CHAR16*) {
  if (!retrieve) {
    gBrowserBody = data;
    return EFI_SUCCESS;
  }
  // The size is in bytes and includes the terminator, so even an empty body needs 2.
  const UINTN needed = (gBrowserBody.size() + 1) * sizeof(CHAR16);
  // Reporting the needed size without touching data lets a caller ask first, allocate and then
  // call again.
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, gBrowserBody.c_str(), needed);
  return EFI_SUCCESS;
}

TEST(HostHii, BrowserDataRoundTripsThroughConfigRouting) {
  host::Platform platform;
  VelkLibInit(platform.FirmwareImageHandle(), platform.SystemTable());
  host::InstallHiiServices(platform);
  EFI_FORM_BROWSER2_PROTOCOL browser = {nullptr, KeepBody};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &browser),
            EFI_SUCCESS);

  const EFI_GUID guid = {0xFB3B9ECE, 0x4ABA, 0x4933, {0xB4, 0x9D, 0xB4, 0xD6, 0x7D, 0x89, 0x23, 0x51}};
  const UINT8 written[6] = {1, 0, 1, 0, 0, 0x7F};
  ASSERT_TRUE(HiiSetBrowserData(&guid, u"VELK_BootOptions", sizeof(written), written, nullptr));
  EXPECT_EQ(gBrowserBody.find(u"GUID="), std::u16string::npos);  // no routing information
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(gBrowserBody.rfind(u"OFFSET=", 0), 0u);
  UINT8 read[6] = {};
  ASSERT_TRUE(HiiGetBrowserData(&guid, u"VELK_BootOptions", sizeof(read), read));
  EXPECT_EQ(std::memcmp(read, written, sizeof(read)), 0);

  // Only the element named: byte 2 changes, the rest of the browser's copy stays.
  const UINT8 update[6] = {9, 9, 0, 9, 9, 9};
  ASSERT_TRUE(HiiSetBrowserData(&guid, u"VELK_BootOptions", sizeof(update), update, u"&OFFSET=2&WIDTH=1"));
  EXPECT_EQ(gBrowserBody.rfind(u"OFFSET=2&WIDTH=1&VALUE=", 0), 0u);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
  VelkLibInit(nullptr, nullptr);
}

}  // namespace
