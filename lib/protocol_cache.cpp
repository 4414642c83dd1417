/*
 * Looks up a protocol once and reuses the pointer until gLibGeneration changes; a failed lookup
 * stores NULL, so the next call tries again.
 */
#include "lib/protocol_cache.h"

#include "lib/globals.h"

VOID* LocateCachedProtocol(ProtocolCache& Cache) {
  if (gBS == nullptr) return nullptr;
  if (Cache.generation == gLibGeneration && Cache.interface != nullptr) return Cache.interface;
  VOID* interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(Cache.guid, nullptr, &interface))) interface = nullptr;
  Cache.generation = gLibGeneration;
  Cache.interface = interface;
  return interface;
}
