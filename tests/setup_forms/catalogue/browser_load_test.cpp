// The setup browser's form-set loader takes the four form sets as published: every form
// compiles, titles resolve in English, and the form sets come in as the tabs of their class.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>
#include <vector>

#include "hii/mAdvancedForms.h"
#include "hii/mMainForms.h"
#include "hii/mSecurityForms.h"
#include "hii/mSetupFormsStrings.h"
#include "hii/mSetupFormsStrings_ids.h"
#include "hii/mUefiDriversForms.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "platform/host/collation/unicode_collation.h"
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
  const UINT32 total = sizeof(EFI_HII_PACKAGE_LIST_HEADER) + mSetupFormsStringsSize + formsSize + 4;
  std::vector<UINT8> list(total);
  EFI_HII_PACKAGE_LIST_HEADER header{guid, total};
  std::memcpy(list.data(), &header, sizeof header);
  UINT8* at = list.data() + sizeof header;
  std::memcpy(at, mSetupFormsStrings, mSetupFormsStringsSize);
  std::memcpy(at + mSetupFormsStringsSize, forms, formsSize);
  const UINT32 end = 4 | UINT32{EFI_HII_PACKAGE_END} << 24;
  std::memcpy(list.data() + total - 4, &end, 4);
  return list;
}

class BrowserLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform = std::make_unique<host::Platform>();
    VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
    host::InstallHiiServices(*platform);
    host::InstallUnicodeCollation(*platform);  // conditions that match strings
    UiReleaseStorage();
    VOID* interface = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, &interface), EFI_SUCCESS);
    database = static_cast<EFI_HII_DATABASE_PROTOCOL*>(interface);
  }
  void TearDown() override {
    UiReleaseFormSets();
    UiReleaseStorage();
    platform.reset();
  }
  void PublishAll() {
    Publish(MAIN_FORMSET_GUID, mMainForms, mMainFormsSize);
    Publish(ADVANCED_FORMSET_GUID, mAdvancedForms, mAdvancedFormsSize);
    Publish(SECURITY_FORMSET_GUID, mSecurityForms, mSecurityFormsSize);
    Publish(UEFI_DRIVERS_FORMSET_GUID, mUefiDriversForms, mUefiDriversFormsSize);
  }
  // Loads the catalogue and lays every form out as a text page; the first failure's status.
  static EFI_STATUS LoadAndLayOut() {
    EFI_STATUS status = UiLoadFormSets();
    mTextMode = TRUE;
    for (UINT32 s = 0; !EFI_ERROR(status) && s < mFormSetCount; ++s)
      for (UINT16 f = 0; !EFI_ERROR(status) && f < mFormSets[s]->FormCount; ++f)
        status = UiLayoutForm(mFormSets[s]->Forms[f]);
    mTextMode = FALSE;
    return status;
  }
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
  for (const Case& c : cases) Publish(c.guid, c.forms, c.size);
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  EXPECT_EQ(mFormSetCount, 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.title).size());
    const UI_FORM_SET* set = UiFindFormSet(&c.guid);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::u16string(set->Title), c.title);
    EXPECT_EQ(set->Class, c.classValue);
    ASSERT_EQ(set->FormCount, c.formCount);
    for (UINT16 i = 0; i < set->FormCount; ++i) {
      const UI_FORM* form = set->Forms[i];
      ASSERT_NE(form->Title, nullptr) << "form " << form->FormId;
      EXPECT_FALSE(std::u16string(form->Title).empty()) << "form " << form->FormId;
    }
    EXPECT_GT(set->QuestionCount, 0u);
  }
}

// Every form lays out as a text page; the main page lists its entries and shows the
// machine-data entry only while its display flag (read from its store, no question holds it)
// is set.
TEST_F(BrowserLoadTest, EveryFormLaysOutOnTheTextConsole) {
  PublishAll();
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  mTextMode = TRUE;
  for (UINT32 s = 0; s < mFormSetCount; ++s)
    for (UINT16 f = 0; f < mFormSets[s]->FormCount; ++f)
      EXPECT_EQ(UiLayoutForm(mFormSets[s]->Forms[f]), EFI_SUCCESS) << "form " << mFormSets[s]->Forms[f]->FormId;
  UI_FORM* mainPage = UiFindForm(UiFindFormSet(&MAIN_FORMSET_GUID), 1);
  ASSERT_NE(mainPage, nullptr);
  std::u16string page(mainPage->TextPage, mainPage->TextLineCount * UI_FORM_TEXT_WIDTH);
  mTextMode = FALSE;
  EXPECT_NE(page.find(u"System Information"), std::u16string::npos);
  EXPECT_NE(page.find(u"Save Changes and Exit"), std::u16string::npos);
  EXPECT_EQ(page.find(u"Set Machine Unique Data"), std::u16string::npos);

  UINT64 size = 0;
  UINT8* display = UiFindStorageBuffer(14, UiFindFormSet(&MAIN_FORMSET_GUID)->HiiHandle, &size);  // MudAndSysIdsDisplay
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(size, 2u);
  display[0] = 1;
  mTextMode = TRUE;
  ASSERT_EQ(UiLayoutForm(mainPage), EFI_SUCCESS);
  page.assign(mainPage->TextPage, mainPage->TextLineCount * UI_FORM_TEXT_WIDTH);
  mTextMode = FALSE;
  EXPECT_NE(page.find(u"Set Machine Unique Data"), std::u16string::npos);
}

// The text page of a form of the Main form set, laid out again, one string per line.
std::vector<std::u16string> MainFormLines(UINT16 formId) {
  UI_FORM* form = UiFindForm(UiFindFormSet(&MAIN_FORMSET_GUID), formId);
  if (form == nullptr) return {};
  mTextMode = TRUE;
  const EFI_STATUS status = UiLayoutForm(form);
  mTextMode = FALSE;
  if (EFI_ERROR(status)) return {};
  std::vector<std::u16string> lines;
  for (UINT32 i = 0; i < form->TextLineCount; ++i) {
    std::u16string line(form->TextPage + i * UI_FORM_TEXT_WIDTH, UI_FORM_TEXT_WIDTH);
    line.erase(line.find_last_not_of(u' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The line that starts with Prompt; empty when there is none.
std::u16string LineStarting(const std::vector<std::u16string>& lines, const std::u16string& prompt) {
  for (const std::u16string& line : lines)
    if (line.rfind(prompt, 0) == 0) return line;
  return u"";
}

// Run-time rows of the system-information forms: a memory slot is one row (locator, then
// contents) shown only once a record fills it, a version that another component fills shows only
// once filled, and the second half of a split number stands in the value column.
TEST_F(BrowserLoadTest, SystemInformationShowsOnlyTheRowsThatHoldAValue) {
  PublishAll();
  ASSERT_EQ(UiLoadFormSets(), EFI_SUCCESS);
  EFI_HII_HANDLE main = UiFindFormSet(&MAIN_FORMSET_GUID)->HiiHandle;
  const std::vector<std::u16string> before = MainFormLines(3);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(LineStarting(before, u"Thunderbolt"), u"");

  ASSERT_NE(HiiSetString(main, STR_MAIN_SLOT_2_LOCATOR_VALUE, u"DIMM B", nullptr), 0);
  ASSERT_NE(HiiSetString(main, STR_MAIN_SLOT_2_CONTENTS_VALUE, u"8 GB Velk", nullptr), 0);
  ASSERT_NE(HiiSetString(main, STR_MAIN_THUNDERBOLT_FIRMWARE_VERSION_VALUE, u"TB 42", nullptr), 0);
  const std::vector<std::u16string> after = MainFormLines(3);
  EXPECT_EQ(after.size(), before.size() + 2);
  const std::u16string slot = LineStarting(after, u"DIMM B");
  ASSERT_GE(slot.size(), 44u);
  EXPECT_EQ(slot.substr(44), u"8 GB Velk");
  const std::u16string thunderbolt = LineStarting(after, u"Thunderbolt");
  ASSERT_GE(thunderbolt.size(), 44u);
  EXPECT_EQ(thunderbolt.substr(44), u"TB 42");

  const size_t infoLines = MainFormLines(2).size();
  ASSERT_NE(HiiSetString(main, STR_MAIN_ASSET_TRACKING_NUMBER_CONTINUED, u"second half", nullptr), 0);
  const std::vector<std::u16string> info = MainFormLines(2);
  ASSERT_EQ(info.size(), infoLines + 1);
  bool found = false;
  for (const std::u16string& line : info)
    if (line.find(u"second half") != std::u16string::npos) {
      found = true;
      EXPECT_EQ(line.find(u"second half"), 44u) << "in the value column";
    }
  EXPECT_TRUE(found);
}

// A failed allocation anywhere in loading and laying out the catalogue crashes nothing, and
// what was built is given back. Memory missing for a form set, its forms or a statement fails
// the load; a text the string lookup could not get still comes out as a missing text (the
// lookup cannot tell the two apart), which the run prints as "loaded anyway".
TEST_F(BrowserLoadTest, AFailedAllocationWhileLoadingTheCatalogueLeavesNothingBehind) {
  PublishAll();
  const size_t baseline = platform->OutstandingPoolAllocations();
  const size_t before = platform->AllocationsAsked();
  ASSERT_EQ(LoadAndLayOut(), EFI_SUCCESS);
  const size_t allocations = platform->AllocationsAsked() - before;
  UiReleaseFormSets();
  UiReleaseStorage();
  ASSERT_EQ(platform->OutstandingPoolAllocations(), baseline);
  ASSERT_GT(allocations, 0u);
  // Every allocation of the first form set and of the last layouts, then a spread of the
  // rest (each point loads the whole catalogue again).
  std::vector<size_t> points;
  const size_t stride = allocations > 400 ? allocations / 300 : 1;
  for (size_t n = 0; n < allocations; n += (n < 100 || n + 100 >= allocations) ? 1 : stride) points.push_back(n);
  size_t unnoticed = 0;
  for (size_t n : points) {
    SCOPED_TRACE(n);
    platform->FailAllocationAfter(n);
    const EFI_STATUS status = LoadAndLayOut();
    platform->FailAllocationAfter(std::nullopt);
    if (!EFI_ERROR(status)) ++unnoticed;
    UiReleaseFormSets();
    UiReleaseStorage();
    EXPECT_EQ(platform->OutstandingPoolAllocations(), baseline) << "allocation " << n << " of " << allocations;
    EXPECT_EQ(platform->BadFrees(), 0u);
    if (HasFailure()) break;
  }
  RecordProperty("allocations", static_cast<int>(allocations));
  RecordProperty("points", static_cast<int>(points.size()));
  std::printf("catalogue: %zu allocations, %zu failure points swept, %zu loaded anyway\n", allocations, points.size(),
              unnoticed);
}

}  // namespace
