/*
 * Builds and compares configuration headers made of GUID=, NAME= and PATH= fields joined by '&'.
 * The Put helpers each write at a cursor and return the advanced cursor, so calls chain; they
 * neither terminate the text nor check for room, which is left to the public functions. Matching
 * renders the wanted GUID or name with the same helpers and compares it as text with the field
 * that FindField locates.
 */
#include "lib/config_string.h"

#include "lib/device_path.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"

namespace {

// Writes the highest digit first and pads with zeros: value 0x2F with 4 digits becomes "002f".
CHAR16* PutHex(CHAR16* out, UINT32 value, UINTN digits) {
  for (UINTN i = digits; i > 0; --i) *out++ = u"0123456789abcdef"[(value >> ((i - 1) * 4)) & 0xF];
  return out;
}

CHAR16* PutBytes(CHAR16* out, const VOID* bytes, UINTN count) {
  const auto* p = static_cast<const UINT8*>(bytes);
  for (UINTN i = 0; i < count; ++i) out = PutHex(out, p[i], 2);
  return out;
}

CHAR16* PutText(CHAR16* out, const CHAR16* text) {
  while (*text != 0) *out++ = *text++;
  return out;
}

// The value of field `key` ("GUID=") of the header: from after the key to the next '&'.
// False when the header has no such field.
bool FindField(const CHAR16* header, const CHAR16* key, const CHAR16** value, UINTN* length) {
  const UINTN keyLength = StrLen(key);
  // At each pass p stands at the start of a field, so a key that appears inside a value is not
  // taken for a field. In "GUID=ab&NAME=0041", the key "NAME=" matches on the second pass with
  // length 4.
  for (const CHAR16* p = header; *p != 0;) {
    if (StrnCmp(p, key, keyLength) == 0) {
      *value = p + keyLength;
      *length = 0;
      while ((*value)[*length] != 0 && (*value)[*length] != u'&') ++*length;
      return true;
    }
    while (*p != 0 && *p != u'&') ++p;
    if (*p == u'&') ++p;
  }
  return false;
}

// Only the header's digits are folded to lower case; expected must already be in the form PutHex
// writes. Equal lengths are required first, so a mere prefix does not match.
bool FieldEquals(const CHAR16* header, const CHAR16* key, const CHAR16* expected) {
  const CHAR16* value = nullptr;
  UINTN length = 0;
  if (!FindField(header, key, &value, &length) || length != StrLen(expected)) return false;
  for (UINTN i = 0; i < length; ++i) {
    const CHAR16 c = (value[i] >= u'A' && value[i] <= u'F') ? static_cast<CHAR16>(value[i] - u'A' + u'a') : value[i];
    if (c != expected[i]) return false;
  }
  return true;
}

}  // namespace

BOOLEAN HiiIsConfigHdrMatch(const CHAR16* ConfigHdr, const EFI_GUID* Guid, const CHAR16* Name) {
  if (ConfigHdr == nullptr) return FALSE;
  if (Guid != nullptr) {
    CHAR16 hex[sizeof(EFI_GUID) * 2 + 1];
    *PutBytes(hex, Guid, sizeof(EFI_GUID)) = 0;
    if (!FieldEquals(ConfigHdr, u"GUID=", hex)) return FALSE;
  }
  if (Name != nullptr) {
    // Four digits per character plus the terminator. If this allocation fails the answer is FALSE,
    // the same as for a mismatch.
    PoolPtr<CHAR16> hex(static_cast<CHAR16*>(AllocatePool((StrLen(Name) * 4 + 1) * sizeof(CHAR16))));
    if (!hex) return FALSE;
    CHAR16* out = hex.Get();
    for (const CHAR16* c = Name; *c != 0; ++c) out = PutHex(out, *c, 4);
    *out = 0;
    if (!FieldEquals(ConfigHdr, u"NAME=", hex.Get())) return FALSE;
  }
  return TRUE;
}

CHAR16* ConstructConfigHdr(const EFI_GUID* Guid, const CHAR16* Name, EFI_HANDLE DriverHandle) {
  const EFI_DEVICE_PATH_PROTOCOL* path = nullptr;
  UINTN pathSize = 0;
  if (DriverHandle != nullptr) {
    path = DevicePathFromHandle(DriverHandle);
    pathSize = GetDevicePathSize(path);
    // A size of 0 covers both a handle without a device path and a malformed path.
    if (pathSize == 0) return nullptr;
  }
  const UINTN guidSize = Guid != nullptr ? sizeof(EFI_GUID) : 0;
  const UINTN nameLength = StrLen(Name);
  // The literals are the lengths of "GUID=", "&NAME=" and "&PATH=", and must change with them. A
  // GUID, a two-character name and no handle need 5 + 32 + 6 + 8 + 6 + 0 = 57 characters, plus the
  // terminator allocated below.
  const UINTN length = 5 + guidSize * 2 + 6 + nameLength * 4 + 6 + pathSize * 2;
  auto* text = static_cast<CHAR16*>(AllocatePool((length + 1) * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;

  CHAR16* out = PutBytes(PutText(text, u"GUID="), Guid, guidSize);
  out = PutText(out, u"&NAME=");
  for (UINTN i = 0; i < nameLength; ++i) out = PutHex(out, Name[i], 4);
  // pathSize includes the end node, so its bytes are written too.
  out = PutBytes(PutText(out, u"&PATH="), path, pathSize);
  *out = 0;
  return text;
}
