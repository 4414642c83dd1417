// Making recovery content: the manifest of a directory, its signature with a PEM private
// key, the 256-byte public-key block the firmware's configuration holds, and key
// generation. Formats are those of CRYPTO_SERVICES_PROTOCOL (velk/crypto_services.h):
// RSA-2048 with exponent 65537, PKCS#1 v1.5 over SHA-256, modulus and signature most
// significant byte first. Failures throw std::runtime_error with a message for the user.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace recovery_signing {

constexpr const char* kManifestName = "recovery.mft";
constexpr const char* kSignatureName = "recovery.sig";

// Line 1 is a header (carrying "agent_version=N" when a version is given); then one line
// "<sha-256 hex> <path> <size>" per file below dir, paths relative with "/", sorted.
// recovery.mft and recovery.sig themselves are not listed. Paths the firmware would refuse
// (blanks, ":", characters beyond ASCII, names ending in "." or longer than 99) are refused.
std::string BuildManifest(const std::filesystem::path& dir, std::optional<unsigned> agentVersion);
std::vector<uint8_t> Sign(const std::vector<uint8_t>& data, const std::filesystem::path& privateKeyPem);
std::vector<uint8_t> PublicKeyBlock(const std::filesystem::path& keyPem);
// Writes a new RSA-2048 private key (PEM, readable by the owner only). An existing file is
// refused unless `overwrite`: a key lost by accident cannot be made again.
void GenerateKey(const std::filesystem::path& privateKeyPem, bool overwrite = false);
// Writes dir/recovery.mft and dir/recovery.sig.
void SignDirectory(const std::filesystem::path& dir, const std::filesystem::path& privateKeyPem,
                   std::optional<unsigned> agentVersion);

}  // namespace recovery_signing
