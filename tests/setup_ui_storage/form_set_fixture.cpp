/*
 * Starts a new host platform for each test, loads the driver into it and looks up the protocols
 * the tests talk to. Export copies a form set's package list out of the HII database, picks the
 * forms package and walks its opcodes for the store offsets and the class, which go into the owner
 * record. CreateStores hands both to the registry, and Stores reads the registry's global list
 * back. Stores take their memory from the platform's pool, so they have to be released while the
 * platform still exists.
 */
#include "form_set_fixture.h"

#include <cstring>

#include "lib/config_string.h"
#include "lib/globals.h"
#include "lib/list.h"
#include "lib/pool.h"
#include "platform/host/hii/hii_services.h"
#include "uefi/protocol/hii_config_access.h"

namespace {

// A missing protocol gives null, which SetUp checks for all three lookups at once.
template <typename T> T* Locate(const EFI_GUID& guid) {
  VOID* interface = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &interface)) ? nullptr : static_cast<T*>(interface);
}

}  // namespace

std::vector<IfrOpcodeAt> WalkForms(const std::vector<UINT8>& forms) {
  std::vector<IfrOpcodeAt> opcodes;
  // Both header bytes of an opcode must lie inside the package before they are read; an empty
  // vector gives an empty result.
  for (size_t at = sizeof(EFI_HII_PACKAGE_HEADER); at + 2 <= forms.size();) {
    // The top bit of the length byte is the scope flag, not part of the length: 0x8E is an opcode
    // of 14 bytes that opens a scope.
    const UINT8 length = forms[at + 1] & EFI_IFR_LENGTH_MASK;
    // A length below 2 does not even cover the opcode header, and a length of 0 would keep the
    // loop on the same spot forever.
    if (length < 2) break;
    opcodes.push_back({at, forms[at]});
    at += length;
  }
  return opcodes;
}

void FormSetDriverTest::SetUp() {
  platform = std::make_unique<host::Platform>();
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  // The store list is global and not part of the platform, so it is emptied before the test fills
  // it.
  UiReleaseStorage();
  ASSERT_EQ(platform->LoadAndStartDriver(VELK_FORM_SET_TEST_DRIVER), EFI_SUCCESS);
  driver = Locate<FORM_SET_TEST_PROTOCOL>(FORM_SET_TEST_PROTOCOL_GUID);
  database = Locate<EFI_HII_DATABASE_PROTOCOL>(EFI_HII_DATABASE_PROTOCOL_GUID);
  routing = Locate<EFI_HII_CONFIG_ROUTING_PROTOCOL>(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID);
  ASSERT_TRUE(driver && database && routing);
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &FORM_SET_TEST_PROTOCOL_GUID, nullptr, &count, &handles), EFI_SUCCESS);
  // Exactly one handle may carry the test protocol; otherwise handles[0] need not be the driver's.
  ASSERT_EQ(count, 1u);
  driverHandle = handles[0];
  FreePool(handles);
  VOID* access = nullptr;
  ASSERT_EQ(gBS->HandleProtocol(driverHandle, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access), EFI_SUCCESS);
  configAccess = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL*>(access);
}

void FormSetDriverTest::TearDown() {
  // Has to run before the platform is reset, because releasing the stores gives memory back to its
  // pool.
  UiReleaseStorage();
  platform.reset();
}

ExportedFormSet FormSetDriverTest::Export(const EFI_GUID& formSetGuid) {
  ExportedFormSet formSet;
  formSet.guid = formSetGuid;
  formSet.hiiHandle = driver->GetHiiHandle(&formSetGuid);
  EXPECT_NE(formSet.hiiHandle, nullptr);
  UINTN size = 0;
  EFI_HII_PACKAGE_LIST_HEADER probe;
  // With a size of 0 the call fails and reports the bytes needed, which then size the buffer for
  // the second call.
  EXPECT_EQ(database->ExportPackageLists(database, formSet.hiiHandle, &size, &probe), EFI_BUFFER_TOO_SMALL);
  std::vector<UINT8> list(size);
  EXPECT_EQ(database->ExportPackageLists(database, formSet.hiiHandle, &size,
                                         reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data())),
            EFI_SUCCESS);
  for (size_t at = sizeof(EFI_HII_PACKAGE_LIST_HEADER); at + sizeof(EFI_HII_PACKAGE_HEADER) <= list.size();) {
    EFI_HII_PACKAGE_HEADER header;
    // Copied out because a package can start at any byte offset, aligned or not.
    std::memcpy(&header, &list[at], sizeof(header));
    // A length shorter than the header would stall the walk, so it ends the loop just as the end
    // package does.
    if (header.Length < sizeof(header) || header.Type == EFI_HII_PACKAGE_END) break;
    if (header.Type == EFI_HII_PACKAGE_FORMS) formSet.forms.assign(&list[at], &list[at] + header.Length);
    at += header.Length;
  }
  for (const IfrOpcodeAt& op : WalkForms(formSet.forms)) {
    // Offsets rather than pointers, so they stay valid when the ExportedFormSet and its bytes are
    // copied or moved.
    if (op.opcode == EFI_IFR_VARSTORE_OP) formSet.varStores.push_back(op.offset);
    const UINT8 length = formSet.forms[op.offset + 1] & EFI_IFR_LENGTH_MASK;
    // The length test comes before the copy below, so a shorter GUID extension is skipped and not
    // read past its end.
    if (op.opcode != EFI_IFR_GUID_OP || length < sizeof(EFI_IFR_GUID_CLASS)) continue;
    EFI_IFR_GUID_CLASS extension;
    std::memcpy(&extension, &formSet.forms[op.offset], sizeof(extension));
    EFI_GUID guid;  // aligned, for the comparison
    std::memcpy(&guid, &extension.Guid, sizeof(guid));
    const UINT16 classValue = extension.Class;
    if (guid == EFI_IFR_TIANO_GUID && extension.ExtendOpCode == EFI_IFR_EXTEND_OP_CLASS)
      formSet.classValue = classValue;
  }
  EFI_HANDLE owner = nullptr;
  EXPECT_EQ(database->GetPackageListHandle(database, formSet.hiiHandle, &owner), EFI_SUCCESS);
  // A form set without a class extension is registered as class 0, which does not make its stores
  // global.
  formSet.owner = {formSet.hiiHandle, formSet.classValue.value_or(0), formSetGuid, owner, configAccess};
  return formSet;
}

// A failed ASSERT leaves only this helper; the calling test goes on with the stores made so far.
void FormSetDriverTest::CreateStores(const ExportedFormSet& formSet) {
  for (size_t i = 0; i < formSet.varStores.size(); ++i)
    ASSERT_EQ(UiCreateStorage(&formSet.owner, formSet.VarStore(i)), EFI_SUCCESS) << "store " << i;
}

// In list order, which the tests rely on as creation order. The pointers belong to the registry
// and dangle after UiReleaseStorage.
std::vector<UI_STORAGE*> FormSetDriverTest::Stores() {
  std::vector<UI_STORAGE*> stores;
  for (LIST_ENTRY* node = GetFirstNode(&mStorageList); !IsNull(&mStorageList, node);
       node = GetNextNode(&mStorageList, node))
    stores.push_back(ContainerOf(node, &UI_STORAGE::Link));
  return stores;
}

// Copies the records, so the result can still be used after the driver's calls are cleared.
std::vector<FORM_SET_TEST_CALL> FormSetDriverTest::Calls() {
  std::vector<FORM_SET_TEST_CALL> calls;
  for (UINT32 i = 0; i < driver->GetCallCount(); ++i)
    if (const FORM_SET_TEST_CALL* call = driver->GetCall(i)) calls.push_back(*call);
  return calls;
}

std::u16string FormSetDriverTest::HeaderOf(const std::u16string& storeName) {
  CHAR16* header = ConstructConfigHdr(&FORM_SET_TEST_STORE_GUID, storeName.c_str(), driverHandle);
  std::u16string text = header ? header : u"";
  FreePool(header);
  return text;
}

std::vector<UINT8> StoreBytes(FORM_SET_TEST_PROTOCOL* driver, const CHAR16* name) {
  UINTN size = 0;
  const UINT8* bytes = driver->GetStore(name, &size);
  return bytes ? std::vector<UINT8>(bytes, bytes + size) : std::vector<UINT8>{};
}
