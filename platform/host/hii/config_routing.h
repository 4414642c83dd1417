// Configuration routing: hands each <ConfigRequest> or <ConfigResp> of a multi-string to
// the EFI_HII_CONFIG_ACCESS_PROTOCOL on the handle whose device path is the string's PATH.
// Progress is an index into the caller's string, as in config_string.h.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/hii/hii_database.h"
#include "uefi/protocol/hii_config_access.h"
#include "uefi/uefi.h"

namespace host::hii {

class ConfigRouter {
 public:
  ConfigRouter(EFI_BOOT_SERVICES* bootServices, const HiiDatabase& database)
      : bootServices_(bootServices), database_(database) {}

  EFI_STATUS Extract(std::u16string_view request, size_t& progress, std::u16string& results);
  // Every buffer store that the forms of a driver with a configuration access protocol declare.
  EFI_STATUS Export(std::u16string& results);
  EFI_STATUS Route(std::u16string_view configuration, size_t& progress);

 private:
  enum class Direction { kExtract, kRoute };
  struct Target {
    EFI_HANDLE handle;
    EFI_HII_CONFIG_ACCESS_PROTOCOL* access;
  };
  EFI_STATUS Dispatch(Direction direction, std::u16string_view text, size_t& progress, std::u16string* results);
  std::optional<Target> TargetForPath(const Bytes& path);
  Bytes DevicePathOf(EFI_HANDLE handle);
  std::u16string TakePoolString(EFI_STRING string);

  EFI_BOOT_SERVICES* bootServices_;
  const HiiDatabase& database_;
};

}  // namespace host::hii
