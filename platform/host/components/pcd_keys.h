// How the platform description names a boolean PCD: "454" or "0x1C6" (default token
// space), "{GUID}:TOKEN" or "GUID:TOKEN" (a named token space), or a known name
// ("UiActivePcd").
#pragma once
#include <optional>
#include <string_view>

#include "platform/host/components/components.h"

namespace host {

// nullopt when the key is none of these forms.
std::optional<PcdBooleanSetting> ParsePcdBooleanSetting(std::string_view key, bool value);

}  // namespace host
