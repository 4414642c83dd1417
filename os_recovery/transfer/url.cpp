// File URLs of the network source: the base URL joined with a manifest path. The path is
// outside input, so every character that could change what the URL names is escaped.
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "os_recovery/transfer/transfer.h"

namespace {

bool IsSeparator(CHAR16 c) { return c == u'/' || c == u'\\'; }

// Characters a path segment may carry as they are.
bool IsPlainPathChar(UINT32 c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '/':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';':
    case '=': case '@':
      return true;
    default:
      return false;
  }
}

// Appends to the URL buffer, or only counts when there is none.
class UrlWriter {
 public:
  explicit UrlWriter(CHAR8* url) : url_(url) {}
  VOID Put(CHAR8 c) {
    if (url_ != nullptr) url_[length_] = c;
    ++length_;
  }
  VOID PutEscaped(UINT8 byte) {
    static constexpr CHAR8 HEX[] = "0123456789ABCDEF";
    Put('%');
    Put(HEX[byte >> 4]);
    Put(HEX[byte & 0xF]);
  }
  // One path character: "\" as "/", the rest plain or as percent-escaped UTF-8.
  VOID PutPathChar(UINT32 c) {
    if (c == '\\') c = '/';
    if (IsPlainPathChar(c)) return Put(static_cast<CHAR8>(c));
    if (c < 0x80) return PutEscaped(static_cast<UINT8>(c));
    if (c < 0x800) {
      PutEscaped(static_cast<UINT8>(0xC0 | (c >> 6)));
    } else {
      PutEscaped(static_cast<UINT8>(0xE0 | (c >> 12)));
      PutEscaped(static_cast<UINT8>(0x80 | ((c >> 6) & 0x3F)));
    }
    PutEscaped(static_cast<UINT8>(0x80 | (c & 0x3F)));
  }
  UINTN Length() const { return length_; }

 private:
  CHAR8* url_;
  UINTN length_ = 0;
};

// Writes the whole URL; FALSE when the base holds a character that is not printable ASCII.
bool WriteUrl(UrlWriter& out, const CHAR16* BaseUrl, const CHAR16* Path) {
  const UINTN baseLength = BaseUrl != nullptr ? StrLen(BaseUrl) : 0;
  for (UINTN i = 0; i < baseLength; ++i) {
    if (BaseUrl[i] >= 0x80 || BaseUrl[i] < 0x20) return false;
    out.Put(BaseUrl[i] == u'\\' ? '/' : static_cast<CHAR8>(BaseUrl[i]));
  }
  if (baseLength != 0 && !IsSeparator(BaseUrl[baseLength - 1]) && !IsSeparator(Path[0])) out.Put('/');
  for (const CHAR16* c = Path; *c != 0; ++c) out.PutPathChar(*c);
  return true;
}

}  // namespace

EFI_STATUS BuildRecoveryFileUrl(const CHAR16* BaseUrl, const CHAR16* Path, CHAR8** Url) {
  if (Path == nullptr || Url == nullptr || *Url != nullptr) return EFI_INVALID_PARAMETER;
  if ((BaseUrl != nullptr && StrnLenS(BaseUrl, RECOVERY_MAX_URL_LENGTH + 1) > RECOVERY_MAX_URL_LENGTH) ||
      StrnLenS(Path, RECOVERY_MAX_URL_LENGTH + 1) > RECOVERY_MAX_URL_LENGTH) {
    return EFI_INVALID_PARAMETER;
  }
  UrlWriter counter(nullptr);
  if (!WriteUrl(counter, BaseUrl, Path) || counter.Length() > RECOVERY_MAX_URL_LENGTH) return EFI_INVALID_PARAMETER;
  CHAR8* url = static_cast<CHAR8*>(AllocatePool(counter.Length() + 1));
  if (url == nullptr) return EFI_OUT_OF_RESOURCES;
  UrlWriter writer(url);
  WriteUrl(writer, BaseUrl, Path);
  url[writer.Length()] = 0;
  *Url = url;
  return EFI_SUCCESS;
}
