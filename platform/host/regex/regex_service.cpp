/*
 * Offers regular-expression search over the caller's CHAR16 text through one static protocol
 * table. Each MatchString call compiles its pattern afresh and keeps nothing for the next call.
 * The text is searched through an iterator that widens one character at a time and remembers its
 * address, which is how captures can point back into the caller's string. GetInfo lists the two
 * syntax types that MatchString accepts.
 */
#include "platform/host/regex/regex_service.h"

#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>

#include "uefi/protocol/regular_expression.h"

namespace host {
namespace {

const EFI_REGEX_SYNTAX_TYPE kSyntaxes[] = {EFI_REGEX_SYNTAX_TYPE_PERL_GUID, EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID};

// Converts unit by unit, so a surrogate pair stays two separate characters, just as WideView
// presents it in the searched text.
std::wstring Widen(const CHAR16* text) {
  std::wstring wide;
  for (; *text != 0; ++text) wide += static_cast<wchar_t>(*text);
  return wide;
}

// Reads the caller's CHAR16 string in place as wchar_t, so that a search that matches near
// the start does not first copy a long string (manifest entries are matched against the
// whole rest of the manifest, line after line).
class WideView {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = wchar_t;
  using difference_type = std::ptrdiff_t;
  using pointer = const wchar_t*;
  using reference = wchar_t;

  WideView() = default;
  explicit WideView(const CHAR16* at) : at_(at) {}
  // Returns a value, not a reference, because the widened character exists nowhere in memory.
  wchar_t operator*() const { return static_cast<wchar_t>(*at_); }
  WideView& operator++() { ++at_; return *this; }
  WideView operator++(int) { WideView old = *this; ++at_; return old; }
  WideView& operator--() { --at_; return *this; }
  WideView operator--(int) { WideView old = *this; --at_; return old; }
  bool operator==(const WideView& other) const { return at_ == other.at_; }
  // Gives back the position in the original string, from which the capture pointers and lengths
  // are computed.
  const CHAR16* At() const { return at_; }

 private:
  const CHAR16* at_ = nullptr;
};

EFI_STATUS EFIAPI GetInfo(EFI_REGULAR_EXPRESSION_PROTOCOL*, UINTN* listSize, EFI_REGEX_SYNTAX_TYPE* list) {
  if (listSize == nullptr) return EFI_INVALID_PARAMETER;
  const UINTN needed = sizeof(kSyntaxes);
  if (*listSize < needed || list == nullptr) {
    // Must be worked out before listSize is overwritten with the needed size. A size of 0 gives
    // EFI_BUFFER_TOO_SMALL, while a sufficient size with a null list gives EFI_INVALID_PARAMETER;
    // both report the needed size.
    const bool tooSmall = *listSize < needed;
    *listSize = needed;
    return tooSmall ? EFI_BUFFER_TOO_SMALL : EFI_INVALID_PARAMETER;
  }
  std::copy(std::begin(kSyntaxes), std::end(kSyntaxes), list);
  *listSize = needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MatchString(EFI_REGULAR_EXPRESSION_PROTOCOL*, CHAR16* string, CHAR16* pattern,
                              EFI_REGEX_SYNTAX_TYPE* syntaxType, BOOLEAN* result, EFI_REGEX_CAPTURE** captures,
                              UINTN* capturesCount) {
  if (string == nullptr || pattern == nullptr || result == nullptr || capturesCount == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // libstdc++'s polynomial (breadth-first) matcher keeps the stack flat on long input,
  // which its depth-first matcher would recurse through character by character.
#if defined(__GLIBCXX__)
  std::regex_constants::syntax_option_type flags = std::regex_constants::__polynomial;
#else
  std::regex_constants::syntax_option_type flags{};
#endif
  // A null syntax type selects the Perl syntax.
  if (syntaxType == nullptr || *syntaxType == EFI_REGEX_SYNTAX_TYPE_PERL_GUID) {
    flags |= std::regex_constants::ECMAScript;
  } else if (*syntaxType == EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID) {
    flags |= std::regex_constants::extended;
  } else {
    return EFI_UNSUPPORTED;
  }
  std::wregex expression;
  try {
    // Compiling throws on a malformed pattern, which must not escape through the protocol call, so
    // it is turned into a status.
    expression.assign(Widen(pattern), flags);
  } catch (const std::regex_error&) {
    return EFI_INVALID_PARAMETER;
  }
  // Finds the terminator first, since the search needs an end position. The NUL itself stays
  // outside the searched range.
  const CHAR16* end = string;
  while (*end != 0) ++end;
  std::match_results<WideView> match;
  try {
    *result = std::regex_search(WideView(string), WideView(end), match, expression) ? TRUE : FALSE;
  } catch (const std::regex_error&) {
    return EFI_OUT_OF_RESOURCES;  // too complex for the matcher
  }
  *capturesCount = 0;
  // The outputs are reset before the result is looked at, so a search without a match leaves no
  // captures and a count of 0.
  if (captures != nullptr) *captures = nullptr;
  if (!*result) return EFI_SUCCESS;
  *capturesCount = match.size();
  // A caller that passes no capture pointer still learns the number of captures, and nothing is
  // allocated.
  if (captures == nullptr) return EFI_SUCCESS;
  EFI_REGEX_CAPTURE* list = nullptr;
  // The list comes from pool memory and belongs to the caller, who releases it with FreePool.
  const EFI_STATUS status = Platform::Current().BootServices()->AllocatePool(
      EfiBootServicesData, match.size() * sizeof(EFI_REGEX_CAPTURE), reinterpret_cast<VOID**>(&list));
  if (EFI_ERROR(status)) return status;
  for (size_t i = 0; i < match.size(); ++i) {
    // Entry 0 is the whole match and the groups follow. For the pattern "a(b)?c" on "xac", entry 0
    // points at the "a" with length 2, and entry 1 is null with length 0 because the group took no
    // part.
    list[i].CapturePtr = match[i].matched ? match[i].first.At() : nullptr;
    list[i].Length = match[i].matched ? static_cast<UINTN>(match[i].second.At() - match[i].first.At()) : 0;
  }
  *captures = list;
  return EFI_SUCCESS;
}

EFI_REGULAR_EXPRESSION_PROTOCOL gProtocol = {MatchString, GetInfo};

}  // namespace

void InstallRegexService(Platform& platform, const RegexServiceOptions& options) {
  if (!options.install) return;
  // A null handle makes InstallProtocolInterface create a new one.
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &EFI_REGULAR_EXPRESSION_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the regular-expression service (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
}

}  // namespace host
