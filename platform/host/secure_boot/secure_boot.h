// Secure Boot as the platform enforces it: the "SecureBoot" variable says it is on, and the
// image verification refuses every image from a disk or a buffer whose SHA-256 digest is
// in the forbidden list (LoadImage then fails with EFI_ACCESS_DENIED and loads nothing).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/platform.h"

namespace host {

using ImageDigest = std::array<uint8_t, 32>;

struct SecureBootOptions {
  bool enabled = false;
  std::vector<ImageDigest> forbidden;  // SHA-256 of whole image files
};

ImageDigest Sha256Of(const void* bytes, size_t size);

// Sets "SecureBoot" (EFI global variable, BS|RT, 1 byte: 1 on, 0 off) and, when on,
// installs the image verification.
void InstallSecureBoot(Platform& platform, const SecureBootOptions& options);

}  // namespace host
