/*
 * Turns a text index into a string through a table of field offsets. Resolving drops the old set,
 * locates the provider, reads a string id at each offset and keeps the fetched strings in mTexts.
 * Lookups then read only mTexts, mProviderFound and the table, so they return without calling
 * firmware.
 */
#include "setup_ui/core/session_strings.h"

#include <stddef.h>

#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "velk/setup_string_provider.h"

namespace {

// Offsets let one loop read every id, in place of a separate statement for each field of the
// provider's record.
struct TextSource {
  UINTN Offset;            // of the string id in the provider's record
  const CHAR16* Fallback;  // when no provider exists
};

constexpr const CHAR16* kUnresolved = u"***";

// In UI_SESSION_TEXT order.
constexpr TextSource kSources[UiSessionTextCount] = {
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, YesButton), u"Yes"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, NoButton), u"No"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, CancelButton), u"Cancel"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SaveQuestion), u"Save configuration changes?"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, ExitTitle), u"Exit Setup"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText18), kUnresolved},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText20), kUnresolved},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, HelpButton), u"Help"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, BalloonClose), u"Close"},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, GeneralHelp),
     u"Use the arrow keys to choose an item and Enter to change it. Left and Right change the page, Esc goes "
     u"back, F10 leaves setup."},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText54), kUnresolved},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText56), kUnresolved},
    {offsetof(SETUP_STRING_PROVIDER_PROTOCOL, SessionText58), kUnresolved},
};

CHAR16* mTexts[UiSessionTextCount] = {};
BOOLEAN mProviderFound = FALSE;

const SETUP_STRING_PROVIDER_PROTOCOL* LocateProvider() {
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&SETUP_STRING_PROVIDER_PROTOCOL_GUID, nullptr, &interface))) return nullptr;
  return static_cast<const SETUP_STRING_PROVIDER_PROTOCOL*>(interface);
}

}  // namespace

VOID UiResolveSessionTexts() {
  UiReleaseSessionTexts();
  const SETUP_STRING_PROVIDER_PROTOCOL* provider = LocateProvider();
  mProviderFound = provider != nullptr;
  if (provider == nullptr) return;
  for (UINT32 i = 0; i < UiSessionTextCount; ++i) {
    EFI_STRING_ID id = 0;
    CopyMem(&id, reinterpret_cast<const UINT8*>(provider) + kSources[i].Offset, sizeof(id));
    // An id of 0 is not looked up, so no string is stored for it here.
    if (id != 0) mTexts[i] = HiiGetString(provider->Strings, id, nullptr);
  }
}

const CHAR16* UiSessionText(UI_SESSION_TEXT Text) {
  // The index is checked first because it selects from both mTexts and kSources.
  if (Text >= UiSessionTextCount) return kUnresolved;
  if (mTexts[Text] != nullptr) return mTexts[Text];
  // Reached when no string is stored: for UiTextYes this gives "***" if the last resolve found a
  // provider and "Yes" if it found none.
  return mProviderFound ? kUnresolved : kSources[Text].Fallback;
}

VOID UiReleaseSessionTexts() {
  for (CHAR16*& text : mTexts) FreePool(text);
  mProviderFound = FALSE;
}
