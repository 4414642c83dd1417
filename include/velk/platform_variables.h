// The namespaces of the platform's own UEFI variables.
#pragma once
#include "uefi/base.h"

// "VelkCpr", "VELK_BootOptions", "PlatformSupport", "CameraInfo" and the other platform variables.
constexpr EFI_GUID PLATFORM_VARIABLE_GUID = {
    0xfb3b9ece, 0x4aba, 0x4933, {0xb4, 0x9d, 0xb4, 0xd6, 0x7d, 0x89, 0x23, 0x51}};

// The factory data: "FactoryConfig", "FactoryConfigFlags", "BuildId", "VELK_MUD", "E83D2AA9".
constexpr EFI_GUID FACTORY_DATA_GUID = {
    0x20ab3eb1, 0x3c8f, 0x4a4c, {0xb8, 0x7e, 0x37, 0x24, 0x26, 0x06, 0x6d, 0x97}};
