// EFI_HII_CONFIG_ROUTING_PROTOCOL functions: caller-facing pointers and pool strings
// around the router and the configuration-string conversions.
#include <algorithm>
#include <string_view>

#include "platform/host/hii/config_routing.h"
#include "platform/host/hii/config_string.h"
#include "platform/host/hii/hii_protocols.h"

namespace host::hii {
namespace {

EFI_BOOT_SERVICES* BootServicesOf(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This) {
  return ServicesOf(This).bootServices;
}
ConfigRouter RouterOf(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This) {
  return ConfigRouter(ServicesOf(This).bootServices, ServicesOf(This).database);
}
// Progress results point into the caller's own string, not into a pool copy, so they live as long
// as that string does. The const is cast away only because the protocol's out parameter is an
// EFI_STRING.
EFI_STRING At(const CHAR16* text, size_t index) { return const_cast<EFI_STRING>(text + index); }

// Hands `text` to the caller as a pool string.
EFI_STATUS GiveString(EFI_BOOT_SERVICES* bs, const std::u16string& text, EFI_STRING* out) {
  *out = PoolString(bs, text);
  return *out ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI ExportConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, EFI_STRING* results) {
  if (This == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *results = nullptr;
  std::u16string all;
  const EFI_STATUS status = RouterOf(This).Export(all);
  if (EFI_ERROR(status)) return status;
  return GiveString(BootServicesOf(This), all, results);
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* request,
                                EFI_STRING* progress, EFI_STRING* results) {
  if (This == nullptr || progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *results = nullptr;
  if (request == nullptr) {  // everything, as ExportConfig gives it
    *progress = nullptr;
    return ExportConfig(This, results);
  }
  size_t index = 0;
  std::u16string answer;
  // The router moves `index` as it works, and `progress` is set from it before the status is
  // tested, so a failed request still tells the caller where processing stood.
  const EFI_STATUS status = RouterOf(This).Extract(request, index, answer);
  *progress = At(request, index);
  if (EFI_ERROR(status)) return status;
  return GiveString(BootServicesOf(This), answer, results);
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* configuration,
                              EFI_STRING* progress) {
  if (This == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  if (configuration == nullptr) {
    *progress = nullptr;
    return EFI_INVALID_PARAMETER;
  }
  size_t index = 0;
  const EFI_STATUS status = RouterOf(This).Route(configuration, index);
  *progress = At(configuration, index);
  return status;
}

EFI_STATUS EFIAPI BlockToConfigThunk(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* request,
                                     const UINT8* block, UINTN blockSize, EFI_STRING* config, EFI_STRING* progress) {
  if (This == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<EFI_STRING>(request);
  // `progress` is already set to the start of the request here, so these failures report that
  // nothing was consumed.
  if (request == nullptr || block == nullptr || config == nullptr) return EFI_INVALID_PARAMETER;
  *config = nullptr;
  BlockToConfigResult result = BlockToConfig(request, std::span(block, blockSize));
  *progress = At(request, result.status.progress);
  if (EFI_ERROR(result.status.status)) return result.status.status;
  return GiveString(BootServicesOf(This), result.config, config);
}

EFI_STATUS EFIAPI ConfigToBlockThunk(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* response,
                                     UINT8* block, UINTN* blockSize, EFI_STRING* progress) {
  if (This == nullptr || progress == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<EFI_STRING>(response);
  // A null block is accepted when the size is 0. The conversion then runs on an empty span and can
  // still report the size it needs.
  if (response == nullptr || blockSize == nullptr || (block == nullptr && *blockSize > 0))
    return EFI_INVALID_PARAMETER;
  const ConfigToBlockResult result = ConfigToBlock(response, std::span(block, block ? *blockSize : 0));
  *progress = At(response, result.status.progress);
  const EFI_STATUS status = result.status.status;
  // The caller's size is replaced on success and on EFI_BUFFER_TOO_SMALL, and only if the
  // conversion worked the size out. After other errors it keeps the value passed in.
  if ((status == EFI_SUCCESS || status == EFI_BUFFER_TOO_SMALL) && result.sizeKnown) *blockSize = result.blockSize;
  return status;
}

// The part of a multi-string that names this store and alternate configuration: its
// header, then its body without the ALTCFG pair.
EFI_STATUS EFIAPI GetAltConfig(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, const CHAR16* response,
                               const EFI_GUID* guid, const CHAR16* name, const EFI_DEVICE_PATH_PROTOCOL* devicePath,
                               const UINT16* altCfgId, EFI_STRING* altCfgResp) {
  if (This == nullptr || response == nullptr || altCfgResp == nullptr) return EFI_INVALID_PARAMETER;
  *altCfgResp = nullptr;
  Bytes path;
  if (devicePath) {
    path = DevicePathBytes(devicePath);
    // A path that yields no bytes is an error of the caller. It must not go on to the comparison
    // with the header paths below.
    if (path.empty()) return EFI_INVALID_PARAMETER;
  }
  std::u16string wantedAlt;  // "&ALTCFG=" and the id as four lower-case hex digits
  if (altCfgId) {
    wantedAlt = u"&ALTCFG=";
    // Takes the id four bits at a time from the top, so leading zeros are kept: 0x001F gives 0, 0,
    // 1, f and the text "&ALTCFG=001f".
    for (int shift = 12; shift >= 0; shift -= 4) wantedAlt.push_back(u"0123456789abcdef"[(*altCfgId >> shift) & 0xF]);
  }
  auto lower = [](CHAR16 c) { return (c >= u'A' && c <= u'Z') ? static_cast<CHAR16>(c - u'A' + u'a') : c; };
  auto sameText = [&](std::u16string_view a, std::u16string_view b) {
    // The four-iterator form of std::equal also compares lengths, so a shorter piece of text never
    // matches.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](CHAR16 x, CHAR16 y) { return lower(x) == lower(y); });
  };
  const std::u16string_view text(response);
  for (const ConfigPart& part : SplitMultiConfig(text)) {
    const std::u16string_view piece = text.substr(part.start, part.length);
    ConfigHeader header;
    // One malformed header fails the whole call, even if a later part would match. Parts behind
    // the first match are not parsed.
    if (EFI_ERROR(ParseConfigHeader(piece, header).status)) return EFI_INVALID_PARAMETER;
    // A null guid, name or device path matches every part. The name is compared exactly, unlike
    // the ALTCFG text.
    if ((guid && !(header.guid == *guid)) || (name && header.name != name) || (devicePath && header.path != path))
      continue;
    std::u16string_view body = piece.substr(header.length);
    const bool hasAlt = body.starts_with(u"&ALTCFG=");
    // Without an id only parts that have no ALTCFG pair right after the header qualify; with an id
    // only parts that have one do.
    if (hasAlt != (altCfgId != nullptr)) continue;
    if (hasAlt) {
      const std::u16string_view alt = body.substr(0, wantedAlt.size());
      // The id must be followed by '&' or by the end of the part. Otherwise "&ALTCFG=001f0" would
      // pass for id 0x001F.
      if (!sameText(alt, wantedAlt) || (body.size() > alt.size() && body[alt.size()] != u'&')) continue;
      body.remove_prefix(alt.size());
    }
    // A part made of a header, "&ALTCFG=001f" and "&OFFSET=0" is returned as the header and
    // "&OFFSET=0". The first matching part wins.
    std::u16string found(piece.substr(0, header.length));
    found += body;
    return GiveString(BootServicesOf(This), found, altCfgResp);
  }
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_HII_CONFIG_ROUTING_PROTOCOL MakeConfigRoutingProtocol() {
  // The members are filled by position, so this order must follow the protocol structure's
  // declaration.
  return {ExtractConfig, ExportConfig, RouteConfig, BlockToConfigThunk, ConfigToBlockThunk, GetAltConfig};
}

}  // namespace host::hii
