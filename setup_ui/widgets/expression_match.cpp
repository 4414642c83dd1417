/*
 * Fetches two strings of one HII handle by their ids and hands them to the collation protocol's
 * wildcard match, giving 0 when something needed for the comparison is absent.
 */
#include "setup_ui/widgets/expression_match.h"

#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "uefi/protocol/unicode_collation.h"

namespace {

constinit ProtocolCache mUnicodeCollation = {&EFI_UNICODE_COLLATION_PROTOCOL2_GUID};

// A string id as the stack holds it; values beyond 16 bits name no string.
PoolPtr<CHAR16> FetchString(EFI_HII_HANDLE HiiHandle, UINT64 Id) {
  // Checked before the cast below, which would turn 0x10001 into the id of another string, 1.
  if (Id == 0 || Id > 0xFFFF) return PoolPtr<CHAR16>();
  return PoolPtr<CHAR16>(HiiGetString(HiiHandle, static_cast<EFI_STRING_ID>(Id), nullptr));
}

}  // namespace

UINT64 UiMatchStrings(EFI_HII_HANDLE HiiHandle, UINT64 StringId, UINT64 PatternId) {
  auto* collation = LocateCached<EFI_UNICODE_COLLATION_PROTOCOL>(mUnicodeCollation);
  if (collation == nullptr || HiiHandle == nullptr) return 0;
  PoolPtr<CHAR16> string = FetchString(HiiHandle, StringId);
  PoolPtr<CHAR16> pattern = FetchString(HiiHandle, PatternId);
  if (!string || !pattern) return 0;
  return collation->MetaiMatch(collation, string.Get(), pattern.Get()) ? 1 : 0;
}
