// CRYPTO_SERVICES_PROTOCOL on the host, over OpenSSL libcrypto: SHA-256 digests and
// RSA-2048 PKCS#1 v1.5 signature checks (key and signature formats in velk/crypto_services.h).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/platform.h"

namespace host {

struct CryptoServicesOptions {
  bool install = true;  // false: the platform has no crypto service
};

// Installs the protocol on a handle of its own (nothing when options.install is false).
void InstallCryptoServices(Platform& platform, const CryptoServicesOptions& options = {});

// The service's operations for host code and tests.
std::vector<uint8_t> Sha256(const void* data, size_t size);
// True when Signature (256 bytes, most significant first) is a valid RSA-2048 PKCS#1 v1.5
// signature of the SHA-256 digest of data under the modulus (256 bytes, most significant
// first) with exponent 65537.
bool VerifyRsa2048Sha256(const std::vector<std::pair<const void*, size_t>>& data, const uint8_t* modulus,
                         const uint8_t* signature);

}  // namespace host
