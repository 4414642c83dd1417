// HII in the host platform: installs the HII database, string, configuration routing and
// image protocols on a handle of their own, and offers the simulator a small read-only view
// of the database.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/hii_package.h"

namespace host {

// Installs EFI_HII_DATABASE_PROTOCOL, EFI_HII_STRING_PROTOCOL,
// EFI_HII_CONFIG_ROUTING_PROTOCOL and EFI_HII_IMAGE_PROTOCOL; nothing when `platform` has
// them already. A call for a new Platform replaces the database of the earlier one.
void InstallHiiServices(Platform& platform);

struct HiiPackageListInfo {
  EFI_HII_HANDLE handle;
  EFI_GUID guid;
  EFI_HANDLE driverHandle;
  std::vector<UINT8> packageTypes;     // in list order, END not included
  std::vector<std::string> languages;  // of its string packages
  std::vector<std::vector<UINT8>> formsPackages;  // the bytes of each, header included
};

// Empty when HII is not installed on `platform`.
std::vector<HiiPackageListInfo> ListHiiPackageLists(Platform& platform);
// nullopt when the list, the language or the string is missing.
std::optional<std::u16string> GetHiiString(Platform& platform, EFI_HII_HANDLE handle, EFI_STRING_ID id,
                                           const std::string& language);
// Every string of one language of a list, by id.
std::vector<std::pair<EFI_STRING_ID, std::u16string>> GetHiiStrings(Platform& platform, EFI_HII_HANDLE handle,
                                                                    const std::string& language);

}  // namespace host
