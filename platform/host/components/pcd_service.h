// The platform configuration database: dynamic tokens in the default token space and in
// named token spaces, served as the PI EFI_PCD_PROTOCOL (token-space forms; a NULL space
// is the default one) and as the token-number PCD_PROTOCOL (plain calls: the default space;
// Ex calls: a named one). Values come from the platform description; a Set of a token the
// description did not declare adds it, as a dynamic token would be. Pointer tokens are not
// modelled: GetPtr gives NULL and SetPtr EFI_UNSUPPORTED.
#pragma once
#include <array>
#include <map>
#include <optional>
#include <vector>

#include "platform/host/platform.h"
#include "uefi/protocol/pcd.h"

namespace host {

enum class PcdWidth : UINT8 { Boolean = 0, Uint8 = 1, Uint16 = 2, Uint32 = 4, Uint64 = 8 };

class PcdDatabase {
 public:
  // Space NULL is the default token space.
  void Define(const EFI_GUID* space, UINTN token, PcdWidth width, UINT64 value);
  // nullopt when the token is unknown or has another width.
  std::optional<UINT64> Get(const EFI_GUID* space, UINTN token, PcdWidth width) const;
  // EFI_INVALID_PARAMETER when the token exists with another width. Calls the callbacks
  // registered for the token after the change.
  EFI_STATUS Set(const EFI_GUID* space, UINTN token, PcdWidth width, UINT64 value);
  // Byte size of the token's value; 0 when unknown.
  UINTN Size(const EFI_GUID* space, UINTN token) const;

  // *token 0 starts the walk; 0 comes back after the last token. EFI_NOT_FOUND for an
  // unknown space or token.
  EFI_STATUS NextToken(const EFI_GUID* space, UINTN* token) const;
  // *space NULL starts the walk of the named spaces; NULL comes back after the last.
  EFI_STATUS NextTokenSpace(const EFI_GUID** space) const;

  typedef VOID(EFIAPI* Callback)(const EFI_GUID* Guid, UINTN Token, VOID* Data, UINTN Size);
  EFI_STATUS AddCallback(const EFI_GUID* space, UINTN token, Callback callback);
  EFI_STATUS RemoveCallback(const EFI_GUID* space, UINTN token, Callback callback);

  void SetSku(UINTN sku) { sku_ = sku; }
  UINTN Sku() const { return sku_; }

 private:
  using SpaceKey = std::array<UINT8, 16>;  // all zero: the default space
  struct Token {
    PcdWidth width;
    UINT64 value;
    std::vector<Callback> callbacks;
  };
  struct Space {
    EFI_GUID guid;
    std::map<UINTN, Token> tokens;
  };
  static SpaceKey KeyOf(const EFI_GUID* space);
  const Token* Find(const EFI_GUID* space, UINTN token) const;
  Token* Find(const EFI_GUID* space, UINTN token);

  std::map<SpaceKey, Space> spaces_;
  UINTN sku_ = 0;
};

// Creates the database for `platform` and installs both PCD protocols on a handle of their
// own. Replaces the database of an earlier platform.
PcdDatabase& InstallPcdService(Platform& platform);
// The database installed last; aborts when none is.
PcdDatabase& CurrentPcds();

}  // namespace host
