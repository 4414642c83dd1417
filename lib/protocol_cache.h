// A protocol located on first use and kept for later calls. The cache is tied to the boot
// services it came from, so a new platform (as in tests) is asked again. A protocol that is
// not found is looked for again on the next call.
#pragma once
#include "uefi/uefi.h"

struct ProtocolCache {
  const EFI_GUID* guid;
  EFI_BOOT_SERVICES* owner;
  VOID* interface;
};

// A module global: `constinit ProtocolCache mFoo = {&FOO_PROTOCOL_GUID};`
VOID* LocateCachedProtocol(ProtocolCache& Cache);

template <typename Protocol> Protocol* LocateCached(ProtocolCache& Cache) {
  return static_cast<Protocol*>(LocateCachedProtocol(Cache));
}
