// The setup browser's form-set loader takes the four form sets as published: every form
// compiles, titles resolve in English, and the form sets come in as the tabs of their class.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "hii/mAdvancedForms.h"
#include "hii/mMainForms.h"
#include "hii/mSecurityForms.h"
#include "hii/mSetupFormsStrings.h"
#include "hii/mUefiDriversForms.h"
#include "lib/globals.h"
#include "platform/host/hii/hii_services.h"
#include "platform/host/platform.h"
#include "setup_ui/core/storage.h"
#include "setup_ui/draw/draw_mode.h"
#include "setup_ui/widgets/form_layout.h"
#include "setup_ui/widgets/form_set.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_database.h"

namespace {

// A package list of the shared strings and one forms package, as the driver publishes it.
std::vector<UINT8> PackageList(const EFI_GUID& guid, const UINT8* forms, UINT32 formsSize) {
  // The last 4 bytes are for the end package, which is a bare package header.
  const UINT32 total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + mSetupFormsStringsSize + formsSize + 4;
  std::vector<UINT8> list(total);
  EFI_HII_PACKAGE_LIST_HEADER header{guid, total};
  std::memcpy(list.data(), &header, sizeof header);
  UINT8* at = list.data() + sizeof header;
  // The string packages are already complete with their own headers, so they are copied whole and
  // the forms package follows directly.
  std::memcpy(at, mSetupFormsStrings, mSetupFormsStringsSize);
  std::memcpy(at + mSetupFormsStringsSize, forms, formsSize);
  // A package header keeps its length in the low 24 bits and its type in the top 8, so this one
  // has length 4 and no body.
  const UINT32 end = 4 | UINT32{EFI_HII_PACKAGE_END} << 24;
  std::memcpy(list.data() + total - 4, &end, 4);
  return list;
}

// Gives each test a fresh platform with an empty start for the browser. The browser keeps its form
// sets and storage in globals, so they have to be released around every test.
class BrowserLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = std::make_unique<host::Platform>();
    // The order matters: the library is bound to this platform's system table before gBS is used,
    // and the HII services are installed before their protocol is located.
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
    host::InstallHiiServices(*platform);
    UiReleaseStorage();
    VOID* interface = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &interface), EFI_SUCCESS);
    database = static_cast<EFI_HII_DATABASE_PROTOCOL*>(interface);
  }
  void TearDown() override {
    // The browser's globals are released while the platform they were loaded from still exists.
    UiReleaseFormSets();
    UiReleaseStorage();
    platform.reset();
  }
  // The list is freed on return, so the database has to hold its own copy. A failed assertion
  // leaves only this helper, and the calling test carries on.
  void Publish(const EFI_GUID& guid, const UINT8* forms, UINT32 size) {
    std::vector<UINT8> list = PackageList(guid, forms, size);
    EFI_HII_HANDLE handle = nullptr;
    ASSERT_EQ(database->NewPackageList(database, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER*>(list.data()),
                                       nullptr, &handle),
              EFI_SUCCESS);
  }

  std::unique_ptr<host::Platform> platform;
  EFI_HII_DATABASE_PROTOCOL* database = nullptr;
};

TEST_F(BrowserLoadTest, LoadsEveryFormSetWithAllItsForms) {
  struct Case {
    EFI_GUID guid;
    const UINT8* forms;
    UINT32 size;
    const char16_t* title;
    UINT16 classValue;
    UINT16 formCount;
  } cases[] = {
      {MAIN_FORMSET_GUID, mMainForms, mMainFormsSize, u"Main", 0xC1, 16},
      {ADVANCED_FORMSET_GUID, mAdvancedForms, mAdvancedFormsSize, u"Advanced", 0xC8, 17},
      {SECURITY_FORMSET_GUID, mSecurityForms, mSecurityFormsSize, u"Security", 0xC2, 14},
      {UEFI_DRIVERS_FORMSET_GUID, mUefiDriversForms, mUefiDriversFormsSize, u"UEFI Drivers", 0xC9, 1},
  };
  // Everything is published first because a single UiLoadFormSets call is expected to pick up all
  // four.
  for (const Case& c : cases) Publish(c.guid, c.forms, c.size);
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  EXPECT_EQ(mFormSetCount, 4u);
  for (const Case& c : cases) {
    // The trace shows the title's length, not its text: 4 for Main, 8 for both Advanced and
    // Security, 12 for UEFI Drivers.
    SCOPED_TRACE(std::u16string(c.title).size());
    const UI_FORM_SET* set = UiFindFormSet(&c.guid);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::u16string(set->Title), c.title);
    EXPECT_EQ(set->Class, c.classValue);
    // This one is fatal because the loop below walks the forms by the set's own count.
    ASSERT_EQ(set->FormCount, c.formCount);
    for (UINT16 i = 0; i < set->FormCount; ++i) {
      const UI_FORM* form = set->Forms[i];
      // A null title has to stop the test here, since the next line builds a string from it.
      ASSERT_NE(form->Title, nullptr) << "form " << form->FormId;
      EXPECT_FALSE(std::u16string(form->Title).empty()) << "form " << form->FormId;
    }
    EXPECT_GT(set->QuestionCount, 0u);
  }
}

// Every form lays out as a text page; the main page lists its entries and hides the
// machine-data entry while its display flag is clear.
TEST_F(BrowserLoadTest, EveryFormLaysOutOnTheTextConsole) {
  Publish(MAIN_FORMSET_GUID, mMainForms, mMainFormsSize);
  Publish(ADVANCED_FORMSET_GUID, mAdvancedForms, mAdvancedFormsSize);
  Publish(SECURITY_FORMSET_GUID, mSecurityForms, mSecurityFormsSize);
  Publish(UEFI_DRIVERS_FORMSET_GUID, mUefiDriversForms, mUefiDriversFormsSize);
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  // The mode is a global that the layout depends on, so it is set before the first layout and put
  // back once the page has been copied.
  mTextMode = TRUE;
  for (UINT32 s = 0; s < mFormSetCount; ++s)
    for (UINT16 f = 0; f < mFormSets[s]->FormCount; ++f)
      EXPECT_EQ(UiLayoutForm(mFormSets[s]->Forms[f]), EFI_SUCCESS) << "form " << mFormSets[s]->Forms[f]->FormId;
  UI_FORM* mainPage = UiFindForm(UiFindFormSet(&MAIN_FORMSET_GUID), 1);
  ASSERT_NE(mainPage, nullptr);
  // The page is a grid of fixed-width rows with no line breaks, so rows times width is its whole
  // length and one search covers every row.
  std::u16string page(mainPage->TextPage, mainPage->TextLineCount * UI_FORM_TEXT_WIDTH);
  mTextMode = FALSE;
  EXPECT_NE(page.find(u"System Information"), std::u16string::npos);
  EXPECT_NE(page.find(u"Save Changes and Exit"), std::u16string::npos);
  EXPECT_EQ(page.find(u"Set Machine Unique Data"), std::u16string::npos);
}

}  // namespace
