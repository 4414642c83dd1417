/*
 * Drives `HiiDatabase` directly with hand-built package lists and checks status codes, sizes and
 * exported bytes. The fixture owns a fresh database for each test; `Add` registers a list and
 * `Export` reads it back, so most checks compare whole byte vectors. Notification callbacks carry
 * no context pointer, so `RecordNotify` reaches the database and its log through the globals
 * `gDatabase` and `gSeen`. `SetUp` must reset both before a test registers a watcher, or records
 * and a pointer from an earlier test would leak in.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/hii/hii_database.h"
#include "tests/hii/package_builder.h"

using namespace hii_test;
using host::hii::HiiDatabase;

namespace {

constexpr EFI_GUID kListA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kListB = {0xaaaaaaaa, 0xbbbb, 0xcccc, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr EFI_GUID kGuidPackage = {0x5a5a5a5a, 0x1234, 0x5678, {9, 9, 9, 9, 9, 9, 9, 9}};

// The marker is one payload byte, so packages of equal type and size can still be told apart after
// an update or a notification. The result is 8 bytes: a 4-byte header and 4 of payload.
Bytes FormsPackage(UINT8 marker) { return SimplePackage(EFI_HII_PACKAGE_FORMS, {0x0E, 0x02, marker, 0}); }
Bytes EnglishStrings(const std::u16string& first) { return StringPackageBuilder("en-US").Ucs2(first).End(); }

// Runs the two-call protocol: a query with size 0 and no buffer learns the length, then a second
// call fills a buffer of that length. It uses EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value.
Bytes Export(HiiDatabase& db, EFI_HII_HANDLE handle) {
  UINTN size = 0;
  EXPECT_EQ(db.ExportPackageLists(handle, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  Bytes out(size);
  // A separate copy goes into the second call, so the size it writes back can be compared with the
  // size the query promised.
  UINTN offered = size;
  EXPECT_EQ(db.ExportPackageLists(handle, &offered, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(out.data())),
            EFI_SUCCESS);
  EXPECT_EQ(offered, size);
  return out;
}

// What the watchers saw, in order, with the database's answer for the handle at that moment.
struct Seen {
  UINT8 type;
  EFI_HII_DATABASE_NOTIFY_TYPE kind;
  EFI_HII_HANDLE handle;
  // Full package bytes including the 4-byte header, which lets a record be compared directly with
  // what `FormsPackage` or `GuidPackage` builds.
  Bytes package;
  // True if `Find` still resolved the handle inside the callback. This pins the order of events: a
  // new list is registered before its watchers run, and a removed one is dropped after them.
  bool listExisted;
};
std::vector<Seen> gSeen;
HiiDatabase* gDatabase = nullptr;

EFI_STATUS EFIAPI RecordNotify(UINT8 type, const EFI_GUID*, const EFI_HII_PACKAGE_HEADER* package,
                               EFI_HII_HANDLE handle, EFI_HII_DATABASE_NOTIFY_TYPE kind) {
  const auto* bytes = reinterpret_cast<const UINT8*>(package);
  // `Length` counts the header too, so the range starts at the header and covers the whole
  // package. The bytes are copied so the record does not depend on the pointer after the callback
  // returns.
  gSeen.push_back({type, kind, handle, Bytes(bytes, bytes + package->Length), gDatabase->Find(handle) != nullptr});
  return EFI_SUCCESS;
}

class HiiPackageLists : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gDatabase = &db;
  }
  // Returns null when the database refuses the list, besides failing the expectation. Tests that
  // expect a refusal therefore call `NewPackageList` themselves.
  EFI_HII_HANDLE Add(const Bytes& list, EFI_HANDLE driver = nullptr, const Bytes* path = nullptr) {
    EFI_HII_HANDLE handle = nullptr;
    EXPECT_EQ(db.NewPackageList(AsList(list), driver, path, &handle), EFI_SUCCESS);
    return handle;
  }
  HiiDatabase db;
};

TEST_F(HiiPackageLists, ExportGivesBackTheListWithItsEndPackage) {
  const Bytes list = PackageList(kListA, {FormsPackage(1), EnglishStrings(u"Hello")});
  EFI_HII_HANDLE handle = Add(list);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(Export(db, handle), list);

  // All lists: concatenated, sized together.
  const Bytes second = PackageList(kListB, {FormsPackage(2)});
  Add(second);
  Bytes both = list;
  both.insert(both.end(), second.begin(), second.end());
  // A null handle selects all lists, and they come out in the order they were added.
  EXPECT_EQ(Export(db, nullptr), both);

  // A null buffer goes with a size of 0. A nonzero size promises a buffer, so this is an argument
  // error, and it wins over the unknown handle in the next call. Once size is 0 again, the same
  // unknown handle is reported as not found.
  UINTN size = 10;
  EXPECT_EQ(db.ExportPackageLists(handle, &size, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(db.ExportPackageLists(reinterpret_cast<EFI_HII_HANDLE>(0x1234), &size, nullptr), EFI_INVALID_PARAMETER);
  size = 0;
  EXPECT_EQ(db.ExportPackageLists(reinterpret_cast<EFI_HII_HANDLE>(0x1234), &size, nullptr), EFI_NOT_FOUND);
}

TEST_F(HiiPackageLists, DriverDevicePathIsRecordedAsAPackage) {
  // Two device path nodes: one of 8 bytes (length 0x0008, four data bytes) and the 4-byte end
  // node, 12 bytes in all.
  const Bytes path = {0x01, 0x04, 0x08, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x7F, 0xFF, 0x04, 0x00};
  EFI_HANDLE driver = reinterpret_cast<EFI_HANDLE>(0x77);
  EFI_HII_HANDLE handle = Add(PackageList(kListA, {FormsPackage(1)}), driver, &path);
  EFI_HANDLE found = nullptr;
  EXPECT_EQ(db.GetPackageListHandle(handle, &found), EFI_SUCCESS);
  EXPECT_EQ(found, driver);
  EXPECT_EQ(db.GetPackageListHandle(handle, nullptr), EFI_INVALID_PARAMETER);
  // A null handle is treated as a list that does not exist, while a missing output pointer is an
  // argument error.
  EXPECT_EQ(db.GetPackageListHandle(nullptr, &found), EFI_NOT_FOUND);

  const Bytes exported = Export(db, handle);
  // The path comes back as one more package after those the caller supplied, wrapped in a 4-byte
  // header, so it takes 16 bytes of the exported list. The caller's own list did not contain it.
  EXPECT_EQ(exported, PackageList(kListA, {FormsPackage(1), SimplePackage(EFI_HII_PACKAGE_DEVICE_PATH, path)}));
}

TEST_F(HiiPackageLists, ListFiltersByTypeAndGuidWithSizeQuery) {
  EFI_HII_HANDLE forms = Add(PackageList(kListA, {FormsPackage(1)}));
  EFI_HII_HANDLE guided = Add(PackageList(kListB, {GuidPackage(kGuidPackage), EnglishStrings(u"x")}));
  // A decoy: the list itself bears the GUID searched for below, but its GUID package bears
  // another. A filter that looked at the list's GUID would wrongly return it.
  Add(PackageList(kGuidPackage, {GuidPackage(kListA)}));

  UINTN size = 0;
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_TYPE_ALL, nullptr, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3 * sizeof(EFI_HII_HANDLE));
  EFI_HII_HANDLE handles[3] = {};
  size = sizeof(EFI_HII_HANDLE);  // room for one: still too small, size corrected
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_TYPE_ALL, nullptr, &size, handles), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3 * sizeof(EFI_HII_HANDLE));

  size = sizeof(handles);
  // The buffer has room for three handles but one list has forms, so a successful call must shrink
  // size to the bytes used.
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_FORMS, nullptr, &size, handles), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(handles[0], forms);

  size = sizeof(handles);
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_TYPE_GUID, &kGuidPackage, &size, handles), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_HII_HANDLE));
  EXPECT_EQ(handles[0], guided);

  size = sizeof(handles);
  // No match is an error of its own, not a success with size 0.
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_FONTS, nullptr, &size, handles), EFI_NOT_FOUND);
  // The type and the GUID must agree: a GUID search needs a GUID, and a search for another type
  // must not carry one.
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_TYPE_GUID, nullptr, &size, handles), EFI_INVALID_PARAMETER);
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_FORMS, &kGuidPackage, &size, handles), EFI_INVALID_PARAMETER);
  EXPECT_EQ(db.ListPackageLists(EFI_HII_PACKAGE_FORMS, nullptr, &size, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiPackageLists, SameListTwiceFromOneDriverIsRefused) {
  const Bytes list = PackageList(kListA, {FormsPackage(1)});
  EFI_HANDLE driver = reinterpret_cast<EFI_HANDLE>(0x55);
  Add(list, driver);
  EFI_HII_HANDLE handle = nullptr;
  // The list GUID and the driver together identify a list, so repeating both is refused.
  EXPECT_EQ(db.NewPackageList(AsList(list), driver, nullptr, &handle), EFI_INVALID_PARAMETER);
  Add(list);  // another owner may use the same GUID
  // The refused attempt left nothing behind: one list belongs to the driver and one to the null
  // owner.
  EXPECT_EQ(db.Lists().size(), 2u);
}

TEST_F(HiiPackageLists, RemovedListIsGoneAndItsHandleNotReused) {
  EFI_HII_HANDLE first = Add(PackageList(kListA, {FormsPackage(1)}));
  EXPECT_EQ(db.RemovePackageList(first), EFI_SUCCESS);
  EXPECT_EQ(db.RemovePackageList(first), EFI_NOT_FOUND);
  EXPECT_EQ(db.Find(first), nullptr);
  EFI_HII_HANDLE second = Add(PackageList(kListA, {FormsPackage(1)}));
  // The second list has identical content, yet it gets a new handle. A stale handle therefore
  // fails as not found instead of silently reaching a different list.
  EXPECT_NE(second, first);
  UINTN size = 0;
  EXPECT_EQ(db.ExportPackageLists(first, &size, nullptr), EFI_NOT_FOUND);
}

TEST_F(HiiPackageLists, UpdateReplacesPackagesOfTheSameKindOnly) {
  const Bytes strings = EnglishStrings(u"kept");
  EFI_HII_HANDLE handle = Add(PackageList(kListA, {FormsPackage(1), strings, GuidPackage(kGuidPackage, {1})}));
  // The update carries another list GUID on purpose. The stored list keeps `kListA`, because an
  // update takes over the packages and not the identity. Replacements go to the end, so the forms
  // package moves from first place to behind the untouched ones.
  const Bytes update = PackageList(kListB, {FormsPackage(2), GuidPackage(kListB, {2})});
  EXPECT_EQ(db.UpdatePackageList(handle, AsList(update)), EFI_SUCCESS);
  // Forms replaced; strings untouched; a GUID package of another GUID is added beside the old one.
  EXPECT_EQ(Export(db, handle), PackageList(kListA, {strings, GuidPackage(kGuidPackage, {1}), FormsPackage(2),
                                                     GuidPackage(kListB, {2})}));
  EXPECT_EQ(db.UpdatePackageList(nullptr, AsList(update)), EFI_NOT_FOUND);
  EXPECT_EQ(db.UpdatePackageList(handle, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(HiiPackageLists, MalformedListsAreRefusedWhole) {
  struct Case {
    const char* what;
    Bytes list;
  };
  Bytes overrun = PackageList(kListA, {FormsPackage(1)});
  // Offset 20 is the low length byte of the first package, just after the 16-byte GUID and the
  // 4-byte list length. The real list is 20 + 8 + 4 = 32 bytes, so 64 runs past it.
  overrun[20] = 0x40;  // the forms package claims 64 bytes
  Bytes shortHeader = PackageList(kListA, {});
  // Offset 16 is the low byte of the list length. An empty list is 24 bytes; 8 is less than the
  // 20-byte list header alone.
  shortHeader[16] = 8;
  Bytes badStrings = PackageList(kListA, {StringPackageBuilder("en-US").Ucs2(u"no end").Unterminated()});
  const Case cases[] = {{"package past the list", overrun},
                        {"list shorter than its header", shortHeader},
                        {"string package without END", badStrings}};
  for (const Case& c : cases) {
    EFI_HII_HANDLE handle = nullptr;
    EXPECT_EQ(db.NewPackageList(AsList(c.list), nullptr, nullptr, &handle), EFI_INVALID_PARAMETER) << c.what;
  }
  EXPECT_TRUE(db.Lists().empty());
  EFI_HII_HANDLE handle = Add(PackageList(kListA, {FormsPackage(1)}));
  EXPECT_EQ(db.UpdatePackageList(handle, AsList(badStrings)), EFI_INVALID_PARAMETER);
  // A refused update must leave the stored list as it was, with nothing removed or half replaced.
  EXPECT_EQ(Export(db, handle), PackageList(kListA, {FormsPackage(1)}));
  EXPECT_EQ(db.NewPackageList(nullptr, nullptr, nullptr, &handle), EFI_INVALID_PARAMETER);
}

TEST_F(HiiPackageLists, WatchersAreCalledDuringTheChange) {
  // One registration covers one kind of event, so watching new, added and removed forms takes
  // three handles. All share `RecordNotify`, which puts their calls into one ordered log.
  EFI_HANDLE newForms = nullptr, addForms = nullptr, removeForms = nullptr, newGuid = nullptr;
  ASSERT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify, EFI_HII_DATABASE_NOTIFY_NEW_PACK,
                                     &newForms),
            EFI_SUCCESS);
  ASSERT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify, EFI_HII_DATABASE_NOTIFY_ADD_PACK,
                                     &addForms),
            EFI_SUCCESS);
  ASSERT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify,
                                     EFI_HII_DATABASE_NOTIFY_REMOVE_PACK, &removeForms),
            EFI_SUCCESS);
  ASSERT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_TYPE_GUID, &kGuidPackage, RecordNotify,
                                     EFI_HII_DATABASE_NOTIFY_NEW_PACK, &newGuid),
            EFI_SUCCESS);

  EFI_HII_HANDLE handle =
      Add(PackageList(kListA, {EnglishStrings(u"a"), FormsPackage(1), GuidPackage(kListB), GuidPackage(kGuidPackage)}));
  // Four packages but two records: nobody watches strings, and the `kListB` GUID package does not
  // match the registered GUID. The records follow the order of packages in the list.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].type, EFI_HII_PACKAGE_FORMS);
  EXPECT_EQ(gSeen[0].kind, EFI_HII_DATABASE_NOTIFY_NEW_PACK);
  EXPECT_EQ(gSeen[0].handle, handle);
  EXPECT_EQ(gSeen[0].package, FormsPackage(1));
  EXPECT_TRUE(gSeen[0].listExisted);
  EXPECT_EQ(gSeen[1].type, EFI_HII_PACKAGE_TYPE_GUID);
  EXPECT_EQ(gSeen[1].package, GuidPackage(kGuidPackage));

  gSeen.clear();
  EXPECT_EQ(db.UpdatePackageList(handle, AsList(PackageList(kListA, {FormsPackage(2)}))), EFI_SUCCESS);
  // An update reports the old package as removed before the new one as added. The NEW_PACK watcher
  // stays silent, since that kind belongs to a newly registered list.
  ASSERT_EQ(gSeen.size(), 2u);
  EXPECT_EQ(gSeen[0].kind, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
  EXPECT_EQ(gSeen[0].package, FormsPackage(1));
  EXPECT_EQ(gSeen[1].kind, EFI_HII_DATABASE_NOTIFY_ADD_PACK);
  EXPECT_EQ(gSeen[1].package, FormsPackage(2));

  gSeen.clear();
  EXPECT_EQ(db.UnregisterPackageNotify(addForms), EFI_SUCCESS);
  EXPECT_EQ(db.UnregisterPackageNotify(addForms), EFI_NOT_FOUND);
  EXPECT_EQ(db.UpdatePackageList(handle, AsList(PackageList(kListA, {FormsPackage(3)}))), EFI_SUCCESS);
  // The replacement still happens, but with its watcher gone the add half is no longer reported.
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].kind, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);

  gSeen.clear();
  EXPECT_EQ(db.RemovePackageList(handle), EFI_SUCCESS);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].package, FormsPackage(3));
  // The removal is announced while the handle still resolves, so a watcher can look at the list
  // one last time.
  EXPECT_TRUE(gSeen[0].listExisted);
}

TEST_F(HiiPackageLists, NotifyRegistrationChecksItsArguments) {
  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, nullptr, EFI_HII_DATABASE_NOTIFY_NEW_PACK,
                                     &handle),
            EFI_INVALID_PARAMETER);
  // A watcher for GUID packages must say which GUID it wants.
  EXPECT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_TYPE_GUID, nullptr, RecordNotify,
                                     EFI_HII_DATABASE_NOTIFY_NEW_PACK, &handle),
            EFI_INVALID_PARAMETER);
  // The kinds are bit values that can be combined, but a registration takes exactly one.
  EXPECT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify,
                                     EFI_HII_DATABASE_NOTIFY_NEW_PACK | EFI_HII_DATABASE_NOTIFY_ADD_PACK, &handle),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify, EFI_HII_DATABASE_NOTIFY_NEW_PACK,
                                     nullptr),
            EFI_INVALID_PARAMETER);
}

TEST_F(HiiPackageLists, ExportIsReportedToExportWatchers) {
  EFI_HANDLE watch = nullptr;
  ASSERT_EQ(db.RegisterPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, RecordNotify,
                                     EFI_HII_DATABASE_NOTIFY_EXPORT_PACK, &watch),
            EFI_SUCCESS);
  EFI_HII_HANDLE handle = Add(PackageList(kListA, {FormsPackage(1)}));
  // Adding a list is not an export, so a watcher for exports hears nothing yet.
  EXPECT_TRUE(gSeen.empty());
  Export(db, handle);  // the size query alone reports nothing
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].package, FormsPackage(1));
}

}  // namespace
