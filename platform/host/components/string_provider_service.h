// SETUP_STRING_PROVIDER_PROTOCOL on the host: the setup UI's fixed texts in a package list
// of the platform's own (15 languages), and the record that names them.
#pragma once
#include "platform/host/platform.h"
#include "velk/setup_string_provider.h"

namespace host {

// The package list the record's handle names.
constexpr EFI_GUID SETUP_TEXTS_PACKAGE_LIST_GUID = {
    0x5e0c7a2b, 0x3f41, 0x4d8e, {0x9a, 0x16, 0x7b, 0x2d, 0xc4, 0x81, 0x0e, 0x53}};

// Publishes the package list (installing the HII services first when `platform` has none)
// and installs the record on a handle of its own. The record lives until the next call.
const SETUP_STRING_PROVIDER_PROTOCOL& InstallSetupStringProvider(Platform& platform);

}  // namespace host
