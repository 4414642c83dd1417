/*
 * Gives the HII helpers their protocol interfaces, with one cache per protocol that its accessor
 * passes to LocateCached. The caches are constant-initialized, so they need no startup code before
 * the first call. Callers must check the returned pointer for null.
 */
#include "lib/hii_protocols.h"

#include "lib/protocol_cache.h"

namespace {
constinit ProtocolCache mDatabase = {&EFI_HII_DATABASE_PROTOCOL_GUID};
constinit ProtocolCache mString = {&EFI_HII_STRING_PROTOCOL_GUID};
constinit ProtocolCache mConfigRouting = {&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID};
constinit ProtocolCache mFormBrowser2 = {&EFI_FORM_BROWSER2_PROTOCOL_GUID};
}  // namespace

EFI_HII_DATABASE_PROTOCOL* HiiDatabase() { return LocateCached<EFI_HII_DATABASE_PROTOCOL>(mDatabase); }
EFI_HII_STRING_PROTOCOL* HiiStringProtocol() { return LocateCached<EFI_HII_STRING_PROTOCOL>(mString); }
EFI_HII_CONFIG_ROUTING_PROTOCOL* HiiConfigRouting() {
  return LocateCached<EFI_HII_CONFIG_ROUTING_PROTOCOL>(mConfigRouting);
}
EFI_FORM_BROWSER2_PROTOCOL* FormBrowser2() { return LocateCached<EFI_FORM_BROWSER2_PROTOCOL>(mFormBrowser2); }
