// Which form sets share a store: the same GUID and name, and a store that is Global or of
// the same HII handle. Also what the registry refuses to read, and a store of no bytes.
#include <cstring>

#include "form_set_fixture.h"
#include "hii/mFormSetTestAdvanced_ids.h"
#include "hii/mFormSetTestMain_ids.h"
#include "lib/pool.h"

namespace {

// Turns null into an empty string, since building a u16string from a null pointer is undefined.
std::u16string Text(const CHAR16* s) { return s ? std::u16string(s) : std::u16string(); }

using StorageSharingTest = FormSetDriverTest;

TEST_F(StorageSharingTest, TwoFormSetsDeclaringOneStoreShareOneBuffer) {
  const ExportedFormSet main = Export(MAIN_FORMS_FORMSET_GUID);
  const ExportedFormSet advanced = Export(ADVANCED_FORMS_FORMSET_GUID);
  CreateStores(main);
  // Main's stores have asked the driver already; clearing here leaves only what Advanced causes to
  // be counted.
  driver->ClearCalls();
  CreateStores(advanced);
  EXPECT_EQ(driver->GetCallCount(), 0u);  // the shared store is not asked for again

  const std::vector<UI_STORAGE*> stores = Stores();
  // Still as many stores as Main declares, so Advanced added a link to an existing store and no
  // store of its own.
  ASSERT_EQ(stores.size(), main.varStores.size());
  // Each form set looks the store up by its own id and its own HII handle, and both must arrive at
  // the same buffer.
  UINT8* throughMain = UiFindStorageBuffer(MAIN_FORMS_VARSTORE_SharedConfig, main.hiiHandle, nullptr);
  UINT8* throughAdvanced = UiFindStorageBuffer(ADVANCED_FORMS_VARSTORE_SharedConfig, advanced.hiiHandle, nullptr);
  ASSERT_NE(throughMain, nullptr);
  EXPECT_EQ(throughMain, throughAdvanced);
  // Equal pointers are the proof; the write shows what follows from it, that an edit made through
  // one form set is seen by the other.
  throughMain[offsetof(SHARED_CONFIG, Level)] = 42;
  EXPECT_EQ(throughAdvanced[offsetof(SHARED_CONFIG, Level)], 42);

  // One link per form set, with the id each uses.
  UI_STORAGE* shared = stores[0];
  ASSERT_EQ(Text(shared->Name), u"SharedConfig");
  std::vector<UI_STORAGE_LINK*> links;
  for (LIST_ENTRY* l = GetFirstNode(&shared->Links); !IsNull(&shared->Links, l); l = GetNextNode(&shared->Links, l))
    links.push_back(ContainerOf(l, &UI_STORAGE_LINK::Link));
  // An ASSERT, because the lines below index both links. They stand in the order of registration,
  // Main before Advanced.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->Signature, UI_STORAGE_LINK_SIGNATURE);
  EXPECT_EQ(links[0]->Class, 193);
  EXPECT_EQ(links[0]->VarStoreId, MAIN_FORMS_VARSTORE_SharedConfig);
  EXPECT_EQ(links[0]->FormSetGuid, MAIN_FORMS_FORMSET_GUID);
  EXPECT_EQ(links[1]->Class, 194);
  EXPECT_EQ(links[1]->VarStoreId, ADVANCED_FORMS_VARSTORE_SharedConfig);
  EXPECT_EQ(links[1]->HiiHandle, advanced.hiiHandle);
  EXPECT_EQ(links[1]->FormSetGuid, ADVANCED_FORMS_FORMSET_GUID);
}

// A VARSTORE opcode as a form set carries it.
std::vector<UINT8> VarStoreOp(const EFI_GUID& guid, UINT16 id, UINT16 size, const char* name) {
  // The opcode ends right behind the name's NUL: for "Store" that is 22 + 5 + 1 = 28 bytes.
  std::vector<UINT8> op(offsetof(EFI_IFR_VARSTORE, Name) + std::strlen(name) + 1);
  op[0] = EFI_IFR_VARSTORE_OP;
  op[1] = static_cast<UINT8>(op.size());
  // Fields are copied to fixed byte offsets: GUID at 2 to 17, id at 18, size at 20, name from 22.
  // The vector's bytes need not be aligned for the struct.
  std::memcpy(&op[2], &guid, sizeof(guid));
  std::memcpy(&op[18], &id, 2);
  std::memcpy(&op[20], &size, 2);
  std::memcpy(&op[22], name, std::strlen(name) + 1);
  return op;
}

// Registers two stores per case and counts what is left: one when the second joined the first, two
// when it got its own. A store becomes global through the class of the form set that creates it,
// and a store that is not global is shared only under the same HII handle.
TEST_F(StorageSharingTest, SharingFollowsTheClassOfTheFormSetThatCreatedTheStore) {
  // These handles are only compared. No form set here has a ConfigAccess, so no driver is asked to
  // fill the stores.
  auto* const handleA = reinterpret_cast<EFI_HII_HANDLE>(0xA000);
  auto* const handleB = reinterpret_cast<EFI_HII_HANDLE>(0xB000);
  constexpr EFI_GUID otherGuid = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  struct Case {
    UINT16 creatorClass;
    EFI_HII_HANDLE secondHandle;
    const EFI_GUID* secondGuid;
    const char* secondName;
    size_t stores;  // after both are registered
  };
  const Case cases[] = {
      {193, handleB, &FORM_SET_TEST_STORE_GUID, "Store", 1},  // setup class: shared by everyone
      {201, handleB, &FORM_SET_TEST_STORE_GUID, "Store", 1},
      {202, handleB, &FORM_SET_TEST_STORE_GUID, "Store", 2},  // other classes: only within one package list
      {0, handleB, &FORM_SET_TEST_STORE_GUID, "Store", 2},
      {202, handleA, &FORM_SET_TEST_STORE_GUID, "Store", 1},
      {193, handleB, &otherGuid, "Store", 2},  // the name alone does not make the same store
      {193, handleB, &FORM_SET_TEST_STORE_GUID, "store", 2},
  };
  for (const Case& c : cases) {
    const UI_STORAGE_FORM_SET creator = {handleA, c.creatorClass, MAIN_FORMS_FORMSET_GUID, nullptr, nullptr};
    // The second form set is always of class 193. The cases with creator class 202 or 0 still end
    // with two stores, so the class of the later form set does not make a store shared.
    const UI_STORAGE_FORM_SET second = {c.secondHandle, 193, ADVANCED_FORMS_FORMSET_GUID, nullptr, nullptr};
    const std::vector<UINT8> first = VarStoreOp(FORM_SET_TEST_STORE_GUID, 1, 4, "Store");
    // The id is 2 where the first store has 1: differing ids do not keep two form sets from
    // sharing.
    const std::vector<UINT8> other = VarStoreOp(*c.secondGuid, 2, 4, c.secondName);
    ASSERT_EQ(UiCreateStorage(&creator, reinterpret_cast<const EFI_IFR_VARSTORE*>(first.data())), EFI_SUCCESS);
    ASSERT_EQ(UiCreateStorage(&second, reinterpret_cast<const EFI_IFR_VARSTORE*>(other.data())), EFI_SUCCESS);
    EXPECT_EQ(Stores().size(), c.stores) << "class " << c.creatorClass << " name " << c.secondName;
    // The creator registered first, so its store heads the list in every case.
    EXPECT_EQ(Stores()[0]->Global, c.creatorClass == 193 || c.creatorClass == 201);
    // Every case must start from an empty registry, or the stores of earlier cases would be
    // counted and matched.
    UiReleaseStorage();
  }
}

TEST_F(StorageSharingTest, MalformedArgumentsCreateNothing) {
  const UI_STORAGE_FORM_SET formSet = {nullptr, 193, MAIN_FORMS_FORMSET_GUID, nullptr, nullptr};
  const std::vector<UINT8> good = VarStoreOp(FORM_SET_TEST_STORE_GUID, 1, 4, "Store");
  std::vector<UINT8> efiStore = good;
  // Everything but the opcode byte is still a valid VARSTORE, so the refusal can only come from
  // checking the opcode.
  efiStore[0] = EFI_IFR_VARSTORE_EFI_OP;  // another layout: Size and Name are elsewhere
  std::vector<UINT8> unterminated = good;
  // The length drops from 28 to 27. The NUL is still in the buffer at offset 27 but no longer
  // belongs to the opcode, so the name search has to stop at the stated length.
  unterminated[1] = static_cast<UINT8>(good.size() - 1);  // the name's NUL lies past the opcode
  std::vector<UINT8> truncated = good;
  // A length of 22 ends exactly where the name would begin.
  truncated[1] = offsetof(EFI_IFR_VARSTORE, Name);  // no room for a name at all
  struct Case {
    const char* what;
    const UI_STORAGE_FORM_SET* formSet;
    const std::vector<UINT8>* op;
  };
  const Case cases[] = {{"no form set", nullptr, &good},   {"no opcode", &formSet, nullptr},
                        {"VARSTORE_EFI", &formSet, &efiStore}, {"unterminated", &formSet, &unterminated},
                        {"truncated", &formSet, &truncated}};
  for (const Case& c : cases) {
    const auto* op = c.op ? reinterpret_cast<const EFI_IFR_VARSTORE*>(c.op->data()) : nullptr;
    EXPECT_EQ(UiCreateStorage(c.formSet, op), EFI_INVALID_PARAMETER) << c.what;
    // The status alone is not enough: a refused opcode must not leave a half-built store in the
    // list either.
    EXPECT_TRUE(IsListEmpty(&mStorageList)) << c.what;
  }
}

TEST_F(StorageSharingTest, StoreOfNoBytesIsNamedButHoldsAndSubmitsNothing) {
  const std::vector<UINT8> op = VarStoreOp(FORM_SET_TEST_STORE_GUID, 6, 0, "Empty");
  // A working ConfigAccess is supplied on purpose. That the driver is still not called is then due
  // to the size of 0 and not to a missing protocol.
  const UI_STORAGE_FORM_SET formSet = {reinterpret_cast<EFI_HII_HANDLE>(0xA000), 193, MAIN_FORMS_FORMSET_GUID,
                                       driverHandle, configAccess};
  driver->ClearCalls();
  ASSERT_EQ(UiCreateStorage(&formSet, reinterpret_cast<const EFI_IFR_VARSTORE*>(op.data())), EFI_SUCCESS);
  EXPECT_EQ(driver->GetCallCount(), 0u);
  // A null buffer is also the answer for an unknown id, so the name lookup below is what shows
  // that the store exists.
  EXPECT_EQ(UiFindStorageBuffer(6, formSet.HiiHandle, nullptr), nullptr);
  CHAR16* name = nullptr;
  EFI_GUID guid;
  ASSERT_EQ(UiGetStorageName(6, &name, &guid), EFI_SUCCESS);
  EXPECT_EQ(Text(name), u"Empty");
  // UiGetStorageName hands out a copy that the caller has to free.
  FreePool(name);
  EXPECT_FALSE(UiStorageMaySubmit(Stores().at(0)));
}

}  // namespace
