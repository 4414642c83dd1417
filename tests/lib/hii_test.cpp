/*
 * Tests the library's helpers for strings, package lists and browser data against small fake
 * protocols defined here. Each group of fakes keeps its state in globals, which the test resets
 * before installing the protocol. The string and package tests go through the library and then
 * look at the stored state, while the browser test checks the exact text passed between library,
 * browser and router. Results come from the fake pool, and each test ends by checking that nothing
 * is left allocated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "tests/lib/fake_firmware.h"
#include "uefi/protocol/form_browser2.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_string.h"

namespace {

// ---- A string store for one package list -----------------------------------
struct Strings {
  // Language tags separated by semicolons, in the form GetLanguages returns them.
  std::string languages;
  std::map<std::pair<std::string, EFI_STRING_ID>, std::u16string> text;
  // Starts above the ids 1 to 3 that the test uses directly, so a new string cannot collide with
  // them.
  EFI_STRING_ID next = 10;
} gStrings;

// Never dereferenced; the string fakes ignore it because they hold a single list.
EFI_HII_HANDLE const kHandle = reinterpret_cast<EFI_HII_HANDLE>(0x5000);

// Follows the two-call pattern: a short buffer gets the needed size, including the null, and the
// caller tries again.
EFI_STATUS EFIAPI GetLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE, CHAR8* languages, UINTN* size) {
  const UINTN needed = gStrings.languages.size() + 1;
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(languages, gStrings.languages.c_str(), needed);
  return EFI_SUCCESS;
}
// Looks up the exact language and id with no fallback, so a fallback seen in the test is the
// library's own work. Sizes are in bytes: "Main" needs (4 + 1) * 2 = 10.
EFI_STATUS EFIAPI GetString(const EFI_HII_STRING_PROTOCOL*, const CHAR8* language, EFI_HII_HANDLE, EFI_STRING_ID id,
                            EFI_STRING string, UINTN* size, EFI_FONT_INFO**) {
  auto it = gStrings.text.find({language, id});
  if (it == gStrings.text.end()) return EFI_NOT_FOUND;
  const UINTN needed = (it->second.size() + 1) * sizeof(CHAR16);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(string, it->second.c_str(), needed);
  return EFI_SUCCESS;
}
// Hands out a fresh id on each call and stores the text for one language. To have one id in
// several languages, the library must call this once and SetString for the rest.
EFI_STATUS EFIAPI NewString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE, EFI_STRING_ID* id, const CHAR8* language,
                            const CHAR16*, const CHAR16* string, const EFI_FONT_INFO*) {
  *id = gStrings.next++;
  gStrings.text[{language, *id}] = string;
  return EFI_SUCCESS;
}
// Adds the entry when the language has none for this id yet, which is how a new string reaches the
// remaining languages.
EFI_STATUS EFIAPI SetString(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE, EFI_STRING_ID id, const CHAR8* language,
                            const CHAR16* string, const EFI_FONT_INFO*) {
  gStrings.text[{language, id}] = string;
  return EFI_SUCCESS;
}

// Reads the store directly, bypassing the library. A missing entry reads as an empty string.
std::u16string Text(const std::string& language, EFI_STRING_ID id) { return gStrings.text[{language, id}]; }

// Goes through the library and frees the result; <NULL> marks a string that was not found.
std::u16string Get(EFI_STRING_ID id, const CHAR8* language) {
  CHAR16* text = HiiGetString(kHandle, id, language);
  if (text == nullptr) return u"<NULL>";
  std::u16string result(text);
  FreePool(text);
  return result;
}

TEST(Hii, StringsInThePlatformLanguageWithEnglishFallback) {
  fake::Firmware firmware;
  EFI_HII_STRING_PROTOCOL protocol = {NewString, GetString, SetString, GetLanguages, nullptr};
  firmware.InstallProtocol(EFI_HII_STRING_PROTOCOL_GUID, &protocol);
  gStrings = {};
  gStrings.languages = "en-US;fr-FR;de-DE";
  gStrings.text[{"en-US", 1}] = u"Main";
  gStrings.text[{"fr-FR", 1}] = u"Principal";
  gStrings.text[{"de-DE", 1}] = u"Haupt";
  gStrings.text[{"en-US", 2}] = u"Only English";

  // Without the variable the lookup settles on en-US, the first language of the list.
  EXPECT_EQ(Get(1, nullptr), u"Main");  // no PlatformLang
  const std::string french = "fr-FR";
  firmware.SetVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, std::vector<uint8_t>(french.begin(), french.end() + 1));
  // The same call now gives the French text, so the platform language is read anew and not
  // remembered from the first call.
  EXPECT_EQ(Get(1, nullptr), u"Principal");
  EXPECT_EQ(Get(2, nullptr), u"Only English");  // missing in French
  EXPECT_EQ(Get(1, "de"), u"Haupt");            // a language prefix picks the full tag
  EXPECT_EQ(Get(1, "ja-JA"), u"Principal");     // not offered: the platform language
  EXPECT_EQ(Get(3, nullptr), u"<NULL>");

  // A new string goes into every language of the list.
  const EFI_STRING_ID id = HiiSetString(kHandle, 0, u"Camera", nullptr);
  // Passing id 0 asked for a new string, and a returned 0 would mean failure. The null language
  // stores the text under the same id for each listed language.
  ASSERT_NE(id, 0);
  EXPECT_EQ(Text("de-DE", id), u"Camera");
  // With a language given, just that entry changes and the id stays the same, so en-US still reads
  // Camera.
  EXPECT_EQ(HiiSetString(kHandle, id, u"Kamera", "de-DE"), id);
  EXPECT_EQ(Text("de-DE", id), u"Kamera");
  EXPECT_EQ(Text("en-US", id), u"Camera");
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

// ---- A package-list store ---------------------------------------------------
std::map<EFI_HII_HANDLE, std::vector<uint8_t>> gLists;
// Counts up and is not reset between tests, so handle values are not reused and are never null.
uintptr_t gNextList = 0x7000;

// Copies as many bytes as the list header claims, so a wrong PackageLength would show up in the
// stored size. The caller can free its buffer afterwards.
EFI_STATUS EFIAPI NewPackageList(const EFI_HII_DATABASE_PROTOCOL*, const EFI_HII_PACKAGE_LIST_HEADER* list, EFI_HANDLE,
                                 EFI_HII_HANDLE* handle) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(list);
  *handle = reinterpret_cast<EFI_HII_HANDLE>(gNextList++);
  gLists[*handle].assign(bytes, bytes + list->PackageLength);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI RemovePackageList(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE handle) {
  return gLists.erase(handle) ? EFI_SUCCESS : EFI_NOT_FOUND;
}
// Ignores the type and GUID filters and returns every handle. Picking lists by GUID is thus left
// to the library, which can read the GUID from the exported list.
EFI_STATUS EFIAPI ListPackageLists(const EFI_HII_DATABASE_PROTOCOL*, UINT8, const EFI_GUID*, UINTN* size,
                                   EFI_HII_HANDLE* handles) {
  const UINTN needed = gLists.size() * sizeof(EFI_HII_HANDLE);
  // An empty store reports not found, not a size of zero.
  if (needed == 0) return EFI_NOT_FOUND;
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = needed;
  for (auto& [handle, bytes] : gLists) *handles++ = handle;
  return EFI_SUCCESS;
}
// Exports one list in full, with the same size handshake as the string functions.
EFI_STATUS EFIAPI ExportPackageLists(const EFI_HII_DATABASE_PROTOCOL*, EFI_HII_HANDLE handle, UINTN* size,
                                     EFI_HII_PACKAGE_LIST_HEADER* buffer) {
  auto it = gLists.find(handle);
  if (it == gLists.end()) return EFI_NOT_FOUND;
  if (*size < it->second.size()) {
    *size = it->second.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, it->second.data(), it->second.size());
  return EFI_SUCCESS;
}

TEST(Hii, PackagesArePublishedAsOneListAndFoundByGuid) {
  fake::Firmware firmware;
  gLists.clear();
  // Members not set below stay null, so the library can use just these four.
  EFI_HII_DATABASE_PROTOCOL database{};
  database.NewPackageList = NewPackageList;
  database.RemovePackageList = RemovePackageList;
  database.ListPackageLists = ListPackageLists;
  database.ExportPackageLists = ExportPackageLists;
  firmware.InstallProtocol(EFI_HII_DATABASE_PROTOCOL_GUID, &database);

  // Packages as the build tools emit them: a UINT32 length that counts itself, then the package.
  const uint8_t strings[] = {10, 0, 0, 0, 6, 0, 0, EFI_HII_PACKAGE_STRINGS, 0xAA, 0xBB};
  // The first number counts the 4 length bytes and the package. The package then repeats its own
  // size, here 4, in three bytes followed by the type.
  const uint8_t forms[] = {8, 0, 0, 0, 4, 0, 0, EFI_HII_PACKAGE_FORMS};
  const EFI_GUID mainGuid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  const EFI_GUID otherGuid = {0x9, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // The package arguments end with a null pointer, which tells the library where to stop reading
  // them.
  EFI_HII_HANDLE main = HiiAddPackages(&mainGuid, nullptr, strings, forms, nullptr);
  ASSERT_NE(main, nullptr);
  EFI_HII_HANDLE other = HiiAddPackages(&otherGuid, nullptr, forms, nullptr);
  ASSERT_NE(other, nullptr);

  const std::vector<uint8_t>& list = gLists[main];
  // The list header takes 20 bytes, a 16-byte GUID and a 4-byte length. The packages follow
  // without their length prefixes, so 10 shrinks to 6 and 8 to 4, and a 4-byte end package closes
  // the list: 34 bytes.
  ASSERT_EQ(list.size(), 20u + 6 + 4 + 4);
  EFI_HII_PACKAGE_LIST_HEADER header;
  std::memcpy(&header, list.data(), sizeof(header));
  EXPECT_TRUE(header.PackageListGuid == mainGuid);
  EXPECT_EQ(header.PackageLength, list.size());
  EXPECT_EQ(std::vector<uint8_t>(list.begin() + 20, list.end()),
            (std::vector<uint8_t>{6, 0, 0, EFI_HII_PACKAGE_STRINGS, 0xAA, 0xBB, 4, 0, 0, EFI_HII_PACKAGE_FORMS,
                                  4, 0, 0, EFI_HII_PACKAGE_END}));

  // The handle array ends with a null entry and has to be freed by the caller. With one match,
  // entry 1 is that terminator.
  EFI_HII_HANDLE* found = HiiGetHiiHandles(&otherGuid);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found[0], other);
  EXPECT_EQ(found[1], nullptr);
  FreePool(found);
  EFI_HII_HANDLE* all = HiiGetHiiHandles(nullptr);
  ASSERT_NE(all, nullptr);
  // A null GUID matches both lists, so the terminator moves to entry 2.
  EXPECT_NE(all[1], nullptr);
  EXPECT_EQ(all[2], nullptr);
  FreePool(all);

  HiiRemovePackages(other);
  const EFI_GUID absent = {0x77, 0, 0, {}};
  // The main list is still stored, so this null comes from the GUID comparison and not from an
  // empty database. A removed list must give the same answer as one that never existed.
  EXPECT_EQ(HiiGetHiiHandles(&absent), nullptr);
  EXPECT_EQ(HiiGetHiiHandles(&otherGuid), nullptr);
  const uint8_t broken[] = {2, 0, 0, 0};  // shorter than its own length field and a header
  EXPECT_EQ(HiiAddPackages(&mainGuid, nullptr, broken, nullptr), nullptr);
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

// ---- A browser and a config router that record what they are given ---------
struct BrowserState {
  // Holds offset, width and value but no GUID, NAME or PATH part. The value is written as one hex
  // number with the high byte first, so 0201 stands for the bytes 01, 02.
  std::u16string stored = u"OFFSET=0&WIDTH=2&VALUE=0201";
  std::u16string received;
  std::u16string routedRequest;
  std::u16string routedResponse;
  // When cleared, the browser behaves as if it had no matching storage.
  bool found = true;
} gBrowser;

// Serves both directions. With retrieve set it copies the stored string out, using the size
// handshake; otherwise it records what it was given. It matches by name alone and ignores the
// GUID.
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL*, UINTN* size, EFI_STRING data, BOOLEAN retrieve,
                                  const EFI_GUID*, const CHAR16* name) {
  if (!gBrowser.found || std::u16string(name) != u"Setup") return EFI_NOT_FOUND;
  if (!retrieve) {
    gBrowser.received = data;
    return EFI_SUCCESS;
  }
  const UINTN needed = (gBrowser.stored.size() + 1) * sizeof(CHAR16);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, gBrowser.stored.c_str(), needed);
  return EFI_SUCCESS;
}
// Records the string and writes two fixed bytes instead of parsing it. The test therefore checks
// the text sent for routing separately from the bytes that come back.
EFI_STATUS EFIAPI ConfigToBlock(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const CHAR16* response, UINT8* block,
                                UINTN* size, EFI_STRING* progress) {
  gBrowser.routedResponse = response;
  *progress = const_cast<CHAR16*>(response);
  if (*size < 2) return EFI_BUFFER_TOO_SMALL;
  block[0] = 0x01, block[1] = 0x02;
  return EFI_SUCCESS;
}
// Echoes the request with a fixed value added and ignores the block. The result is allocated from
// the pool for the caller to free, so a leak would show in the final count.
EFI_STATUS EFIAPI BlockToConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL*, const CHAR16* request, const UINT8*, UINTN,
                                EFI_STRING* config, EFI_STRING* progress) {
  gBrowser.routedRequest = request;
  // Setting the progress pointer to the end of the request below reports that the whole request
  // was used.
  const std::u16string result = std::u16string(request) + u"&VALUE=0201";
  *config = static_cast<CHAR16*>(AllocateCopyPool((result.size() + 1) * 2, result.c_str()));
  *progress = const_cast<CHAR16*>(request) + StrLen(request);
  return EFI_SUCCESS;
}

// The header the library is expected to put in front of browser data before it calls the router.
// It is the same for any GUID or name passed in.
constexpr const char16_t* kHeader = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";

TEST(Hii, BrowserDataTravelsAsConfigStringsWithoutRouting) {
  fake::Firmware firmware;
  gBrowser = {};
  UINT8 buffer[2] = {};
  const EFI_GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_FALSE(HiiGetBrowserData(&guid, u"Setup", sizeof(buffer), buffer));  // no browser

  EFI_FORM_BROWSER2_PROTOCOL browser = {nullptr, BrowserCallback};
  EFI_HII_CONFIG_ROUTING_PROTOCOL routing = {nullptr, nullptr, nullptr, BlockToConfig, ConfigToBlock, nullptr};
  firmware.InstallProtocol(EFI_FORM_BROWSER2_PROTOCOL_GUID, &browser);
  firmware.InstallProtocol(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &routing);

  ASSERT_TRUE(HiiGetBrowserData(&guid, u"Setup", sizeof(buffer), buffer));
  // The browser's string reaches the router unchanged behind the header, joined by an ampersand.
  EXPECT_EQ(gBrowser.routedResponse, std::u16string(kHeader) + u"&OFFSET=0&WIDTH=2&VALUE=0201");
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 2);
  // The browser knows just Setup, so its error must come back as FALSE.
  EXPECT_FALSE(HiiGetBrowserData(&guid, u"Other", sizeof(buffer), buffer));

  ASSERT_TRUE(HiiSetBrowserData(&guid, u"Setup", 16, buffer, nullptr));
  // Without a request string the library builds one for the whole buffer, from offset 0 with the
  // width as 16 hex digits: 16 becomes 0000000000000010.
  EXPECT_EQ(gBrowser.routedRequest, std::u16string(kHeader) + u"&OFFSET=0&WIDTH=0000000000000010");
  // The header and the ampersand after it are removed again before the browser gets the string, so
  // it sees the same form that it stores.
  EXPECT_EQ(gBrowser.received, u"OFFSET=0&WIDTH=0000000000000010&VALUE=0201");
  // A request given by the caller takes the place of the generated range, so offset 2 and width 1
  // arrive in the same way.
  ASSERT_TRUE(HiiSetBrowserData(&guid, u"Setup", 16, buffer, u"&OFFSET=2&WIDTH=1"));
  EXPECT_EQ(gBrowser.received, u"OFFSET=2&WIDTH=1&VALUE=0201");
  gBrowser.found = false;
  EXPECT_FALSE(HiiSetBrowserData(&guid, u"Setup", 16, buffer, nullptr));
  // The failed calls above must release their temporary strings too, or the count would not be
  // zero.
  EXPECT_EQ(firmware.OutstandingAllocations(), 0u);
}

}  // namespace
