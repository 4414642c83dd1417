// The variable-store registry against the form-set test driver: stores filled through the
// driver's ExtractConfig and the platform's routing, lookups, release, and failures.
#include <cstring>

#include "form_set_fixture.h"
#include "hii/mFormSetTestAdvanced_ids.h"
#include "hii/mFormSetTestBoot_ids.h"
#include "hii/mFormSetTestMain_ids.h"
#include "lib/pool.h"

namespace {

// A store that was not asked for has no ConfigRequest; null reads as an empty string here.
std::u16string Text(const CHAR16* s) { return s ? std::u16string(s) : std::u16string(); }

// Returns the first store in list order whose name matches exactly, case included, or null, which
// callers check before using it.
UI_STORAGE* Named(const std::vector<UI_STORAGE*>& stores, const std::u16string& name) {
  for (UI_STORAGE* s : stores)
    if (Text(s->Name) == name) return s;
  return nullptr;
}

using StorageTest = FormSetDriverTest;

// Follows one store from its VARSTORE opcode to a filled buffer: the request text is built from
// the store, sent to the driver, and the answer decoded into bytes equal to the driver's own copy.
TEST_F(StorageTest, NewStoreIsFilledFromItsDriverAndNamedByItsRequest) {
  const ExportedFormSet main = Export(MAIN_FORMS_FORMSET_GUID);
  // Drops earlier calls, so that the count further down covers the creation of the stores and
  // nothing else.
  driver->ClearCalls();
  CreateStores(main);

  UI_STORAGE* shared = Named(Stores(), u"SharedConfig");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Signature, UI_STORAGE_SIGNATURE);
  EXPECT_EQ(shared->Guid, FORM_SET_TEST_STORE_GUID);
  // 0x1A is 26 bytes, the same number that stands as WIDTH=1a in the request.
  ASSERT_EQ(shared->Size, 0x1Au);
  EXPECT_EQ(std::vector<UINT8>(shared->Buffer, shared->Buffer + shared->Size), StoreBytes(driver, u"SharedConfig"));
  EXPECT_TRUE(shared->Global);
  EXPECT_TRUE(shared->FilledByDriver);
  EXPECT_TRUE(UiStorageMaySubmit(shared));
  EXPECT_EQ(shared->ConfigAccess, configAccess);
  EXPECT_EQ(shared->HiiHandle, main.hiiHandle);

  // Header from the store and the driver handle's path; width in lower-case hex.
  EXPECT_EQ(Text(shared->ConfigHdr), HeaderOf(u"SharedConfig"));
  // One block covers the whole store, from offset 0 to its full size.
  EXPECT_EQ(Text(shared->ConfigRequest), HeaderOf(u"SharedConfig") + u"&OFFSET=0&WIDTH=1a");

  // The driver was asked once per store, with exactly that request.
  const std::vector<FORM_SET_TEST_CALL> calls = Calls();
  // The store the driver refuses counts as well, because it is asked for like the others.
  ASSERT_EQ(calls.size(), main.varStores.size());
  // SharedConfig is the first VARSTORE of Main, so the first recorded call is its request.
  EXPECT_EQ(calls[0].Kind, FormSetTestExtractConfig);
  EXPECT_EQ(Text(calls[0].Text), Text(shared->ConfigRequest));
  EXPECT_EQ(calls[0].Status, EFI_SUCCESS);

  UI_STORAGE* mainConfig = Named(Stores(), u"MainConfig");
  ASSERT_NE(mainConfig, nullptr);
  // The width is hexadecimal: 12 stands for 18 bytes.
  EXPECT_EQ(Text(mainConfig->ConfigRequest), HeaderOf(u"MainConfig") + u"&OFFSET=0&WIDTH=12");
  MAIN_CONFIG values;
  std::memcpy(&values, mainConfig->Buffer, sizeof(values));
  EXPECT_EQ(values.Count, 5);
  EXPECT_EQ(values.Label[0], u'V');
}

// A refusal by the driver does not fail UiCreateStorage: CreateStores asserts success for this
// store too. The store stays in the list with zeroed bytes, and FilledByDriver is what keeps it
// from being submitted.
TEST_F(StorageTest, StoreTheDriverRefusesStaysZeroedAndIsNeverSubmitted) {
  CreateStores(Export(MAIN_FORMS_FORMSET_GUID));
  UI_STORAGE* refused = Named(Stores(), u"Unanswered");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(std::vector<UINT8>(refused->Buffer, refused->Buffer + refused->Size), std::vector<UINT8>(8, 0));
  EXPECT_NE(refused->ConfigRequest, nullptr);  // asked, but the answer was a failure
  EXPECT_FALSE(refused->FilledByDriver);
  EXPECT_FALSE(UiStorageMaySubmit(refused));
  bool refusalSeen = false;
  // Text and status must match in the same call; a refusal of some other request would prove
  // nothing about this store.
  for (const FORM_SET_TEST_CALL& call : Calls())
    refusalSeen |= Text(call.Text) == Text(refused->ConfigRequest) && call.Status == EFI_NOT_FOUND;
  EXPECT_TRUE(refusalSeen);
}

TEST_F(StorageTest, StoreWithoutConfigAccessHasNoRequest) {
  ExportedFormSet boot = Export(BOOT_FORMS_FORMSET_GUID);
  // Only the record given to the registry loses the protocol; the driver itself still has it
  // installed. The header can still be built, but there is nobody to send a request to.
  boot.owner.ConfigAccess = nullptr;
  driver->ClearCalls();
  CreateStores(boot);
  UI_STORAGE* store = Named(Stores(), u"BootConfig");
  ASSERT_NE(store, nullptr);
  EXPECT_NE(store->ConfigHdr, nullptr);
  EXPECT_EQ(store->ConfigRequest, nullptr);
  EXPECT_EQ(store->ConfigAccess, nullptr);
  EXPECT_EQ(std::vector<UINT8>(store->Buffer, store->Buffer + store->Size), std::vector<UINT8>(4, 0));
  EXPECT_FALSE(UiStorageMaySubmit(store));
  EXPECT_EQ(driver->GetCallCount(), 0u);
}

// A driver whose answer names more bytes than the store has.
EFI_STATUS EFIAPI OversizedAnswer(const EFI_HII_CONFIG_ACCESS_PROTOCOL*, const CHAR16* request, EFI_STRING* progress,
                                  EFI_STRING* results) {
  // Keeps the header of the request and replaces its block with two: 4 bytes at offset 0, which
  // fill BootConfig exactly, and 2 bytes at offset 8, which lie beyond its end.
  std::u16string answer(request);
  answer = answer.substr(0, answer.find(u"&OFFSET=")) + u"&OFFSET=0&WIDTH=4&VALUE=04030201&OFFSET=8&WIDTH=2&VALUE=0102";
  *progress = const_cast<EFI_STRING>(request) + std::char_traits<char16_t>::length(request);
  *results = static_cast<EFI_STRING>(AllocateCopyPool((answer.size() + 1) * sizeof(CHAR16), answer.c_str()));
  // Reports success, so the registry has to notice the misfit while decoding the answer and cannot
  // rely on the driver's status.
  return EFI_SUCCESS;
}

TEST_F(StorageTest, AnswerThatDoesNotFitLeavesTheStoreZeroedAndMarked) {
  ExportedFormSet boot = Export(BOOT_FORMS_FORMSET_GUID);
  // A copy of the real protocol with one function replaced. It is a local variable whose address
  // the store keeps, so it has to live as long as the store.
  EFI_HII_CONFIG_ACCESS_PROTOCOL oversized = *configAccess;
  oversized.ExtractConfig = OversizedAnswer;
  boot.owner.ConfigAccess = &oversized;
  // Taken after the export, so the difference at the end comes from creating and releasing the
  // store alone.
  const size_t poolBefore = platform->OutstandingPoolAllocations();
  CreateStores(boot);
  UI_STORAGE* store = Named(Stores(), u"BootConfig");
  ASSERT_NE(store, nullptr);
  // The first block of the answer would have fitted, yet none of its bytes may remain: a store is
  // filled completely or left at zero.
  EXPECT_EQ(std::vector<UINT8>(store->Buffer, store->Buffer + store->Size), std::vector<UINT8>(4, 0));
  EXPECT_FALSE(store->FilledByDriver);
  EXPECT_FALSE(UiStorageMaySubmit(store));
  // Release comes before the count, since the store's own allocations would otherwise hide whether
  // the answer was freed.
  UiReleaseStorage();
  EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore);  // the driver's answer was freed
}

// Ids are unique only within one form set, so a lookup needs the HII handle as well. A matching id
// under the wrong handle and an unknown id both give null.
TEST_F(StorageTest, BufferLookupComparesIdAndHandle) {
  const ExportedFormSet main = Export(MAIN_FORMS_FORMSET_GUID);
  const ExportedFormSet boot = Export(BOOT_FORMS_FORMSET_GUID);
  CreateStores(main);
  CreateStores(boot);
  UI_STORAGE* shared = Named(Stores(), u"SharedConfig");
  UI_STORAGE* bootConfig = Named(Stores(), u"BootConfig");
  ASSERT_TRUE(shared && bootConfig);

  UINT64 size = 0;
  EXPECT_EQ(UiFindStorageBuffer(MAIN_FORMS_VARSTORE_SharedConfig, main.hiiHandle, &size), shared->Buffer);
  EXPECT_EQ(size, 0x1Au);
  // Both form sets call a store 1; each finds its own.
  EXPECT_EQ(UiFindStorageBuffer(BOOT_FORMS_VARSTORE_BootConfig, boot.hiiHandle, &size), bootConfig->Buffer);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(UiFindStorageBuffer(MAIN_FORMS_VARSTORE_MainConfig, main.hiiHandle, nullptr),
            Named(Stores(), u"MainConfig")->Buffer);
  // The id exists, but not for Boot's handle.
  EXPECT_EQ(UiFindStorageBuffer(MAIN_FORMS_VARSTORE_MainConfig, boot.hiiHandle, nullptr), nullptr);
  EXPECT_EQ(UiFindStorageBuffer(99, main.hiiHandle, nullptr), nullptr);
}

// Unlike the buffer lookup, this one takes no handle. The order of creation therefore decides
// which store an id names when several form sets use it, and Boot has to be registered first for
// the first case to hold.
TEST_F(StorageTest, NameLookupTakesTheFirstStoreOfAnyFormSet) {
  CreateStores(Export(BOOT_FORMS_FORMSET_GUID));  // its store 1 is created first
  CreateStores(Export(MAIN_FORMS_FORMSET_GUID));
  CreateStores(Export(ADVANCED_FORMS_FORMSET_GUID));

  struct Case {
    UINT16 id;
    EFI_STATUS status;
    const char16_t* name;
  };
  const Case cases[] = {
      {1, EFI_SUCCESS, u"BootConfig"},  // Main's store 1 comes later in the list
      {MAIN_FORMS_VARSTORE_MainConfig, EFI_SUCCESS, u"MainConfig"},
      {ADVANCED_FORMS_VARSTORE_SharedConfig, EFI_SUCCESS, u"SharedConfig"},  // Advanced's id for the shared store
      {77, EFI_NOT_FOUND, nullptr},
  };
  for (const Case& c : cases) {
    CHAR16* name = nullptr;
    EFI_GUID guid{};
    EXPECT_EQ(UiGetStorageName(c.id, &name, &guid), c.status) << c.id;
    if (c.name == nullptr) {
      // A failed lookup leaves the out-parameter null, so there is nothing to free.
      EXPECT_EQ(name, nullptr);
      continue;
    }
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(guid, FORM_SET_TEST_STORE_GUID);
    // The caller's copy: changing it leaves the store's name alone.
    name[0] = u'X';
    // Had the lookup returned the store's own string, BootConfig would now read XootConfig and
    // Named would find nothing.
    EXPECT_NE(Named(Stores(), c.name), nullptr);
    FreePool(name);
  }

  CHAR16* name = nullptr;
  EFI_GUID guid;
  EXPECT_EQ(UiGetStorageName(1, nullptr, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(UiGetStorageName(1, &name, nullptr), EFI_INVALID_PARAMETER);
  CHAR16 taken[] = u"x";
  name = taken;  // an out-parameter that would be overwritten
  // The name pointer must be null on entry; otherwise the caller could lose a string it still has
  // to free.
  EXPECT_EQ(UiGetStorageName(1, &name, &guid), EFI_INVALID_PARAMETER);
}

// Advanced shares a store with Main, so this covers a store with two links as well as stores with
// one. The pool count has to return to its starting value, which also shows that exporting leaves
// nothing allocated.
TEST_F(StorageTest, ReleaseFreesEveryStoreAndLink) {
  const size_t poolBefore = platform->OutstandingPoolAllocations();
  CreateStores(Export(MAIN_FORMS_FORMSET_GUID));
  CreateStores(Export(ADVANCED_FORMS_FORMSET_GUID));
  CreateStores(Export(BOOT_FORMS_FORMSET_GUID));
  ASSERT_GT(platform->OutstandingPoolAllocations(), poolBefore);
  UiReleaseStorage();
  EXPECT_TRUE(IsListEmpty(&mStorageList));
  EXPECT_EQ(platform->OutstandingPoolAllocations(), poolBefore);
  // Id 1 was in use before the release; now the lookup walks an empty list.
  EXPECT_EQ(UiFindStorageBuffer(1, nullptr, nullptr), nullptr);
  // The registry works again after a release.
  CreateStores(Export(BOOT_FORMS_FORMSET_GUID));
  EXPECT_EQ(Stores().size(), 1u);
}

// Repeats the same creation while the failing allocation moves one further each round, until a
// round gets through with the store filled. Every round must end in success or
// EFI_OUT_OF_RESOURCES and return the pool to its starting count.
TEST_F(StorageTest, EveryFailedAllocationIsReportedAndLeavesNothingBehind) {
  const ExportedFormSet main = Export(MAIN_FORMS_FORMSET_GUID);
  // Points into the bytes held by main, which must stay alive through the loop.
  const EFI_IFR_VARSTORE* shared = main.VarStore(0);
  const size_t poolBefore = platform->OutstandingPoolAllocations();
  bool succeeded = false;
  // The limit of 64 ends the loop should creation never succeed; the check after the loop then
  // fails.
  for (size_t failAfter = 0; !succeeded && failAfter < 64; ++failAfter) {
    platform->FailAllocationAfter(failAfter);
    const EFI_STATUS status = UiCreateStorage(&main.owner, shared);
    // Lifted before the checks and the release, so that the forced failure hits UiCreateStorage
    // and nothing after it.
    platform->FailAllocationAfter(std::nullopt);
    ASSERT_TRUE(status == EFI_SUCCESS || status == EFI_OUT_OF_RESOURCES) << failAfter;
    // A failing allocation inside the driver's answer leaves the store unfilled, never half-filled.
    if (status == EFI_SUCCESS) {
      const UI_STORAGE* store = Stores().at(0);
      // EFI_SUCCESS alone does not end the loop. When the allocation fails while the driver
      // answers, the store is created but not filled, and later allocations still have to be
      // tried.
      succeeded = store->FilledByDriver;
      if (!succeeded) {
        EXPECT_EQ(std::vector<UINT8>(store->Buffer, store->Buffer + store->Size), std::vector<UINT8>(0x1A, 0));
      }
    }
    UiReleaseStorage();
    // Checked in each round, so the printed failAfter tells which failing allocation left memory
    // behind.
    ASSERT_EQ(platform->OutstandingPoolAllocations(), poolBefore) << failAfter;
  }
  EXPECT_TRUE(succeeded);
}

}  // namespace
