// Registry-format GUIDs read from a command line; platform/host/core/guid_text.h writes them.
#pragma once
#include <optional>
#include <string_view>

#include "uefi/base.h"

namespace host {

// Accepts the registry format, with or without braces, any letter case; nullopt otherwise.
std::optional<EFI_GUID> ParseGuid(std::string_view text);

}  // namespace host
