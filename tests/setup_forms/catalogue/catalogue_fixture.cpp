#include "catalogue_fixture.h"

#include "hii/mAdvancedForms.h"
#include "hii/mMainForms.h"
#include "hii/mSecurityForms.h"
#include "hii/mSetupFormsStrings.h"
#include "hii/mUefiDriversForms.h"

std::vector<CatalogueFormSet> CatalogueTest::formSets_;
std::vector<CatalogueLanguage> CatalogueTest::languages_;

void CatalogueTest::SetUpTestSuite() {
  if (!formSets_.empty()) return;
  formSets_ = {ReadFormSet(mMainForms, mMainFormsSize), ReadFormSet(mAdvancedForms, mAdvancedFormsSize),
               ReadFormSet(mSecurityForms, mSecurityFormsSize), ReadFormSet(mUefiDriversForms, mUefiDriversFormsSize)};
  languages_ = ReadStringPackages(mSetupFormsStrings, mSetupFormsStringsSize);
}

std::u16string CatalogueTest::English(uint16_t id) const {
  if (!languages_.empty()) {
    auto it = languages_.front().strings.find(id);
    if (it != languages_.front().strings.end()) return it->second;
  }
  std::string missing = "<no string " + std::to_string(id) + ">";
  return std::u16string(missing.begin(), missing.end());
}
