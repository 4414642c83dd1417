// The UI's platform pieces for tests that run the UI code in-process: the product's packed
// pictures behind SETUP_IMAGE_PROVIDER_PROTOCOL, its bitmap font, and the mode protocol.
#pragma once
#include <set>

#include "uefi/uefi.h"

// Installs the three protocols on the current platform (gBS). Pictures whose numbers are in
// `MissingImages` (kept by the caller; may be NULL) answer EFI_NOT_FOUND.
void InstallUiTestAssets(const std::set<UINT32>* MissingImages = nullptr);
