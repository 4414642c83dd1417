#include "tools/sign/recovery_signing.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace recovery_signing {
namespace {

// 2048 bits / 8, the size of both the modulus and the signature.
constexpr size_t kKeyBytes = 256;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Throws with the oldest error in OpenSSL's queue added to the message, or with the message alone
// when the queue is empty.
[[noreturn]] void Fail(const std::string& what) {
  char detail[256] = "";
  if (unsigned long code = ERR_get_error()) ERR_error_string_n(code, detail, sizeof(detail));
  throw std::runtime_error(what + (detail[0] ? std::string(": ") + detail : std::string()));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const void* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// With wantPrivate only a private key is accepted. Without it either kind will do, the private one
// being tried first, so a public block can be made from the signing key itself.
Key LoadKey(const std::filesystem::path& pem, bool wantPrivate) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(pem.c_str(), "rb"));
  if (!file) throw std::runtime_error("cannot open key " + pem.string());
  EVP_PKEY* key = wantPrivate ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr;
  if (!wantPrivate) {
    key = PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr);
    if (key == nullptr) {
      // The first attempt has consumed the file, so the second must start at the beginning.
      // Clearing the queue keeps its error from being reported in place of the second one's.
      std::rewind(file.get());
      ERR_clear_error();
      key = PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr);
    }
  }
  if (key == nullptr) Fail("cannot read the key in " + pem.string());
  // The key is still a raw pointer here, so it is freed by hand before the throw.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) != 2048) {
    EVP_PKEY_free(key);
    throw std::runtime_error(pem.string() + " is not an RSA-2048 key");
  }
  return Key(key);
}

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    // High half first, so 0xA7 becomes "a7" and a 32-byte digest becomes 64 characters.
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

std::string Sha256Hex(const std::vector<uint8_t>& data) {
  uint8_t digest[32];
  unsigned length = 0;
  if (!EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr)) Fail("SHA-256 failed");
  return Hex(digest, length);
}

// Paths the firmware accepts: printable ASCII without blanks or ":", components of at most
// 99 characters that do not end in ".".
bool Listable(const std::string& path) {
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    // Without a further "/" find returns npos, which min turns into the end of the path. "a/b.bin"
    // gives "a" and then, from 2 to 7, "b.bin".
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string component = path.substr(start, end - start);
    // An empty component means a leading, trailing or doubled "/". For "a/" start reaches
    // path.size(), where substr still works and returns an empty string.
    if (component.empty() || component.size() > 99 || component.back() == '.') return false;
    // Blanks must be refused because they separate the fields of a manifest line. Taken as
    // unsigned, the bytes of non-ASCII characters are 0x80 or more and fail the second test.
    if (std::any_of(component.begin(), component.end(),
                    [](unsigned char c) { return c <= ' ' || c >= 0x7F || c == ':'; })) {
      return false;
    }
    if (end == path.size()) return true;
    start = end + 1;
  }
}

}  // namespace

std::string BuildManifest(const std::filesystem::path& dir, std::optional<unsigned> agentVersion) {
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error(dir.string() + " is not a directory");
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Directories get no line, so an empty one leaves no trace. The check follows links, so a link
    // to a file is listed with the contents of its target.
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().lexically_relative(dir).generic_string();
    // Skipped so that signing a directory again does not list the previous results. The whole
    // relative path is compared, so a file of that name in a subdirectory is listed.
    if (path == kManifestName || path == kSignatureName) continue;
    if (!Listable(path)) {
      throw std::runtime_error("cannot list \"" + path +
                               "\": names must be printable ASCII without blanks or \":\", at most 99 characters "
                               "each, not ending in \".\"");
    }
    paths.push_back(path);
  }
  // Directory iteration has no fixed order; sorting makes the same files give the same manifest.
  // The order is by byte over the whole path, so "a.txt" comes before "a/b" ("." is 0x2E, "/" is
  // 0x2F).
  std::sort(paths.begin(), paths.end());
  std::string manifest = "recovery manifest";
  // Tests whether a version is present, not its value, so version 0 is written as well.
  if (agentVersion) manifest += " agent_version=" + std::to_string(*agentVersion);
  manifest += "\n";
  for (const std::string& path : paths) {
    // Hash and size come from one read, so they describe the same bytes.
    const std::vector<uint8_t> bytes = ReadBytes(dir / path);
    manifest += Sha256Hex(bytes) + " " + path + " " + std::to_string(bytes.size()) + "\n";
  }
  return manifest;
}

std::vector<uint8_t> Sign(const std::vector<uint8_t>& data, const std::filesystem::path& privateKeyPem) {
  Key key = LoadKey(privateKeyPem, true);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  // No padding is set, so OpenSSL's default for RSA keys applies, which is PKCS#1 v1.5.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) <= 0 ||
      EVP_DigestSignUpdate(context.get(), data.data(), data.size()) <= 0) {
    Fail("cannot sign");
  }
  size_t length = 0;
  // With a null buffer this call only reports the size needed; the second one signs.
  if (EVP_DigestSignFinal(context.get(), nullptr, &length) <= 0 || length != kKeyBytes) Fail("cannot sign");
  std::vector<uint8_t> signature(length);
  if (EVP_DigestSignFinal(context.get(), signature.data(), &length) <= 0) Fail("cannot sign");
  return signature;
}

std::vector<uint8_t> PublicKeyBlock(const std::filesystem::path& keyPem) {
  Key key = LoadKey(keyPem, false);
  BIGNUM* n = nullptr;
  // With a null pointer passed in, OpenSSL allocates the number and the caller owns it. Each is
  // wrapped at once, so a failure on the exponent still frees the modulus.
  if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_N, &n)) Fail("cannot read the modulus");
  std::unique_ptr<BIGNUM, BnFree> modulus(n);
  BIGNUM* e = nullptr;
  if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e)) Fail("cannot read the exponent");
  std::unique_ptr<BIGNUM, BnFree> exponent(e);
  // The block holds the modulus alone, so whoever uses it has to know the exponent beforehand.
  if (!BN_is_word(exponent.get(), 65537)) throw std::runtime_error("the key's public exponent must be 65537");
  std::vector<uint8_t> block(kKeyBytes);
  // Writes most significant byte first and pads with leading zeros to the full 256 bytes; on
  // failure it returns -1.
  if (BN_bn2binpad(modulus.get(), block.data(), static_cast<int>(block.size())) != static_cast<int>(kKeyBytes))
    Fail("cannot write the modulus");
  return block;
}

void GenerateKey(const std::filesystem::path& privateKeyPem, bool overwrite) {
  Key key(EVP_RSA_gen(2048));
  if (!key) Fail("cannot generate an RSA-2048 key");
  std::filesystem::create_directories(privateKeyPem.parent_path().empty() ? "." : privateKeyPem.parent_path());
  // Created owner-only from the start, so the key is never readable by others, not even briefly.
  const int fd = ::open(privateKeyPem.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0600);
  if (fd < 0 && errno == EEXIST)
    throw std::runtime_error(privateKeyPem.string() + " exists; give --force to replace the key");
  if (fd < 0) throw std::runtime_error("cannot write " + privateKeyPem.string());
  std::unique_ptr<FILE, FileCloser> file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    throw std::runtime_error("cannot write " + privateKeyPem.string());
  }
  std::filesystem::permissions(privateKeyPem, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  if (!PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) Fail("cannot write the key");
}

void SignDirectory(const std::filesystem::path& dir, const std::filesystem::path& privateKeyPem,
                   std::optional<unsigned> agentVersion) {
  // Manifest and signature are both complete before anything is written, so an unlistable name or
  // a bad key leaves existing files as they were.
  const std::string manifest = BuildManifest(dir, agentVersion);
  const std::vector<uint8_t> bytes(manifest.begin(), manifest.end());
  const std::vector<uint8_t> signature = Sign(bytes, privateKeyPem);
  // These must be the very bytes that were signed; WriteBytes opens in binary mode, so line ends
  // are not converted.
  WriteBytes(dir / kManifestName, bytes.data(), bytes.size());
  WriteBytes(dir / kSignatureName, signature.data(), signature.size());
}

}  // namespace recovery_signing
