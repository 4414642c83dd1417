// Defaults of the settings: factory values from the options, custom copies, security reset.
#include <algorithm>
#include <string>

#include "platform/host/setup_services/setup_services.h"
#include "platform/host/variables/variable_store.h"

namespace host {
namespace {

// Also used for a store that ApplyCustomDefaults has to create because only its custom copy
// exists.
constexpr UINT32 kPersistentAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

void WriteSetting(const StoredSetting& setting) {
  Platform::Current().Variables().Set(setting.name.c_str(), &setting.guid, kPersistentAttributes, setting.data.size(),
                                      setting.data.data());
}

}  // namespace

EFI_STATUS SettingsService::Call(SettingsCall call, SETTINGS_REQUEST* request) {
  // Exactly one item is accepted, and its pointer and size must agree: null with size 4 is
  // refused, and so is a pointer with size 0.
  if (request == nullptr || request->Count != 1 || request->Item == nullptr ||
      request->Item->Kind != SETTINGS_REQUEST_ITEM_KIND ||
      (request->Item->Data == nullptr) != (request->Item->DataSize == 0))
    return EFI_INVALID_PARAMETER;
  // Recorded before the call is carried out, so a security restore that is then denied still
  // appears in Calls(). Malformed requests do not.
  calls_.push_back({call, request->Item->Kind, request->Item->DataSize});
  switch (call) {
    case SettingsCall::ApplyFactoryDefaults:
      for (const auto& setting : options_.factoryDefaults) WriteSetting(setting);
      return EFI_SUCCESS;
    case SettingsCall::ApplyCustomDefaults:
      return ApplyCustomDefaults();
    // A notification only: nothing is written, and the entry in calls_ is its whole effect.
    case SettingsCall::CustomDefaultsSaved:
      return EFI_SUCCESS;
    case SettingsCall::RestoreSecurityDefaults:
      return RestoreSecurityDefaults(*request->Item);
  }
  return EFI_INVALID_PARAMETER;
}

// Every "<store>_CUSTOM_BS" copy becomes the store again, keeping the store's attributes.
EFI_STATUS SettingsService::ApplyCustomDefaults() {
  const std::u16string suffix = CUSTOM_DEFAULTS_SUFFIX;
  VariableStore& variables = Platform::Current().Variables();
  for (const auto& record : variables.List()) {
    // The size test also drops a variable named exactly like the suffix, which would leave an
    // empty store name.
    if (record.name.size() <= suffix.size() || !record.name.ends_with(suffix)) continue;
    // "Setup_CUSTOM_BS" has 15 characters and the suffix 10, so the first 5 remain: "Setup".
    std::u16string store = record.name.substr(0, record.name.size() - suffix.size());
    const VariableRecord* existing = variables.Find(store, record.guid);
    // UEFI refuses to rewrite a variable with different attributes, so an existing store's own are
    // reused.
    UINT32 attributes = existing != nullptr ? existing->attributes : kPersistentAttributes;
    variables.Set(store.c_str(), &record.guid, attributes, record.data.size(), record.data.data());
  }
  return EFI_SUCCESS;
}

// The caller has run its administrator check; a password it passes on must still be the
// administrator's.
EFI_STATUS SettingsService::RestoreSecurityDefaults(const SETTINGS_REQUEST_ITEM& item) {
  SetupServices& services = CurrentSetupServices();
  // Without data, or with no committed administrator password, the restore goes ahead unchecked
  // here. Matches also reads the committed set, so a password still waiting for its commit does
  // not count.
  if (item.Data != nullptr && services.passwords && services.passwords->IsSet(u"AdminPW")) {
    if (item.DataSize % sizeof(CHAR16) != 0) return EFI_ACCESS_DENIED;
    std::u16string typed(static_cast<const CHAR16*>(item.Data), item.DataSize / sizeof(CHAR16));
    bool matches = services.passwords->Matches(u"AdminPW", typed);
    // Overwritten before the result is acted on, so the typed text is gone on both paths.
    std::fill(typed.begin(), typed.end(), u'\0');
    if (!matches) return EFI_ACCESS_DENIED;
  }
  // Reached only after the checks, so a denied request changes neither settings nor passwords.
  for (const auto& setting : options_.securityDefaults) WriteSetting(setting);
  if (services.passwords) services.passwords->ClearAll();
  return EFI_SUCCESS;
}

}  // namespace host
