// EFI_HII_CONFIG_ROUTING_PROTOCOL: moves configuration strings between callers and the
// drivers that own the settings, and converts between configuration strings and buffers.
#pragma once
#include "uefi/base.h"
#include "uefi/device_path_base.h"
#include "uefi/hii_package.h"

// Describes the routing interface between code that handles settings as text and the drivers that
// store them. ExtractConfig and ExportConfig gather settings into a string, and RouteConfig sends
// a string back to be applied. BlockToConfig and ConfigToBlock help a driver translate between
// such strings and its own binary record, and GetAltConfig picks an alternative configuration,
// such as a set of defaults, out of a response.
constexpr EFI_GUID EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID = {
    0x587e72d7, 0xcc50, 0x4f79, {0x82, 0x09, 0xca, 0x29, 0x1f, 0xc1, 0xa1, 0x0f}};

// Strings returned through Results/Config/AltCfgResp are pool allocations owned by the
// caller. *Progress always points into the string the caller passed.
struct EFI_HII_CONFIG_ROUTING_PROTOCOL;
// On failure *Progress shows how far parsing got, which lets the caller find the element at fault.
typedef EFI_STATUS(EFIAPI* EFI_HII_EXTRACT_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This,
                                                   const CHAR16* Request, EFI_STRING* Progress,
                                                   EFI_STRING* Results);
typedef EFI_STATUS(EFIAPI* EFI_HII_EXPORT_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This, EFI_STRING* Results);
typedef EFI_STATUS(EFIAPI* EFI_HII_ROUTE_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This,
                                                 const CHAR16* Configuration, EFI_STRING* Progress);
// The OFFSET and WIDTH pairs in ConfigRequest select which bytes of Block are turned into values.
typedef EFI_STATUS(EFIAPI* EFI_HII_BLOCK_TO_CONFIG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This,
                                                    const CHAR16* ConfigRequest, const UINT8* Block,
                                                    UINTN BlockSize, EFI_STRING* Config, EFI_STRING* Progress);
// *BlockSize is the size of Block on entry but the highest byte index written on success: one
// element at offset 4 of width 2 gives 5, not 6.
typedef EFI_STATUS(EFIAPI* EFI_HII_CONFIG_TO_BLOCK)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This,
                                                    const CHAR16* ConfigResp, UINT8* Block, UINTN* BlockSize,
                                                    EFI_STRING* Progress);
typedef EFI_STATUS(EFIAPI* EFI_HII_GET_ALT_CFG)(const EFI_HII_CONFIG_ROUTING_PROTOCOL* This,
                                                const CHAR16* ConfigResp, const EFI_GUID* Guid, const CHAR16* Name,
                                                const EFI_DEVICE_PATH_PROTOCOL* DevicePath, const UINT16* AltCfgId,
                                                EFI_STRING* AltCfgResp);

struct EFI_HII_CONFIG_ROUTING_PROTOCOL {
  EFI_HII_EXTRACT_CONFIG ExtractConfig;
  EFI_HII_EXPORT_CONFIG ExportConfig;
  EFI_HII_ROUTE_CONFIG RouteConfig;
  EFI_HII_BLOCK_TO_CONFIG BlockToConfig;
  EFI_HII_CONFIG_TO_BLOCK ConfigToBlock;
  EFI_HII_GET_ALT_CFG GetAltConfig;
};
