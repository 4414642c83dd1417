// Passwords as salted PBKDF2 hashes, the policy of "VELK_SecurityOptions", and changes that
// wait for a commit.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>

#include "platform/host/setup_services/setup_services.h"
#include "platform/host/variables/variable_store.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"

namespace host {
namespace {

// Load cuts the stored bytes by these two sizes and nothing in the variable records them, so with
// a changed value an existing set would be misread. The digest size is one full SHA-256 output.
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
constexpr size_t kRecordNameChars = 32;  // the record starts with the name, zero-padded

// "VELK_SecurityOptions" bytes.
constexpr size_t kMinimumLength = 0, kSymbol = 2, kNumber = 3, kUpper = 4, kLower = 5, kSpaces = 6;

// Null becomes the empty string, so an old password left out in Change goes through the same hash
// comparison as a typed one.
std::u16string Text(const CHAR16* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

// OPENSSL_cleanse is used because a plain memset on a string about to die may be optimized away.
// It has to run before clear(), which sets size() to 0 and would leave nothing to overwrite.
void Wipe(std::u16string& text) {
  OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

}  // namespace

bool PasswordMeetsPolicy(const std::u16string& password) {
  if (password.empty() || password.size() > PASSWORD_MAX_LENGTH) return false;
  // Zero-filled, so bytes past the end of a shorter stored value read as 0: no class is required
  // there, but spaces are refused.
  UINT8 options[16] = {};
  UINTN size = sizeof(options);
  if (EFI_ERROR(Platform::Current().Variables().Get(u"VELK_SecurityOptions", &PLATFORM_VARIABLE_GUID, nullptr, &size,
                                                     options)))
    return true;  // no policy stored: any non-empty password of allowed length
  auto has = [&](auto test) { return std::any_of(password.begin(), password.end(), test); };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  auto isUpper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
  auto isLower = [](char16_t c) { return c >= u'a' && c <= u'z'; };
  // Printable ASCII that is neither space, digit nor letter. A character outside ASCII, such as
  // U+00E9, belongs to no class: it is accepted in a password but meets none of the class
  // requirements.
  auto isSymbol = [&](char16_t c) { return c > u' ' && c < 0x7F && !isDigit(c) && !isUpper(c) && !isLower(c); };
  // A 16-bit little-endian number: bytes 08 00 give a minimum of 8. The length compared with it
  // counts UTF-16 units, not bytes.
  size_t minimum = static_cast<size_t>(options[kMinimumLength] | options[kMinimumLength + 1] << 8);
  if (password.size() < minimum) return false;
  if (options[kSymbol] && !has(isSymbol)) return false;
  if (options[kNumber] && !has(isDigit)) return false;
  if (options[kUpper] && !has(isUpper)) return false;
  if (options[kLower] && !has(isLower)) return false;
  // This flag works the other way round from the four above: nonzero permits something, zero
  // forbids it.
  if (!options[kSpaces] && has([](char16_t c) { return c == u' '; })) return false;
  return true;
}

PasswordService::PasswordService(const PasswordServiceOptions& options)
    : writableStatus_(options.writableStatus), iterations_(options.hashIterations), persistent_(options.persistent) {
  if (!persistent_ || !Load()) {
    for (const auto& [name, password] : options.passwords) committed_[name] = MakeHash(password);
    if (persistent_) Save();
  }
  PublishDisplay();
}

// "PwDisplay" tells the Security form which passwords exist (byte 0 the administrator's,
// byte 1 the power-on one), so that it offers "Create" or "Change"; rebuilt every boot and
// after every change that takes effect.
void PasswordService::PublishDisplay() const {
  const UINT8 display[2] = {static_cast<UINT8>(committed_.count(u"AdminPW") ? 1 : 0),
                            static_cast<UINT8>(committed_.count(u"PowerOnPW") ? 1 : 0)};
  Platform::Current().Variables().Set(u"PwDisplay", &PLATFORM_VARIABLE_GUID,
                                      EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, sizeof(display),
                                      display);
}

// The stored set: per password a UINT16 name length, the name, the salt and the digest.
bool PasswordService::Load() {
  UINTN size = 0;
  VariableStore& variables = Platform::Current().Variables();
  // A query with size 0 and no buffer: for an existing variable it fails with EFI_BUFFER_TOO_SMALL
  // and delivers the size needed. Any other answer counts as no stored set.
  if (variables.Get(PASSWORD_STORE_VARIABLE, &PASSWORD_STORE_GUID, nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
    return false;
  std::vector<UINT8> bytes(size);
  if (EFI_ERROR(variables.Get(PASSWORD_STORE_VARIABLE, &PASSWORD_STORE_GUID, nullptr, &size, bytes.data())))
    return false;
  // Parsed into a local map, so a set that turns out to be cut short halfway leaves committed_ as
  // it was.
  std::map<std::u16string, Hash> loaded;
  for (size_t at = 0; at < bytes.size();) {
    UINT16 length = 0;
    // The position never passes the end, so this subtraction cannot wrap; comparing at plus a
    // length with the size would need its own overflow check.
    if (bytes.size() - at < sizeof(length)) return false;
    std::memcpy(&length, bytes.data() + at, sizeof(length));
    at += sizeof(length);
    // For "AdminPW" the length is 7, so 14 + 16 + 32 = 62 bytes must remain after the length
    // field. An empty name is treated as damage.
    if (length == 0 || bytes.size() - at < length * 2u + kSaltSize + kDigestSize) return false;
    std::u16string name(length, u'\0');
    std::memcpy(name.data(), bytes.data() + at, length * 2u);
    at += length * 2u;
    Hash hash{std::vector<UINT8>(bytes.begin() + at, bytes.begin() + at + kSaltSize),
              std::vector<UINT8>(bytes.begin() + at + kSaltSize, bytes.begin() + at + kSaltSize + kDigestSize)};
    at += kSaltSize + kDigestSize;
    loaded[name] = std::move(hash);
  }
  committed_ = std::move(loaded);
  return true;
}

// Writes the layout Load reads, so the two must change together. "AdminPW" takes 2 + 14 + 16 + 32
// = 64 bytes. Records follow each other without a count or end mark; the size of the variable ends
// the list.
void PasswordService::Save() const {
  if (!persistent_) return;
  std::vector<UINT8> bytes;
  for (const auto& [name, hash] : committed_) {
    UINT16 length = static_cast<UINT16>(name.size());
    const auto* raw = reinterpret_cast<const UINT8*>(&length);
    bytes.insert(bytes.end(), raw, raw + sizeof(length));
    const auto* chars = reinterpret_cast<const UINT8*>(name.data());
    bytes.insert(bytes.end(), chars, chars + name.size() * 2);
    bytes.insert(bytes.end(), hash.salt.begin(), hash.salt.end());
    bytes.insert(bytes.end(), hash.digest.begin(), hash.digest.end());
  }
  // Without runtime access the hashes can no longer be read once the operating system has ended
  // boot services.
  constexpr UINT32 kAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  // An empty set deletes the variable.
  Platform::Current().Variables().Set(PASSWORD_STORE_VARIABLE, &PASSWORD_STORE_GUID, kAttributes, bytes.size(),
                                      bytes.empty() ? nullptr : bytes.data());
}

// Each call draws a new salt, so the same password set twice gives different digests, and hashes
// can be compared only through HashMatches.
PasswordService::Hash PasswordService::MakeHash(const std::u16string& password) const {
  Hash hash{std::vector<UINT8>(kSaltSize), std::vector<UINT8>(kDigestSize)};
  RAND_bytes(hash.salt.data(), static_cast<int>(hash.salt.size()));
  // The input is the raw UTF-16 bytes without a terminator, "abc" being 6 bytes. The length must
  // be explicit because ASCII text in UTF-16 holds a zero in every second byte. HashMatches has to
  // feed the bytes in the same way.
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size() * 2),
                    hash.salt.data(), static_cast<int>(hash.salt.size()), static_cast<int>(iterations_), EVP_sha256(),
                    static_cast<int>(hash.digest.size()), hash.digest.data());
  return hash;
}

bool PasswordService::HashMatches(const Hash& hash, const std::u16string& password) const {
  std::vector<UINT8> digest(kDigestSize);
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size() * 2),
                    hash.salt.data(), static_cast<int>(hash.salt.size()), static_cast<int>(iterations_), EVP_sha256(),
                    static_cast<int>(digest.size()), digest.data());
  // CRYPTO_memcmp takes the same time wherever the digests differ, so timing does not show how
  // many leading bytes agree.
  return CRYPTO_memcmp(digest.data(), hash.digest.data(), kDigestSize) == 0;
}

// A pending entry hides the committed one, even when it holds no hash: that stands for a removal
// waiting for its commit, and the answer is nullptr. The pointer leads into one of the maps and
// lasts only until that entry is replaced or erased.
const PasswordService::Hash* PasswordService::Current(const std::u16string& name) const {
  auto pending = pending_.find(name);
  if (pending != pending_.end()) return pending->second ? &*pending->second : nullptr;
  auto committed = committed_.find(name);
  return committed == committed_.end() ? nullptr : &committed->second;
}

std::optional<std::u16string> PasswordService::NameOf(const VOID* record) {
  if (record == nullptr) return std::nullopt;
  const auto* chars = static_cast<const CHAR16*>(record);
  size_t length = 0;
  while (length < kRecordNameChars && chars[length] != 0) ++length;
  // A name that fills all 32 characters has no terminator and is refused, so the longest valid
  // name has 31.
  if (length == 0 || length == kRecordNameChars) return std::nullopt;
  return std::u16string(chars, length);
}

// Looks at the committed set only, unlike Verify. After SetNew and before Commit, Verify accepts
// the new password while Matches still refuses it.
bool PasswordService::Matches(const std::u16string& name, const std::u16string& password) const {
  auto committed = committed_.find(name);
  return committed != committed_.end() && HashMatches(committed->second, password);
}

EFI_STATUS PasswordService::SetNew(const CHAR16* name, const CHAR16* password) {
  if (name == nullptr || password == nullptr) return EFI_INVALID_PARAMETER;
  // Only for names without a password in the pending view. A name cleared earlier in the same
  // round can be set again before the commit; one already set, committed or not, has to go through
  // Change.
  if (Current(name) != nullptr) return EFI_ALREADY_STARTED;
  std::u16string text = Text(password);
  // Starts as the refusal so that both outcomes run through the Wipe below.
  EFI_STATUS status = EFI_SECURITY_VIOLATION;
  if (PasswordMeetsPolicy(text)) {
    pending_[name] = MakeHash(text);
    status = EFI_SUCCESS;
  }
  Wipe(text);
  return status;
}

EFI_STATUS PasswordService::Change(const VOID* record, const CHAR16* oldPassword, const CHAR16* newPassword) {
  auto name = NameOf(record);
  if (!name || newPassword == nullptr) return EFI_INVALID_PARAMETER;
  const Hash* current = Current(*name);
  if (current == nullptr) return EFI_NOT_FOUND;
  std::u16string oldText = Text(oldPassword);
  std::u16string newText = Text(newPassword);
  // The checks set a status instead of returning, so both texts are wiped on every outcome. The
  // old password is judged first: a caller who gets it wrong sees EFI_ACCESS_DENIED whatever the
  // new one looks like.
  EFI_STATUS status = EFI_SUCCESS;
  if (!credentialAuthenticated_ && !HashMatches(*current, oldText)) status = EFI_ACCESS_DENIED;
  else if (!PasswordMeetsPolicy(newText)) status = EFI_SECURITY_VIOLATION;
  else pending_[*name] = MakeHash(newText);
  Wipe(oldText);
  Wipe(newText);
  return status;
}

bool PasswordService::Clear(const VOID* record) {
  auto name = NameOf(record);
  if (!name || Current(*name) == nullptr) return false;
  // Stored as an empty optional rather than erased from pending_, since erasing would let the
  // committed hash show through again.
  pending_[*name] = std::nullopt;
  return true;
}

// The length is in bytes and should not include a terminator: a trailing zero character would be
// hashed too and the password would not match. An odd length cannot be UTF-16 and is refused.
bool PasswordService::Verify(const VOID* record, const CHAR16* password, UINTN lengthInBytes) const {
  auto name = NameOf(record);
  if (!name || password == nullptr || lengthInBytes % sizeof(CHAR16) != 0) return false;
  const Hash* current = Current(*name);
  if (current == nullptr) return false;
  std::u16string text(password, lengthInBytes / sizeof(CHAR16));
  bool matches = HashMatches(*current, text);
  Wipe(text);
  return matches;
}

// The record handed out holds just the padded name, no salt or digest; it is what Change, Clear
// and Verify later decode with NameOf.
EFI_STATUS PasswordService::GetRecord(const CHAR16* name, UINTN* size, VOID* buffer, UINTN* installed) const {
  if (name == nullptr || size == nullptr || installed == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string text = name;
  if (text.empty() || text.size() >= kRecordNameChars) return EFI_INVALID_PARAMETER;
  // Tested before the name is looked up, so a caller asking with size 0 learns the record size
  // whether or not the password is set.
  if (*size < PASSWORD_RECORD_SIZE) {
    *size = PASSWORD_RECORD_SIZE;
    return EFI_BUFFER_TOO_SMALL;
  }
  *installed = 0;
  if (Current(text) == nullptr) return EFI_NOT_FOUND;
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Zeroing first supplies the terminator NameOf looks for and leaves none of the caller's old
  // bytes in the record.
  std::memset(buffer, 0, PASSWORD_RECORD_SIZE);
  std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
  *size = PASSWORD_RECORD_SIZE;
  *installed = 1;
  return EFI_SUCCESS;
}

void PasswordService::Commit(UINT8 mode) {
  if (mode == PASSWORD_COMMIT) {
    for (auto& [name, hash] : pending_) {
      if (hash) committed_[name] = std::move(*hash);
      else committed_.erase(name);
    }
    ++commits_;
    Save();
    PublishDisplay();
  } else {
    ++discards_;
  }
  pending_.clear();
  credentialAuthenticated_ = false;
}

void PasswordService::ClearAll() {
  committed_.clear();
  pending_.clear();
  Save();
  PublishDisplay();
}

}  // namespace host
