/*
 * Publishes a protocol that changes a setup string by key in the languages its package list
 * reports. The protocol function forwards to the one global StringUpdateService, which resolves
 * the key to a package list and string id and then sets the text once per language.
 * InstallStringUpdate creates that service, and CurrentStringUpdate hands it out for inspection,
 * for example of the texts kept for Text.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/host/platform_services/platform_services.h"
#include "uefi/protocol/hii_string.h"
#include "velk/setup_forms.h"
#include "velk/setup_forms_platform.h"

namespace host {
namespace {

std::unique_ptr<StringUpdateService> gService;

EFI_STATUS EFIAPI SetStringByKey(UINTN key, CHAR16* text) {
  if (!gService) return EFI_NOT_READY;
  return gService->SetStringByKey(key, text);
}

SETUP_STRING_UPDATE_PROTOCOL gProtocol = {SetStringByKey};

// Looks the protocol up afresh on each call and returns nullptr when it is not installed.
template <typename T> T* Locate(const EFI_GUID& guid) {
  VOID* interface = nullptr;
  if (EFI_ERROR(Platform::Current().BootServices()->LocateProtocol(&guid, nullptr, &interface))) return nullptr;
  return static_cast<T*>(interface);
}

// The ';'-separated languages of a package list.
std::vector<std::string> Languages(EFI_HII_STRING_PROTOCOL* strings, EFI_HII_HANDLE handle) {
  UINTN size = 0;
  // The first call, without a buffer, just asks for the size, so EFI_BUFFER_TOO_SMALL is the
  // expected answer; other results give an empty list.
  if (strings->GetLanguages(strings, handle, nullptr, &size) != EFI_BUFFER_TOO_SMALL) return {};
  std::string buffer(size, '\0');
  if (EFI_ERROR(strings->GetLanguages(strings, handle, buffer.data(), &size))) return {};
  // The reported size can include the terminator, so the string is cut at the first NUL before it
  // is split.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  std::vector<std::string> languages;
  size_t start = 0;
  while (start <= buffer.size()) {
    // Without a further ';' the piece runs to the end of the buffer. "en-US;fr-FR" yields two
    // entries, and empty pieces are dropped.
    const size_t end = std::min(buffer.find(';', start), buffer.size());
    if (end > start) languages.push_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  return languages;
}

}  // namespace

EFI_STATUS StringUpdateService::SetStringByKey(UINTN key, const CHAR16* text) {
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  // Tested before the lookups, so a key set up to fail does so even when the other protocols are
  // absent.
  if (options_.failingKeys.contains(key)) return EFI_DEVICE_ERROR;
  auto* keys = Locate<SETUP_STRING_KEY_PROTOCOL>(SETUP_STRING_KEY_PROTOCOL_GUID);
  auto* strings = Locate<EFI_HII_STRING_PROTOCOL>(EFI_HII_STRING_PROTOCOL_GUID);
  if (keys == nullptr || strings == nullptr) return EFI_NOT_READY;
  EFI_HII_HANDLE handle = nullptr;
  UINT16 id = 0;
  EFI_STATUS status = keys->LookupStringKey(static_cast<UINT32>(key), &handle, &id);
  if (EFI_ERROR(status)) return status;
  for (const std::string& language : Languages(strings, handle)) {
    status = strings->SetString(strings, handle, id, language.c_str(), text, nullptr);
    // Stops at the first failure: languages already set keep the new text, while texts_ keeps its
    // previous entry.
    if (EFI_ERROR(status)) return status;
  }
  // Reached with an empty language list too, so a recorded text does not prove that a string was
  // set.
  texts_[key] = std::u16string(text);
  return EFI_SUCCESS;
}

std::optional<std::u16string> StringUpdateService::Text(UINTN key) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return std::nullopt;
  return it->second;
}

StringUpdateService& InstallStringUpdate(Platform& platform, const StringUpdateOptions& options) {
  // Created before the protocol is installed, because callers of the protocol are forwarded to it.
  // A reference from an earlier install becomes invalid here.
  gService = std::make_unique<StringUpdateService>(options);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &SETUP_STRING_UPDATE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the string update service (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return *gService;
}

StringUpdateService& CurrentStringUpdate() {
  if (!gService) {
    std::fprintf(stderr, "velk: no string update service installed (host::InstallStringUpdate)\n");
    std::abort();
  }
  return *gService;
}

}  // namespace host
