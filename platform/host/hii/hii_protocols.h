// The protocol instances of the host HII and the state behind them. Each protocol table
// sits at the start of a record that leads back to that state from `This`.
#pragma once
#include "platform/host/hii/hii_database.h"
#include "platform/host/hii/keyboard_layouts.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_image.h"
#include "uefi/protocol/hii_string.h"
#include "uefi/uefi.h"

namespace host::hii {

struct HiiServices;

template <typename Protocol>
struct ProtocolInstance {
  Protocol protocol;
  HiiServices* services;
};

struct HiiServices {
  explicit HiiServices(EFI_BOOT_SERVICES* bootServices);
  EFI_BOOT_SERVICES* bootServices;
  HiiDatabase database;
  KeyboardLayouts keyboardLayouts{database};
  ProtocolInstance<EFI_HII_DATABASE_PROTOCOL> databaseProtocol;
  ProtocolInstance<EFI_HII_STRING_PROTOCOL> stringProtocol;
  ProtocolInstance<EFI_HII_CONFIG_ROUTING_PROTOCOL> routingProtocol;
  ProtocolInstance<EFI_HII_IMAGE_PROTOCOL> imageProtocol;
};

EFI_HII_DATABASE_PROTOCOL MakeDatabaseProtocol();
EFI_HII_STRING_PROTOCOL MakeStringProtocol();
EFI_HII_CONFIG_ROUTING_PROTOCOL MakeConfigRoutingProtocol();
EFI_HII_IMAGE_PROTOCOL MakeImageProtocol();

template <typename Protocol>
HiiServices& ServicesOf(const Protocol* protocol) {
  return *reinterpret_cast<const ProtocolInstance<Protocol>*>(protocol)->services;
}

// Pool copies for results handed to callers; nullptr when the pool is exhausted.
EFI_STRING PoolString(EFI_BOOT_SERVICES* bootServices, const std::u16string& text);

}  // namespace host::hii
