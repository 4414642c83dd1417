// Defaults of the settings: the setup variables of a new machine, the factory defaults,
// custom copies kept across boots, the security reset.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/host/setup_services/setup_services.h"
#include "platform/host/variables/variable_store.h"
#include "velk/platform_variables.h"

namespace host {
namespace {

constexpr UINT32 kPersistentAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kPerBootAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kCustomCopyAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS;  // as the setup forms write them
constexpr UINT32 kKeptCopyAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINTN kRestoreApplyDisplaySize = 4;  // byte 0: custom defaults can be applied

VariableStore& Variables() { return Platform::Current().Variables(); }

// Writes `setting` over the stored variable where it gives bytes, keeping its attributes.
EFI_STATUS WriteOver(const StoredSetting& setting) {
  const VariableRecord* existing = Variables().Find(setting.name, setting.guid);
  std::vector<UINT8> data = existing != nullptr ? existing->data : std::vector<UINT8>(setting.data.size(), 0);
  const UINT32 attributes = existing != nullptr ? existing->attributes : kPersistentAttributes;
  if (data.size() != setting.data.size()) data.resize(setting.data.size(), 0);  // a store of another size
  for (size_t i = 0; i < data.size(); ++i)
    if (setting.given.empty() || setting.given[i]) data[i] = setting.data[i];
  return Variables().Set(setting.name.c_str(), &setting.guid, attributes, data.size(), data.data());
}

// The kept copies: per store its GUID (16 bytes), name length in characters (UINT16), the
// name (UTF-16, no terminator), data size (UINT32) and the data.
void Append(std::vector<UINT8>& out, const VOID* bytes, size_t size) {
  const auto* p = static_cast<const UINT8*>(bytes);
  out.insert(out.end(), p, p + size);
}

std::vector<UINT8> EncodeCopies(const std::vector<StoredSetting>& copies) {
  std::vector<UINT8> out;
  for (const StoredSetting& copy : copies) {
    const UINT16 chars = static_cast<UINT16>(copy.name.size());
    const UINT32 size = static_cast<UINT32>(copy.data.size());
    Append(out, &copy.guid, sizeof copy.guid);
    Append(out, &chars, sizeof chars);
    Append(out, copy.name.data(), chars * sizeof(CHAR16));
    Append(out, &size, sizeof size);
    Append(out, copy.data.data(), size);
  }
  return out;
}

// nullopt when the bytes are not a whole list of copies.
std::optional<std::vector<StoredSetting>> DecodeCopies(const std::vector<UINT8>& in) {
  std::vector<StoredSetting> copies;
  size_t at = 0;
  auto take = [&](VOID* to, size_t size) {
    if (in.size() - at < size) return false;
    std::memcpy(to, in.data() + at, size);
    at += size;
    return true;
  };
  while (at < in.size()) {
    StoredSetting copy{};
    UINT16 chars = 0;
    UINT32 size = 0;
    if (!take(&copy.guid, sizeof copy.guid) || !take(&chars, sizeof chars) || chars == 0) return std::nullopt;
    copy.name.resize(chars);
    if (!take(copy.name.data(), chars * sizeof(CHAR16)) || !take(&size, sizeof size)) return std::nullopt;
    copy.data.resize(size);
    if (!take(copy.data.data(), size)) return std::nullopt;
    copies.push_back(std::move(copy));
  }
  return copies;
}

void OfferCustomDefaults() {
  const VariableRecord* display = Variables().Find(u"RestoreApplyDisplay", PLATFORM_VARIABLE_GUID);
  std::vector<UINT8> data = display != nullptr ? display->data : std::vector<UINT8>(kRestoreApplyDisplaySize, 0);
  if (data.empty()) data.resize(kRestoreApplyDisplaySize, 0);
  data[0] = 1;
  Variables().Set(u"RestoreApplyDisplay", &PLATFORM_VARIABLE_GUID,
                  display != nullptr ? display->attributes : kPerBootAttributes, data.size(), data.data());
}

}  // namespace

EFI_STATUS SettingsService::Call(SettingsCall call, SETTINGS_REQUEST* request) {
  if (request == nullptr || request->Count != 1 || request->Item == nullptr ||
      request->Item->Kind != SETTINGS_REQUEST_ITEM_KIND ||
      (request->Item->Data == nullptr) != (request->Item->DataSize == 0))
    return EFI_INVALID_PARAMETER;
  calls_.push_back({call, request->Item->Kind, request->Item->DataSize});
  switch (call) {
    case SettingsCall::ApplyFactoryDefaults:
      return ApplyFactoryDefaults();
    case SettingsCall::ApplyCustomDefaults:
      return ApplyCustomDefaults();
    case SettingsCall::CustomDefaultsSaved:
      return KeepCustomDefaults();
    case SettingsCall::RestoreSecurityDefaults:
      return RestoreSecurityDefaults(*request->Item);
  }
  return EFI_INVALID_PARAMETER;
}

void SettingsService::StartBoot() {
  VariableStore& variables = Variables();
  for (const StoredSetting& setting : options_.initialVariables)
    if (variables.Find(setting.name, setting.guid) == nullptr)
      variables.Set(setting.name.c_str(), &setting.guid, kPersistentAttributes, setting.data.size(), setting.data.data());
  const VariableRecord* kept = variables.Find(CUSTOM_DEFAULTS_STORE_VARIABLE, CUSTOM_DEFAULTS_STORE_GUID);
  if (kept == nullptr) return;
  const std::optional<std::vector<StoredSetting>> copies = DecodeCopies(kept->data);
  if (!copies || copies->empty()) return;  // damaged: nothing is offered
  for (const StoredSetting& copy : *copies) {
    const std::u16string name = copy.name + CUSTOM_DEFAULTS_SUFFIX;
    variables.Set(name.c_str(), &copy.guid, kCustomCopyAttributes, copy.data.size(), copy.data.data());
  }
  OfferCustomDefaults();
}

EFI_STATUS SettingsService::ApplyFactoryDefaults() {
  EFI_STATUS result = EFI_SUCCESS;
  for (const auto& setting : options_.factoryDefaults)
    if (EFI_STATUS s = WriteOver(setting); EFI_ERROR(s)) result = s;
  return result;
}

// Every "<store>_CUSTOM_BS" copy becomes the store again, keeping the store's attributes.
// Factory data is left alone: it changes only through its own checked commit.
EFI_STATUS SettingsService::ApplyCustomDefaults() {
  const std::u16string suffix = CUSTOM_DEFAULTS_SUFFIX;
  EFI_STATUS result = EFI_SUCCESS;
  for (const auto& record : Variables().List()) {
    if (record.name.size() <= suffix.size() || !record.name.ends_with(suffix) || record.guid == FACTORY_DATA_GUID)
      continue;
    StoredSetting setting{record.guid, record.name.substr(0, record.name.size() - suffix.size()), record.data, {}};
    if (EFI_STATUS s = WriteOver(setting); EFI_ERROR(s)) result = s;
  }
  return result;
}

// The setup forms wrote the "<store>_CUSTOM_BS" copies, which last this boot only: they are
// kept in the state directory so that later boots can still apply them.
EFI_STATUS SettingsService::KeepCustomDefaults() {
  const std::u16string suffix = CUSTOM_DEFAULTS_SUFFIX;
  std::vector<StoredSetting> copies;
  for (const auto& record : Variables().List())
    if (record.name.size() > suffix.size() && record.name.ends_with(suffix))
      copies.push_back({record.guid, record.name.substr(0, record.name.size() - suffix.size()), record.data, {}});
  if (copies.empty()) return EFI_NOT_FOUND;
  const std::vector<UINT8> kept = EncodeCopies(copies);
  if (EFI_STATUS s = Variables().Set(CUSTOM_DEFAULTS_STORE_VARIABLE, &CUSTOM_DEFAULTS_STORE_GUID, kKeptCopyAttributes,
                                     kept.size(), kept.data());
      EFI_ERROR(s))
    return s;
  OfferCustomDefaults();
  return EFI_SUCCESS;
}

// The caller has run its administrator check; a password it passes on must still be the
// administrator's.
EFI_STATUS SettingsService::RestoreSecurityDefaults(const SETTINGS_REQUEST_ITEM& item) {
  SetupServices& services = CurrentSetupServices();
  if (item.Data != nullptr && services.passwords && services.passwords->IsSet(u"AdminPW")) {
    if (item.DataSize % sizeof(CHAR16) != 0) return EFI_ACCESS_DENIED;
    std::u16string typed(static_cast<const CHAR16*>(item.Data), item.DataSize / sizeof(CHAR16));
    bool matches = services.passwords->Matches(u"AdminPW", typed);
    std::fill(typed.begin(), typed.end(), u'\0');
    if (!matches) return EFI_ACCESS_DENIED;
  }
  for (const auto& setting : options_.securityDefaults) WriteOver(setting);
  if (services.passwords) services.passwords->ClearAll();
  return EFI_SUCCESS;
}

}  // namespace host
