#include "lib/pcd_token.h"

namespace {

// A database far larger than any platform's; a walk that does not end by then never will.
constexpr UINTN kMaxTokens = 65536;

// Both PCD protocols walk a space alike: 0 asks for the first token, 0 back is the end.
template <typename GetNext> BOOLEAN Walk(GetNext Next, const EFI_GUID* Guid, UINTN Token) {
  if (Token == 0) return FALSE;
  UINTN next = 0;
  for (UINTN i = 0; i < kMaxTokens; ++i) {
    if (EFI_ERROR(Next(Guid, &next)) || next == 0) return FALSE;  // unknown space, or the end
    if (next == Token) return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOLEAN PcdTokenDefined(EFI_PCD_PROTOCOL* Pcd, const EFI_GUID* Guid, UINTN Token) {
  return Pcd != nullptr && Walk(Pcd->GetNextToken, Guid, Token);
}

BOOLEAN PcdBooleanDefined(EFI_PCD_PROTOCOL* Pcd, const EFI_GUID* Guid, UINTN Token) {
  return PcdTokenDefined(Pcd, Guid, Token) && Pcd->GetSize(Guid, Token) == 1;
}

BOOLEAN PcdBooleanDefined(PCD_PROTOCOL* Pcd, UINTN Token) {
  return Pcd != nullptr && Walk(Pcd->GetNextToken, nullptr, Token) && Pcd->GetSize(Token) == 1;
}
