// A protocol located on first use and kept for later calls. The cache is tied to the
// VelkLibInit call it was filled after, so a new platform (as in tests, which may land at
// the address of a destroyed one) is asked again. A protocol that is not found is looked
// for again on the next call.
#pragma once
#include "uefi/uefi.h"

struct ProtocolCache {
  const EFI_GUID* guid;
  UINTN generation;  // gLibGeneration when filled; 0 = never
  VOID* interface;
};

// A module global: `constinit ProtocolCache mFoo = {&FOO_PROTOCOL_GUID};`
VOID* LocateCachedProtocol(ProtocolCache& Cache);

template <typename Protocol> Protocol* LocateCached(ProtocolCache& Cache) {
  return static_cast<Protocol*>(LocateCachedProtocol(Cache));
}
