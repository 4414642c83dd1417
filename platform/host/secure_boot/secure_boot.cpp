#include "platform/host/secure_boot/secure_boot.h"

#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>

#include "platform/host/variables/variable_store.h"

namespace host {

ImageDigest Sha256Of(const void* bytes, size_t size) {
  ImageDigest digest{};
  SHA256(static_cast<const unsigned char*>(bytes), size, digest.data());
  return digest;
}

void InstallSecureBoot(Platform& platform, const SecureBootOptions& options) {
  const UINT8 state = options.enabled ? 1 : 0;
  constexpr UINT32 kBsRt = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  if (EFI_ERROR(platform.Variables().Set(u"SecureBoot", &EFI_GLOBAL_VARIABLE, kBsRt, 1, &state)))
    throw std::runtime_error("secure boot: cannot set the SecureBoot variable");
  if (!options.enabled) return;
  platform.SetImageVerifier([forbidden = options.forbidden](const std::string&, const void* bytes, size_t size) {
    const ImageDigest digest = Sha256Of(bytes, size);
    return std::find(forbidden.begin(), forbidden.end(), digest) != forbidden.end() ? EFI_ACCESS_DENIED
                                                                                     : EFI_SUCCESS;
  });
}

}  // namespace host
