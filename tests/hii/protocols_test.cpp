/*
 * Exercises the installed HII protocols through their function tables: database, strings, keyboard
 * layouts and configuration routing. `HiiProtocols` installs the services and looks up the tables;
 * `HiiRouting` adds two fake drivers, each with a device path and a `TestStore` on one handle. A
 * routed request goes from the routing protocol to the driver whose path it names, and the driver
 * answers by calling the routing protocol's block conversions on its own buffer. Returned strings
 * come from the pool, and `Take` copies and frees them.
 */
#include <list>
// The installed protocols, called through their tables as drivers call them.
#include <gtest/gtest.h>

#include "platform/host/hii/config_string.h"
#include "platform/host/hii/hii_services.h"
#include "tests/hii/package_builder.h"
#include "uefi/protocol/hii_config_access.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_string.h"

using namespace hii_test;

namespace {

constexpr EFI_GUID kFormSetList = {0x0badf00d, 0x1111, 0x2222, {3, 3, 4, 4, 5, 5, 6, 6}};
constexpr EFI_GUID kStoreGuid = {0xfeedface, 0x0102, 0x0304, {5, 6, 7, 8, 9, 10, 11, 12}};

// A vendor hardware node carrying `tag` in its GUID, then the end node.
Bytes VendorPath(UINT8 tag) {
  // The node's length of 20 covers its 4-byte header and the 16 GUID bytes. With the end node the
  // path is 24 bytes.
  Bytes path = {0x01, 0x04, 20, 0};
  for (int i = 0; i < 16; ++i) path.push_back(static_cast<UINT8>(tag + i));
  path.insert(path.end(), {0x7F, 0xFF, 0x04, 0x00});
  return path;
}

// IFR: a VARSTORE opcode naming a buffer store of `size` bytes.
Bytes VarStoreOp(const EFI_GUID& guid, const std::string& name, UINT16 size) {
  // The second byte is the opcode's length, set at the end once the name is in. For "Setup" it is
  // 2 + 16 + 2 + 2 + 6 = 28; being one byte, it limits the name's length.
  Bytes op = {0x24, 0};
  op.insert(op.end(), reinterpret_cast<const UINT8*>(&guid), reinterpret_cast<const UINT8*>(&guid) + 16);
  // The store's id within its forms, followed by its size in bytes.
  Put16(op, 1);
  Put16(op, size);
  for (char c : name) op.push_back(static_cast<UINT8>(c));
  op.push_back(0);
  op[1] = static_cast<UINT8>(op.size());
  return op;
}

class HiiProtocols : public ::testing::Test {
 protected:
  void SetUp() override {
    host::InstallHiiServices(platform);
    bs = platform.BootServices();
    ASSERT_EQ(bs->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&database)),
              EFI_SUCCESS);
    ASSERT_EQ(bs->LocateProtocol(&EFI_HII_STRING_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&strings)),
              EFI_SUCCESS);
    ASSERT_EQ(bs->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&routing)),
              EFI_SUCCESS);
  }
  EFI_HANDLE HandleWithPath(const Bytes& path) {
    // The path is stored first, because the protocol interface installed below is a pointer into
    // that stored vector and not into the argument.
    paths.push_back(path);
    // Starting from null makes the call create a new handle.
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(bs->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                           paths.back().data()),
              EFI_SUCCESS);
    return handle;
  }
  host::Platform platform;
  EFI_BOOT_SERVICES* bs = nullptr;
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
  EFI_HII_STRING_PROTOCOL* strings = nullptr;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing = nullptr;
  // A list and not a vector, so adding a path never moves the ones whose addresses are already
  // installed.
  std::list<Bytes> paths;
};

// During NEW_PACK a watcher can already read the new list's strings through the protocol.
EFI_HII_STRING_PROTOCOL* gStrings = nullptr;
// Stays empty unless the read in the callback succeeds, so tests must clear it before they
// register the watcher.
std::u16string gReadDuringNotify;
EFI_STATUS EFIAPI ReadStringWhenAdded(UINT8, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER*, EFI_HII_HANDLE handle,
                                      EFI_HII_DATABASE_NOTIFY_TYPE) {
  CHAR16 text[32];
  // The size is in bytes, not characters.
  UINTN size = sizeof(text);
  if (gStrings->GetString(gStrings, "en-US", handle, 1, text, &size, nullptr) == EFI_SUCCESS) gReadDuringNotify = text;
  return EFI_SUCCESS;
}

TEST_F(HiiProtocols, PackageListsThroughTheDatabaseProtocol) {
  const Bytes path = VendorPath(0x40);
  EFI_HANDLE driver = HandleWithPath(path);
  gStrings = strings;
  // Both globals must be set before the list is added, since the callback runs inside
  // `NewPackageList`.
  gReadDuringNotify.clear();
  EFI_HANDLE watch = nullptr;
  // Watches forms although it reads a string, which shows that the list can be used through its
  // handle when the callback runs.
  ASSERT_EQ(database->RegisterPackageNotify(database, EFI_HII_PACKAGE_FORMS, nullptr, ReadStringWhenAdded,
                                            EFI_HII_DATABASE_NOTIFY_NEW_PACK, &watch),
            EFI_SUCCESS);
  const Bytes list = PackageList(kFormSetList, {StringPackageBuilder("en-US").Ucs2(u"Main").End(),
                                                SimplePackage(EFI_HII_PACKAGE_FORMS, {0x0E, 0x02})});
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(database->NewPackageList(database, AsList(list), driver, &handle), EFI_SUCCESS);
  EXPECT_EQ(gReadDuringNotify, u"Main");

  EFI_HANDLE owner = nullptr;
  EXPECT_EQ(database->GetPackageListHandle(database, handle, &owner), EFI_SUCCESS);
  EXPECT_EQ(owner, driver);

  const auto lists = host::ListHiiPackageLists(platform);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].guid, kFormSetList);
  // The third type was not in the list passed in. It comes from the device path installed on the
  // driver's handle.
  EXPECT_EQ(lists[0].packageTypes,
            (std::vector<UINT8>{EFI_HII_PACKAGE_STRINGS, EFI_HII_PACKAGE_FORMS, EFI_HII_PACKAGE_DEVICE_PATH}));
  EXPECT_EQ(lists[0].languages, std::vector<std::string>{"en-US"});
  EXPECT_EQ(host::GetHiiString(platform, handle, 1, "en-US"), u"Main");
  // The package defines a single string, so id 2 has no value.
  EXPECT_EQ(host::GetHiiString(platform, handle, 2, "en-US"), std::nullopt);
}

TEST_F(HiiProtocols, FontInfoOfAStringIsAPoolCopy) {
  const Bytes list = PackageList(
      kFormSetList, {StringPackageBuilder("en-US").Font(1, 19, EFI_HII_FONT_STYLE_NORMAL, u"Sys").Ucs2Font(1, u"A").End()});
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(database->NewPackageList(database, AsList(list), nullptr, &handle), EFI_SUCCESS);
  // Counted after the list is registered, so what the database keeps for itself does not disturb
  // the comparison.
  const size_t poolBefore = platform.OutstandingPoolAllocations();
  CHAR16 text[4];
  UINTN size = sizeof(text);
  EFI_FONT_INFO* font = nullptr;
  ASSERT_EQ(strings->GetString(strings, "en-US", handle, 1, text, &size, &font), EFI_SUCCESS);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FontSize, 19);
  EXPECT_EQ(std::u16string(font->FontName), u"Sys");
  // The font information belongs to the caller, who must free it; the count below shows nothing
  // else was left allocated.
  EXPECT_EQ(bs->FreePool(font), EFI_SUCCESS);
  EXPECT_EQ(platform.OutstandingPoolAllocations(), poolBefore);
}

// A keyboard layout of one descriptor, no description strings.
Bytes KeyboardLayout(const EFI_GUID& guid, CHAR16 unicode) {
  Bytes layout;
  // The fixed part takes 23 bytes (length 2, GUID 16, offset 4, count 1) and the one key
  // descriptor 16, so a layout is 39 bytes.
  Put16(layout, 23 + 16);
  layout.insert(layout.end(), reinterpret_cast<const UINT8*>(&guid), reinterpret_cast<const UINT8*>(&guid) + 16);
  // Offset of the description strings. With none present it points just past the descriptors, to
  // the end of the layout.
  Put32(layout, 23 + 16);
  Put8(layout, 1);
  Put32(layout, 0x0C);  // key position
  // The same character fills the plain, shifted and both AltGr slots.
  for (int i = 0; i < 4; ++i) Put16(layout, unicode);
  Put16(layout, 0);
  Put16(layout, 0);
  return layout;
}

TEST_F(HiiProtocols, KeyboardLayoutsFromTheirPackages) {
  constexpr EFI_GUID kUs = {0x1, 0x2, 0x3, {4, 4, 4, 4, 4, 4, 4, 4}};
  constexpr EFI_GUID kDe = {0x5, 0x6, 0x7, {8, 8, 8, 8, 8, 8, 8, 8}};
  Bytes payload;
  // The package payload begins with the number of layouts, which then follow back to back.
  Put16(payload, 2);
  const Bytes us = KeyboardLayout(kUs, u'y');
  const Bytes de = KeyboardLayout(kDe, u'z');
  payload.insert(payload.end(), us.begin(), us.end());
  payload.insert(payload.end(), de.begin(), de.end());
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(database->NewPackageList(
                database, AsList(PackageList(kFormSetList, {SimplePackage(EFI_HII_PACKAGE_KEYBOARD_LAYOUT, payload)})),
                nullptr, &handle),
            EFI_SUCCESS);

  UINT16 length = 0;
  EXPECT_EQ(database->FindKeyboardLayouts(database, &length, nullptr), EFI_BUFFER_TOO_SMALL);
  // The length counts bytes, not GUIDs: two of 16 bytes make 32.
  ASSERT_EQ(length, 2 * sizeof(EFI_GUID));
  EFI_GUID guids[2];
  ASSERT_EQ(database->FindKeyboardLayouts(database, &length, guids), EFI_SUCCESS);
  EXPECT_EQ(guids[0], kUs);
  EXPECT_EQ(guids[1], kDe);

  length = 0;
  // A null GUID asks for the current layout. Having layouts registered does not select one.
  EXPECT_EQ(database->GetKeyboardLayout(database, nullptr, &length, nullptr), EFI_NOT_FOUND);  // none chosen yet
  // This GUID names the package list, not a layout, so it cannot be selected.
  EXPECT_EQ(database->SetKeyboardLayout(database, &kFormSetList), EFI_NOT_FOUND);
  ASSERT_EQ(database->SetKeyboardLayout(database, &kDe), EFI_SUCCESS);
  EXPECT_EQ(database->GetKeyboardLayout(database, nullptr, &length, nullptr), EFI_BUFFER_TOO_SMALL);
  ASSERT_EQ(length, de.size());
  Bytes current(length);
  ASSERT_EQ(database->GetKeyboardLayout(database, nullptr, &length,
                                        reinterpret_cast<EFI_HII_KEYBOARD_LAYOUT*>(current.data())),
            EFI_SUCCESS);
  // The layout comes back byte for byte, with its own length and GUID and without the package
  // header or the count.
  EXPECT_EQ(current, de);
}

// A driver's configuration access: one buffer store, answered with the routing
// protocol's own conversions, as drivers do.
struct TestStore {
  // Must stay the first member, because `Of` turns a pointer to it back into the enclosing store.
  EFI_HII_CONFIG_ACCESS_PROTOCOL access;
  EFI_HII_CONFIG_ROUTING_PROTOCOL* routing;
  std::u16string name;
  Bytes buffer;
  // Each string the routing protocol handed to this driver, in order, recorded even when the
  // driver then refuses it.
  std::vector<std::u16string> seen;

  static TestStore& Of(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This) {
    return *reinterpret_cast<TestStore*>(const_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL*>(This));
  }
  // Names this store? Otherwise the request is not ours.
  bool Mine(const CHAR16* text) const {
    host::hii::ConfigHeader header;
    // Compares the store's GUID and name but not the path; choosing the driver by path is the
    // routing protocol's part.
    return !EFI_ERROR(host::hii::ParseConfigHeader(text, header).status) && header.guid == kStoreGuid &&
           header.name == name;
  }
  static EFI_STATUS EFIAPI Extract(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* request,
                                   EFI_STRING* progress, EFI_STRING* results) {
    TestStore& store = Of(This);
    store.seen.push_back(request);
    *progress = const_cast<EFI_STRING>(request);
    if (!store.Mine(request)) return EFI_NOT_FOUND;
    std::u16string full = request;
    // A bare header asks for the whole store, so a block covering it is added. The loop writes
    // four hex digits, highest first: a size of 3 becomes 0003.
    if (full.find(u"&OFFSET=") == std::u16string::npos) {
      full += u"&OFFSET=0&WIDTH=";
      for (int shift = 12; shift >= 0; shift -= 4) full += u"0123456789abcdef"[(store.buffer.size() >> shift) & 0xF];
    }
    // This pointer refers to `full`, which dies on return, so it is kept local and not passed to
    // the caller.
    EFI_STRING innerProgress = nullptr;
    return store.routing->BlockToConfig(store.routing, full.c_str(), store.buffer.data(), store.buffer.size(), results,
                                        &innerProgress);
  }
  static EFI_STATUS EFIAPI Route(const EFI_HII_CONFIG_ACCESS_PROTOCOL* This, const CHAR16* config,
                                 EFI_STRING* progress) {
    TestStore& store = Of(This);
    store.seen.push_back(config);
    *progress = const_cast<EFI_STRING>(config);
    if (!store.Mine(config)) return EFI_NOT_FOUND;
    // Tells the conversion how much room the buffer has; a block reaching past it is not written.
    UINTN size = store.buffer.size();
    return store.routing->ConfigToBlock(store.routing, config, store.buffer.data(), &size, progress);
  }
  static EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, EFI_BROWSER_ACTION, EFI_QUESTION_ID, UINT8,
                                    EFI_IFR_TYPE_VALUE*, EFI_BROWSER_ACTION_REQUEST*) {
    return EFI_UNSUPPORTED;
  }
};

class HiiRouting : public HiiProtocols {
 protected:
  void SetUp() override {
    HiiProtocols::SetUp();
    for (int i = 0; i < 2; ++i) {
      TestStore& store = stores[i];
      // The three functions are shared by both stores, which they tell apart by the `This`
      // pointer.
      store.access = {TestStore::Extract, TestStore::Route, TestStore::Callback};
      store.routing = routing;
      // Both stores share one GUID, so a request is matched by name and path. The first bytes,
      // 0x10 and 0x20, show whose data came back.
      store.name = i == 0 ? u"Setup" : u"Other";
      store.buffer = {static_cast<UINT8>(0x10 * (i + 1)), 0x02, 0x03};
      pathOf[i] = VendorPath(static_cast<UINT8>(0x60 + i));
      handleOf[i] = HandleWithPath(pathOf[i]);
      // Installed on the handle that already has the path. This pairing is what lets the routing
      // protocol get from a path in a request to the driver.
      ASSERT_EQ(bs->InstallProtocolInterface(&handleOf[i], &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                             &store.access),
                EFI_SUCCESS);
    }
  }
  std::u16string Header(int i) const { return host::hii::FormatConfigHeader(kStoreGuid, stores[i].name, pathOf[i]); }
  // Takes ownership: the pool string is freed after copying, so it must not be used again. Null
  // gives an empty string.
  std::u16string Take(EFI_STRING text) {
    std::u16string copy = text ? text : u"";
    if (text) bs->FreePool(text);
    return copy;
  }
  TestStore stores[2];
  Bytes pathOf[2];
  EFI_HANDLE handleOf[2] = {};
};

TEST_F(HiiRouting, ExtractGoesToTheDriverWhosePathMatches) {
  const size_t poolBefore = platform.OutstandingPoolAllocations();
  // The second driver is named first, to show that the answer follows the order of the request and
  // not that of installation.
  const std::u16string request = Header(1) + u"&OFFSET=1&WIDTH=2&" + Header(0);
  EFI_STRING progress = nullptr;
  EFI_STRING results = nullptr;
  ASSERT_EQ(routing->ExtractConfig(routing, request.c_str(), &progress, &results), EFI_SUCCESS);
  // Full success leaves progress at the terminating zero.
  EXPECT_EQ(progress, request.c_str() + request.size());
  // VALUE is written with the highest address first: bytes 02 03 at offset 1 read 0302, and the
  // whole store 10 02 03 reads 030210. The width keeps the caller's spelling in the first part; in
  // the second the driver wrote it.
  EXPECT_EQ(Take(results), Header(1) + u"&OFFSET=1&WIDTH=2&VALUE=0302&" + Header(0) + u"&OFFSET=0&WIDTH=0003&VALUE=030210");
  // A driver sees just its own part, without the joining `&`. No forms are registered here, so the
  // bare header arrives unchanged.
  EXPECT_EQ(stores[0].seen, std::vector<std::u16string>{Header(0)});
  EXPECT_EQ(stores[1].seen, std::vector<std::u16string>{Header(1) + u"&OFFSET=1&WIDTH=2"});
  EXPECT_EQ(platform.OutstandingPoolAllocations(), poolBefore);
}

TEST_F(HiiRouting, RouteWritesTheDriversStore) {
  const std::u16string config = Header(0) + u"&OFFSET=2&WIDTH=1&VALUE=7f&" + Header(1) + u"&OFFSET=0&WIDTH=2&VALUE=abcd";
  EFI_STRING progress = nullptr;
  ASSERT_EQ(routing->RouteConfig(routing, config.c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(progress, config.c_str() + config.size());
  EXPECT_EQ(stores[0].buffer, (Bytes{0x10, 0x02, 0x7f}));
  // The digits start with the last byte, so abcd over two bytes puts cd at offset 0 and ab at
  // offset 1.
  EXPECT_EQ(stores[1].buffer, (Bytes{0xcd, 0xab, 0x03}));
}

TEST_F(HiiRouting, FailuresPointIntoTheCallersString) {
  const std::u16string unknownPath = host::hii::FormatConfigHeader(kStoreGuid, u"Setup", VendorPath(0x7A));
  // The path leads to the second driver, which then refuses because it has no store of that name.
  const std::u16string wrongName = host::hii::FormatConfigHeader(kStoreGuid, u"Nobody", pathOf[1]);
  const struct {
    const char* what;
    std::u16string text;
    EFI_STATUS status;
    // Expected distance from the start of the text. When the second part fails, it equals the
    // length of the first header, which is the position of the `&` before the failing part.
    size_t progress;
  } cases[] = {
      {"no driver on that path", Header(0) + u"&" + unknownPath, EFI_NOT_FOUND, Header(0).size()},
      {"driver refuses the store", Header(0) + u"&" + wrongName, EFI_NOT_FOUND, Header(0).size()},
      {"malformed second header", Header(0) + u"&GUID=12", EFI_INVALID_PARAMETER, Header(0).size()},
      {"malformed first header", u"GUID=12&" + Header(0), EFI_INVALID_PARAMETER, 0},
  };
  for (const auto& c : cases) {
    EFI_STRING progress = nullptr;
    // Starts as a non-null dummy, so the check below proves that a failed call sets it to null.
    EFI_STRING results = reinterpret_cast<EFI_STRING>(1);
    EXPECT_EQ(routing->ExtractConfig(routing, c.text.c_str(), &progress, &results), c.status) << c.what;
    EXPECT_EQ(progress - c.text.c_str(), static_cast<ptrdiff_t>(c.progress)) << c.what;
    EXPECT_EQ(results, nullptr) << c.what;
    progress = nullptr;
    EXPECT_EQ(routing->RouteConfig(routing, c.text.c_str(), &progress), c.status) << c.what;
    EXPECT_EQ(progress - c.text.c_str(), static_cast<ptrdiff_t>(c.progress)) << c.what;
  }
}

TEST_F(HiiRouting, ExportAsksEachDriverForTheStoresItsFormsDeclare) {
  Bytes forms = VarStoreOp(kStoreGuid, "Setup", 3);
  const Bytes list = PackageList(kFormSetList, {SimplePackage(EFI_HII_PACKAGE_FORMS, forms)});
  EFI_HII_HANDLE handle = nullptr;
  // Registering the forms under the driver's handle links the declared store to the driver that
  // can answer for it.
  ASSERT_EQ(database->NewPackageList(database, AsList(list), handleOf[0], &handle), EFI_SUCCESS);
  EFI_STRING results = nullptr;
  ASSERT_EQ(routing->ExportConfig(routing, &results), EFI_SUCCESS);
  EXPECT_EQ(Take(results), Header(0) + u"&OFFSET=0&WIDTH=0003&VALUE=030210");
  EXPECT_EQ(stores[0].seen.back(), Header(0) + u"&OFFSET=0&WIDTH=0003");  // the store as the forms declare it
  EXPECT_TRUE(stores[1].seen.empty());  // no forms, nothing asked
  // A null request means everything, so the result equals that of `ExportConfig`.
  EFI_STRING progress = nullptr;
  ASSERT_EQ(routing->ExtractConfig(routing, nullptr, &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(Take(results), Header(0) + u"&OFFSET=0&WIDTH=0003&VALUE=030210");
  // A header alone, routed, is widened to the whole declared store before the driver sees it.
  const std::u16string request = Header(0);
  ASSERT_EQ(routing->ExtractConfig(routing, request.c_str(), &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(stores[0].seen.back(), Header(0) + u"&OFFSET=0&WIDTH=0003");
  // The driver received a longer string than the caller sent, yet progress still points into the
  // caller's.
  EXPECT_EQ(progress, request.c_str() + request.size());
  Take(results);
}

TEST_F(HiiRouting, BlockConversionsThroughTheProtocol) {
  // Parentheses matter: this is 26 bytes of 0x5A, not two bytes. The width in the request is
  // hexadecimal, so 1a covers them all.
  const Bytes block(0x1A, 0x5A);
  const std::u16string request = Header(0) + u"&OFFSET=0&WIDTH=1a";
  EFI_STRING config = nullptr;
  EFI_STRING progress = nullptr;
  ASSERT_EQ(routing->BlockToConfig(routing, request.c_str(), block.data(), block.size(), &config, &progress),
            EFI_SUCCESS);
  EXPECT_EQ(progress, request.c_str() + request.size());
  Bytes back(0x1A, 0);
  UINTN size = back.size();
  EXPECT_EQ(routing->ConfigToBlock(routing, config, back.data(), &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(back, block);
  // On success size holds the offset of the last byte written, 0x19, and not the count of 26.
  EXPECT_EQ(size, 0x19u);
  size = 4;
  EXPECT_EQ(routing->ConfigToBlock(routing, config, back.data(), &size, &progress), EFI_BUFFER_TOO_SMALL);
  // On a short buffer size holds the length needed, 26, which is a count and so one more than the
  // value after success.
  EXPECT_EQ(size, 0x1Au);
  Take(config);

  const std::u16string bad = Header(0) + u"&OFFSET=0&WIDTH=zz";
  EXPECT_EQ(routing->BlockToConfig(routing, bad.c_str(), block.data(), block.size(), &config, &progress),
            EFI_INVALID_PARAMETER);
  // "&OFFSET=0" has 9 characters, so progress stops at the `&` before the bad width.
  EXPECT_EQ(progress, bad.c_str() + Header(0).size() + 9);
  EXPECT_EQ(config, nullptr);
  EXPECT_EQ(routing->BlockToConfig(routing, nullptr, block.data(), block.size(), &config, &progress),
            EFI_INVALID_PARAMETER);
}

TEST_F(HiiRouting, AltConfigPicksTheMatchingSection) {
  // Three sections for the same store: the current settings, then alternatives 0000 and 0001, each
  // with a different value so the choice shows in the result.
  const std::u16string resp = Header(0) + u"&OFFSET=0&WIDTH=1&VALUE=01&" + Header(0) +
                              u"&ALTCFG=0000&OFFSET=0&WIDTH=1&VALUE=00&" + Header(0) +
                              u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=ff";
  EFI_STRING found = nullptr;
  const UINT16 manufacturing = 1;
  ASSERT_EQ(routing->GetAltConfig(routing, resp.c_str(), &kStoreGuid, u"Setup",
                                  reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(pathOf[0].data()), &manufacturing,
                                  &found),
            EFI_SUCCESS);
  // The chosen section comes back without its ALTCFG element, as an ordinary configuration string.
  EXPECT_EQ(Take(found), Header(0) + u"&OFFSET=0&WIDTH=1&VALUE=ff");
  // With no alternative id the section without ALTCFG is chosen, and a null path leaves the path
  // out of the comparison.
  ASSERT_EQ(routing->GetAltConfig(routing, resp.c_str(), &kStoreGuid, u"Setup", nullptr, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(Take(found), Header(0) + u"&OFFSET=0&WIDTH=1&VALUE=01");
  const UINT16 absent = 7;
  // An id that is not present is an error; the call does not fall back to the current settings.
  EXPECT_EQ(routing->GetAltConfig(routing, resp.c_str(), &kStoreGuid, u"Setup", nullptr, &absent, &found),
            EFI_NOT_FOUND);
}

}  // namespace
