#include "lib/pcd_token.h"

namespace {

// A database far larger than any platform's; a walk that does not end by then never will.
constexpr UINTN kMaxTokens = 65536;

}  // namespace

BOOLEAN PcdTokenDefined(EFI_PCD_PROTOCOL* Pcd, const EFI_GUID* Guid, UINTN Token) {
  if (Pcd == nullptr || Token == 0) return FALSE;
  UINTN next = 0;  // 0 asks for the first token of the space
  for (UINTN i = 0; i < kMaxTokens; ++i) {
    if (EFI_ERROR(Pcd->GetNextToken(Guid, &next)) || next == 0) return FALSE;  // unknown space, or the end
    if (next == Token) return TRUE;
  }
  return FALSE;
}
