#include "platform/host/setup_services/setup_defaults.h"

#include <algorithm>
#include <set>
#include <string>

#include "uefi/ifr.h"
#include "velk/platform_variables.h"

namespace host {
namespace {

// Display flags the setup forms driver rebuilds each boot as volatile variables: created here
// non-volatile, they would refuse the driver's writes.
const std::set<std::u16string> kPerBootStores = {
    u"SetupMiscMemFlags", u"SetupMemFlags", u"SecurityMemFlags", u"PlatformSupport", u"VelkCpuFlags",
    u"MudAndSysIdsDisplay", u"RestoreApplyDisplay", u"PwDisplay", u"SecurePlatformManagementDisplay"};

bool IsPerBoot(const StoredSetting& store) {
  return store.guid == PLATFORM_VARIABLE_GUID && kPerBootStores.count(store.name) != 0;
}

}  // namespace

SetupDefaults DefaultsFromForms(const std::vector<VARSTORE_DEFAULT_IMAGES>& formSets) {
  std::vector<StoredSetting> stores;  // in order of first declaration
  for (const VARSTORE_DEFAULT_IMAGES& set : formSets) {
    for (UINTN i = 0; i < set.Count; ++i) {
      const VARSTORE_DEFAULT_IMAGE& image = set.Images[i];
      if (image.DefaultId != EFI_HII_DEFAULT_CLASS_STANDARD) continue;
      const std::u16string name = image.Name;
      auto it = std::find_if(stores.begin(), stores.end(),
                             [&](const StoredSetting& s) { return s.guid == image.Guid && s.name == name; });
      if (it == stores.end()) {
        stores.push_back({image.Guid, name, std::vector<UINT8>(image.Size, 0), std::vector<UINT8>(image.Size, 0)});
        it = stores.end() - 1;
      }
      // Form sets declare a shared store with one size; bytes past a shorter declaration stay unset.
      for (UINTN b = 0; b < image.Size && b < it->data.size(); ++b) {
        if (!image.Given[b] || it->given[b]) continue;
        it->data[b] = image.Bytes[b];
        it->given[b] = 1;
      }
    }
  }
  SetupDefaults defaults;
  for (StoredSetting& store : stores) {
    if (IsPerBoot(store)) continue;
    const bool anyGiven = std::find(store.given.begin(), store.given.end(), 1) != store.given.end();
    if (anyGiven && store.guid != FACTORY_DATA_GUID) defaults.factoryDefaults.push_back(store);
    defaults.initialVariables.push_back({store.guid, store.name, store.data, {}});
  }
  return defaults;
}

}  // namespace host
