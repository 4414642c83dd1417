#include "lib/ascii_string.h"
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/variables.h"

namespace {

constexpr UINTN kMaxLanguageLength = 64;
constexpr UINTN kFirstTryChars = 128;     // a string's first fetch, on the stack
constexpr UINTN kFirstTryLanguages = 128;  // the same for a package list's languages

// Copies the language that starts at `list` (up to ';' or the end) into `out`; returns
// the position after it and its separator.
const CHAR8* NextLanguage(const CHAR8* list, CHAR8 (&out)[kMaxLanguageLength]) {
  UINTN n = 0;
  while (*list != 0 && *list != ';') {
    // A longer tag is cut to 63 characters to leave room for the terminator, but `list` still
    // advances to the separator, so the next call starts on a whole tag.
    if (n + 1 < kMaxLanguageLength) out[n++] = *list;
    ++list;
  }
  out[n] = 0;
  // At the end of the list this is the terminator itself, not the position after it, which is what
  // ends the callers' loops.
  return *list == ';' ? list + 1 : list;
}

// The entry of `supported` that `wanted` names: the same tag, or (for "en") the first
// tag that begins with it and a '-'. False when none matches.
bool FindLanguage(const CHAR8* supported, const CHAR8* wanted, CHAR8 (&out)[kMaxLanguageLength]) {
  if (wanted == nullptr || *wanted == 0) return false;
  const UINTN wantedLength = AsciiStrLen(wanted);
  // The whole list is searched for an exact tag, ignoring case, before any prefix counts: "en" in
  // "en-US;en" selects "en".
  for (const CHAR8* p = supported; *p != 0;) {
    p = NextLanguage(p, out);
    if (AsciiStriCmp(out, wanted) == 0) return true;
  }
  for (const CHAR8* p = supported; *p != 0;) {
    p = NextLanguage(p, out);
    // `out` holds at most 63 characters, so a longer `wanted` fails the comparison before
    // out[wantedLength] is read. The '-' test keeps "en" from matching "eng".
    if (AsciiStrnCmp(out, wanted, wantedLength) == 0 && out[wantedLength] == '-') return true;
  }
  return false;
}

EFI_STRING GetStringIn(EFI_HII_STRING_PROTOCOL* hiiString, EFI_HII_HANDLE handle, EFI_STRING_ID id,
                       const CHAR8* language) {
  // Most strings fit the first try; only a longer one is asked for again.
  CHAR16 first[kFirstTryChars];
  UINTN size = sizeof(first);
  const EFI_STATUS status = hiiString->GetString(hiiString, language, handle, id, first, &size, nullptr);
  if (status == EFI_SUCCESS) {
    if (size < sizeof(CHAR16) || size > sizeof(first)) return nullptr;
    PoolPtr<CHAR16> text(static_cast<CHAR16*>(AllocateZeroPool(size)));
    if (!text) return nullptr;
    CopyMem(text.Get(), first, size);
    text.Get()[size / sizeof(CHAR16) - 1] = 0;
    return text.Release();
  }
  if (status != EFI_BUFFER_TOO_SMALL) return nullptr;
  PoolPtr<CHAR16> text(static_cast<CHAR16*>(AllocateZeroPool(size)));
  if (!text || EFI_ERROR(hiiString->GetString(hiiString, language, handle, id, text.Get(), &size, nullptr)))
    return nullptr;
  return text.Release();
}

}  // namespace

CHAR8* HiiGetSupportedLanguages(EFI_HII_HANDLE HiiHandle) {
  auto* hiiString = HiiStringProtocol();
  if (HiiHandle == nullptr || hiiString == nullptr) return nullptr;
  CHAR8 first[kFirstTryLanguages];
  UINTN size = sizeof(first);
  const EFI_STATUS status = hiiString->GetLanguages(hiiString, HiiHandle, first, &size);
  if (status == EFI_SUCCESS) {
    if (size > sizeof(first)) return nullptr;
    PoolPtr<CHAR8> languages(static_cast<CHAR8*>(AllocateZeroPool(size + 1)));
    if (languages) CopyMem(languages.Get(), first, size);
    return languages.Release();
  }
  if (status != EFI_BUFFER_TOO_SMALL) return nullptr;
  PoolPtr<CHAR8> languages(static_cast<CHAR8*>(AllocateZeroPool(size + 1)));
  if (!languages || EFI_ERROR(hiiString->GetLanguages(hiiString, HiiHandle, languages.Get(), &size))) return nullptr;
  return languages.Release();
}

EFI_STRING HiiGetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR8* Language) {
  auto* hiiString = HiiStringProtocol();
  if (HiiHandle == nullptr || StringId == 0 || hiiString == nullptr) return nullptr;
  PoolPtr<CHAR8> supported(HiiGetSupportedLanguages(HiiHandle));
  if (!supported) return nullptr;
  PoolPtr<CHAR8> platformLanguage;
  GetEfiGlobalVariable2(u"PlatformLang", reinterpret_cast<VOID**>(platformLanguage.OutParam()), nullptr);

  // Language and the platform value may be NULL; FindLanguage rejects NULL and empty entries, so
  // the loop moves on.
  const CHAR8* preferences[] = {Language, platformLanguage.Get(), "en-US"};
  CHAR8 chosen[kMaxLanguageLength];
  for (const CHAR8* wanted : preferences) {
    if (!FindLanguage(supported.Get(), wanted, chosen)) continue;
    if (EFI_STRING text = GetStringIn(hiiString, HiiHandle, StringId, chosen)) return text;
  }
  // Last resort: the first listed language, whatever it is.
  NextLanguage(supported.Get(), chosen);
  return chosen[0] != 0 ? GetStringIn(hiiString, HiiHandle, StringId, chosen) : nullptr;
}

EFI_STRING_ID HiiSetString(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16* String,
                           const CHAR8* SupportedLanguages) {
  auto* hiiString = HiiStringProtocol();
  if (HiiHandle == nullptr || String == nullptr || hiiString == nullptr) return 0;
  PoolPtr<CHAR8> allLanguages;
  if (SupportedLanguages == nullptr) {
    allLanguages.Reset(HiiGetSupportedLanguages(HiiHandle));
    if (!allLanguages) return 0;
    SupportedLanguages = allLanguages.Get();
  }
  CHAR8 language[kMaxLanguageLength];
  for (const CHAR8* p = SupportedLanguages; *p != 0;) {
    p = NextLanguage(p, language);
    if (language[0] == 0) continue;
    // With StringId 0, NewString stores the new id in StringId, so later tags take the SetString
    // branch and share that id. A failure returns 0 at once; languages already handled keep their
    // text.
    const EFI_STATUS status =
        StringId == 0 ? hiiString->NewString(hiiString, HiiHandle, &StringId, language, nullptr, String, nullptr)
                      : hiiString->SetString(hiiString, HiiHandle, StringId, language, String, nullptr);
    if (EFI_ERROR(status)) return 0;
  }
  return StringId;
}
