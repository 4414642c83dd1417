// PASSWORD_SERVICES_PROTOCOL for the kit: passwords kept as salted PBKDF2-HMAC-SHA256 hashes in
// a non-volatile variable (the layout the host's own service stores), the policy of
// "VELK_SecurityOptions", and changes that wait for a commit.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/sha256.h"
#include "lib/unicode_string.h"
#include "platform/kit/kit.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kSaltSize = 16;
constexpr UINTN kNameChars = 32;  // names shorter than this; the record starts with the name
constexpr UINTN kSlots = 8;
constexpr UINT32 kIterations = 10000;
constexpr UINT32 kStoreAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// "VELK_SecurityOptions" bytes.
constexpr UINTN kMinimumLength = 0, kSymbol = 2, kNumber = 3, kUpper = 4, kLower = 5, kSpaces = 6;

struct Hash {
  UINT8 Salt[kSaltSize];
  UINT8 Digest[SHA256_DIGEST_SIZE];
};

// One named password: its committed hash and, when a change waits, the pending one.
struct Slot {
  CHAR16 Name[kNameChars];  // empty: slot unused
  bool Committed;
  Hash CommittedHash;
  bool Pending;      // a change waits for the commit
  bool PendingSet;   // ... which sets PendingHash (false: clears the password)
  Hash PendingHash;
};

constinit Slot mSlots[kSlots] = {};
constinit UINT64 mSaltCounter = 0;

// ---- Hashing ----

VOID HmacSha256(const UINT8* Key, UINTN KeySize, const UINT8* Data, UINTN DataSize, UINT8 Out[SHA256_DIGEST_SIZE]) {
  UINT8 block[64] = {};
  if (KeySize > sizeof block) {
    Sha256(Key, KeySize, block);
  } else {
    CopyMem(block, Key, KeySize);
  }
  UINT8 pad[64];
  SHA256_CONTEXT context;
  for (UINTN i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
  Sha256Init(&context);
  Sha256Update(&context, pad, sizeof pad);
  Sha256Update(&context, Data, DataSize);
  UINT8 inner[SHA256_DIGEST_SIZE];
  Sha256Final(&context, inner);
  for (UINTN i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
  Sha256Init(&context);
  Sha256Update(&context, pad, sizeof pad);
  Sha256Update(&context, inner, sizeof inner);
  Sha256Final(&context, Out);
  SecureZeroMem(block, sizeof block);
  SecureZeroMem(pad, sizeof pad);
  SecureZeroMem(inner, sizeof inner);
  SecureZeroMem(&context, sizeof context);
}

// PBKDF2-HMAC-SHA256 with one output block (32 bytes, what the store keeps).
VOID Pbkdf2(const CHAR16* Password, UINTN Length, const UINT8 Salt[kSaltSize], UINT8 Out[SHA256_DIGEST_SIZE]) {
  const auto* key = reinterpret_cast<const UINT8*>(Password);
  const UINTN keySize = Length * sizeof(CHAR16);
  UINT8 first[kSaltSize + 4];
  CopyMem(first, Salt, kSaltSize);
  first[kSaltSize] = 0, first[kSaltSize + 1] = 0, first[kSaltSize + 2] = 0, first[kSaltSize + 3] = 1;
  UINT8 u[SHA256_DIGEST_SIZE];
  HmacSha256(key, keySize, first, sizeof first, u);
  CopyMem(Out, u, sizeof u);
  for (UINT32 i = 1; i < kIterations; ++i) {
    HmacSha256(key, keySize, u, sizeof u, u);
    for (UINTN b = 0; b < sizeof u; ++b) Out[b] ^= u[b];
  }
  SecureZeroMem(u, sizeof u);
}

// Constant-time comparison of two digests.
bool SameDigest(const UINT8* A, const UINT8* B) {
  UINT8 difference = 0;
  for (UINTN i = 0; i < SHA256_DIGEST_SIZE; ++i) difference |= A[i] ^ B[i];
  return difference == 0;
}

UINT64 CpuCounter() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  return 0;
#endif
}

// A fresh salt: SHA-256 over the time of day, the processor's cycle counter and a counter
// of salts made, so that two equal passwords never share a hash.
VOID MakeSalt(UINT8 Salt[kSaltSize]) {
  struct {
    EFI_TIME Time;
    UINT64 Cycles;
    UINT64 Count;
    const VOID* Where;
  } seed = {};
  if (gRT != nullptr && gRT->GetTime != nullptr) gRT->GetTime(&seed.Time, nullptr);
  seed.Cycles = CpuCounter();
  seed.Count = ++mSaltCounter;
  seed.Where = &seed;
  UINT8 digest[SHA256_DIGEST_SIZE];
  Sha256(&seed, sizeof seed, digest);
  CopyMem(Salt, digest, kSaltSize);
}

VOID MakeHash(const CHAR16* Password, UINTN Length, Hash* Out) {
  MakeSalt(Out->Salt);
  Pbkdf2(Password, Length, Out->Salt, Out->Digest);
}

bool HashMatches(const Hash& Stored, const CHAR16* Password, UINTN Length) {
  UINT8 digest[SHA256_DIGEST_SIZE];
  Pbkdf2(Password, Length, Stored.Salt, digest);
  const bool same = SameDigest(digest, Stored.Digest);
  SecureZeroMem(digest, sizeof digest);
  return same;
}

// ---- Policy ----

bool IsDigit(CHAR16 C) { return C >= u'0' && C <= u'9'; }
bool IsUpper(CHAR16 C) { return C >= u'A' && C <= u'Z'; }
bool IsLower(CHAR16 C) { return C >= u'a' && C <= u'z'; }
bool IsSymbol(CHAR16 C) { return C > u' ' && C < 0x7F && !IsDigit(C) && !IsUpper(C) && !IsLower(C); }

// Length 1 to PASSWORD_MAX_LENGTH, and the character classes the stored policy asks for
// (any such password when no policy is stored).
bool MeetsPolicy(const CHAR16* Password, UINTN Length) {
  if (Length == 0 || Length > PASSWORD_MAX_LENGTH) return false;
  UINT8 options[16] = {};
  UINTN size = sizeof options;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(u"VELK_SecurityOptions"),
                                 const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID), nullptr, &size, options)))
    return true;
  bool symbol = false, number = false, upper = false, lower = false, space = false;
  for (UINTN i = 0; i < Length; ++i) {
    symbol |= IsSymbol(Password[i]), number |= IsDigit(Password[i]);
    upper |= IsUpper(Password[i]), lower |= IsLower(Password[i]), space |= Password[i] == u' ';
  }
  const UINTN minimum = static_cast<UINTN>(options[kMinimumLength] | options[kMinimumLength + 1] << 8);
  if (Length < minimum) return false;
  if ((options[kSymbol] && !symbol) || (options[kNumber] && !number) || (options[kUpper] && !upper) ||
      (options[kLower] && !lower))
    return false;
  return options[kSpaces] || !space;
}

// ---- Slots ----

// Length of a name that fits a slot, 0 when it is empty, too long or absent.
UINTN NameLength(const CHAR16* Name) {
  if (Name == nullptr) return 0;
  const UINTN length = StrnLenS(Name, kNameChars);
  return length < kNameChars ? length : 0;
}

Slot* FindSlot(const CHAR16* Name) {
  if (NameLength(Name) == 0) return nullptr;
  for (Slot& slot : mSlots) {
    if (slot.Name[0] != 0 && StrCmp(slot.Name, Name) == 0) return &slot;
  }
  return nullptr;
}

Slot* FindOrAddSlot(const CHAR16* Name) {
  if (Slot* slot = FindSlot(Name)) return slot;
  const UINTN length = NameLength(Name);
  if (length == 0) return nullptr;
  for (Slot& slot : mSlots) {
    if (slot.Name[0] == 0) {
      ZeroMem(&slot, sizeof slot);
      CopyMem(slot.Name, Name, length * sizeof(CHAR16));
      return &slot;
    }
  }
  return nullptr;
}

// The hash in effect once the pending change is applied; nullptr when the password is not set.
const Hash* CurrentHash(const Slot* S) {
  if (S == nullptr) return nullptr;
  if (S->Pending) return S->PendingSet ? &S->PendingHash : nullptr;
  return S->Committed ? &S->CommittedHash : nullptr;
}

// The slot a record names (the record starts with the zero-padded name).
Slot* SlotOfRecord(const VOID* Record) {
  if (Record == nullptr) return nullptr;
  CHAR16 name[kNameChars];
  CopyMem(name, Record, sizeof name);
  if (StrnLenS(name, kNameChars) >= kNameChars) return nullptr;
  return FindSlot(name);
}

// ---- Store ----

// "PwDisplay": byte 0 the administrator password exists, byte 1 the power-on one.
VOID PublishDisplay() {
  auto committed = [](const CHAR16* Name) -> UINT8 {
    const Slot* slot = FindSlot(Name);
    return slot != nullptr && slot->Committed ? 1 : 0;
  };
  UINT8 display[2] = {committed(ADMIN_PASSWORD_NAME), committed(POWER_ON_PASSWORD_NAME)};
  gRT->SetVariable(const_cast<CHAR16*>(u"PwDisplay"), const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID),
                   EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, sizeof display, display);
}

// The committed set: per password a UINT16 name length, the name, the salt and the digest.
// An empty set deletes the variable.
EFI_STATUS SaveStore() {
  UINT8 bytes[kSlots * (2 + kNameChars * 2 + sizeof(Hash))];
  UINTN size = 0;
  for (const Slot& slot : mSlots) {
    if (slot.Name[0] == 0 || !slot.Committed) continue;
    const UINT16 length = static_cast<UINT16>(StrLen(slot.Name));
    CopyMem(bytes + size, &length, sizeof length);
    CopyMem(bytes + size + 2, slot.Name, length * 2u);
    CopyMem(bytes + size + 2 + length * 2u, &slot.CommittedHash, sizeof(Hash));
    size += 2 + length * 2u + sizeof(Hash);
  }
  const EFI_STATUS status = gRT->SetVariable(const_cast<CHAR16*>(PASSWORD_STORE_VARIABLE),
                                             const_cast<EFI_GUID*>(&PASSWORD_STORE_GUID), kStoreAttributes, size,
                                             size == 0 ? nullptr : bytes);
  SecureZeroMem(bytes, sizeof bytes);
  return status == EFI_NOT_FOUND && size == 0 ? EFI_SUCCESS : status;
}

// Reads the stored set; a malformed store loads nothing (every password unset) rather
// than a part of it.
VOID LoadStore() {
  ZeroMem(mSlots, sizeof mSlots);
  UINT8 bytes[kSlots * (2 + kNameChars * 2 + sizeof(Hash))];
  UINTN size = sizeof bytes;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(PASSWORD_STORE_VARIABLE),
                                 const_cast<EFI_GUID*>(&PASSWORD_STORE_GUID), nullptr, &size, bytes)))
    return;
  for (UINTN at = 0; at < size;) {
    UINT16 length = 0;
    if (size - at < sizeof length) break;
    CopyMem(&length, bytes + at, sizeof length);
    at += sizeof length;
    if (length == 0 || length >= kNameChars || size - at < length * 2u + sizeof(Hash)) {
      ZeroMem(mSlots, sizeof mSlots);
      break;
    }
    CHAR16 name[kNameChars] = {};
    CopyMem(name, bytes + at, length * 2u);
    Slot* slot = StrnLenS(name, kNameChars) == length ? FindOrAddSlot(name) : nullptr;
    if (slot == nullptr) {
      ZeroMem(mSlots, sizeof mSlots);
      break;
    }
    CopyMem(&slot->CommittedHash, bytes + at + length * 2u, sizeof(Hash));
    slot->Committed = true;
    at += length * 2u + sizeof(Hash);
  }
  SecureZeroMem(bytes, sizeof bytes);
}

// ---- Protocol ----

EFI_STATUS EFIAPI SetNewPassword(const CHAR16* Name, const CHAR16* Password, UINT32* Index) {
  if (Index != nullptr) *Index = 0;
  if (Password == nullptr || NameLength(Name) == 0) return EFI_INVALID_PARAMETER;
  if (CurrentHash(FindSlot(Name)) != nullptr) return EFI_ALREADY_STARTED;
  const UINTN length = StrnLenS(Password, PASSWORD_MAX_LENGTH + 1);
  if (!MeetsPolicy(Password, length)) return EFI_SECURITY_VIOLATION;
  Slot* slot = FindOrAddSlot(Name);
  if (slot == nullptr) return EFI_OUT_OF_RESOURCES;
  MakeHash(Password, length, &slot->PendingHash);
  slot->Pending = slot->PendingSet = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ChangePassword(VOID* Record, UINT8, const CHAR16* OldPassword, const CHAR16* NewPassword) {
  if (Record == nullptr || NewPassword == nullptr) return EFI_INVALID_PARAMETER;
  Slot* slot = SlotOfRecord(Record);
  const Hash* current = CurrentHash(slot);
  if (current == nullptr) return EFI_NOT_FOUND;
  const CHAR16* old = OldPassword != nullptr ? OldPassword : u"";
  if (!HashMatches(*current, old, StrnLenS(old, PASSWORD_MAX_LENGTH + 1))) return EFI_ACCESS_DENIED;
  const UINTN length = StrnLenS(NewPassword, PASSWORD_MAX_LENGTH + 1);
  if (!MeetsPolicy(NewPassword, length)) return EFI_SECURITY_VIOLATION;
  MakeHash(NewPassword, length, &slot->PendingHash);
  slot->Pending = slot->PendingSet = true;
  return EFI_SUCCESS;
}

BOOLEAN EFIAPI ClearPassword(VOID* Record) {
  Slot* slot = SlotOfRecord(Record);
  if (CurrentHash(slot) == nullptr) return FALSE;
  slot->Pending = true;
  slot->PendingSet = false;
  SecureZeroMem(&slot->PendingHash, sizeof slot->PendingHash);
  return TRUE;
}

BOOLEAN EFIAPI VerifyPassword(VOID* Record, UINT8, UINT8, const CHAR16* Password, UINTN LengthInBytes) {
  if (Password == nullptr || LengthInBytes % sizeof(CHAR16) != 0) return FALSE;
  const Hash* current = CurrentHash(SlotOfRecord(Record));
  if (current == nullptr) return FALSE;
  return HashMatches(*current, Password, LengthInBytes / sizeof(CHAR16)) ? TRUE : FALSE;
}

EFI_STATUS EFIAPI GetPasswordRecord(const CHAR16* Name, UINT32* Index, UINTN* Size, VOID* Buffer, UINTN* Installed) {
  if (Index != nullptr) *Index = 0;
  if (Size == nullptr || Installed == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN length = NameLength(Name);
  if (length == 0) return EFI_INVALID_PARAMETER;
  if (*Size < PASSWORD_RECORD_SIZE) {
    *Size = PASSWORD_RECORD_SIZE;
    return EFI_BUFFER_TOO_SMALL;
  }
  *Installed = 0;
  if (CurrentHash(FindSlot(Name)) == nullptr) return EFI_NOT_FOUND;
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  ZeroMem(Buffer, PASSWORD_RECORD_SIZE);
  CopyMem(Buffer, Name, length * sizeof(CHAR16));
  *Size = PASSWORD_RECORD_SIZE;
  *Installed = 1;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CheckPasswordsWritable() { return EFI_SUCCESS; }

// Commit applies the pending changes and stores the set; discard drops them.
EFI_STATUS EFIAPI CommitPasswords(UINT8 Mode) {
  bool changed = false;
  for (Slot& slot : mSlots) {
    if (slot.Name[0] == 0 || !slot.Pending) continue;
    if (Mode == PASSWORD_COMMIT) {
      slot.Committed = slot.PendingSet;
      CopyMem(&slot.CommittedHash, &slot.PendingHash, sizeof(Hash));
      changed = true;
    }
    slot.Pending = slot.PendingSet = false;
    SecureZeroMem(&slot.PendingHash, sizeof slot.PendingHash);
  }
  if (!changed) return EFI_SUCCESS;
  const EFI_STATUS status = SaveStore();
  PublishDisplay();
  return status;
}

EFI_STATUS EFIAPI PasswordReserved() { return EFI_UNSUPPORTED; }

}  // namespace

bool KitAdminPasswordAccepts(const CHAR16* Typed, UINTN LengthInBytes) {
  const Hash* current = CurrentHash(FindSlot(ADMIN_PASSWORD_NAME));
  if (current == nullptr) return true;
  if (Typed == nullptr || LengthInBytes % sizeof(CHAR16) != 0) return false;
  return HashMatches(*current, Typed, LengthInBytes / sizeof(CHAR16));
}

EFI_STATUS KitClearAllPasswords() {
  SecureZeroMem(mSlots, sizeof mSlots);
  const EFI_STATUS status = SaveStore();
  PublishDisplay();
  return status;
}

namespace {

constinit PASSWORD_SERVICES_PROTOCOL mPasswordServices = {
    SetNewPassword,   ChangePassword,   ClearPassword,     VerifyPassword,   PasswordReserved,
    PasswordReserved, PasswordReserved, GetPasswordRecord, PasswordReserved, PasswordReserved,
    PasswordReserved, PasswordReserved, CheckPasswordsWritable, CommitPasswords};

}  // namespace

EFI_STATUS InstallKitPasswordServices() {
  LoadStore();
  PublishDisplay();
  EFI_HANDLE handle = nullptr;
  return gBS->InstallProtocolInterface(&handle, &PASSWORD_SERVICES_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                       &mPasswordServices);
}
