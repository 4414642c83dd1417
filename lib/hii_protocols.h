// The HII protocols the helpers use, each located on first use.
#pragma once
#include "uefi/protocol/form_browser2.h"
#include "uefi/protocol/hii_config_routing.h"
#include "uefi/protocol/hii_database.h"
#include "uefi/protocol/hii_string.h"

EFI_HII_DATABASE_PROTOCOL* HiiDatabase();
EFI_HII_STRING_PROTOCOL* HiiStringProtocol();
EFI_HII_CONFIG_ROUTING_PROTOCOL* HiiConfigRouting();
EFI_FORM_BROWSER2_PROTOCOL* FormBrowser2();
