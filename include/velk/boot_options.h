// What the platform adds to UEFI load options and boot order, shared by the firmware
// components that write and read them: the class trailer after every Boot####/Driver####
// variable written here, and the platform boot-order tables under PLATFORM_VARIABLE_GUID.
#pragma once
#include <stddef.h>

#include "uefi/base.h"

// ---- Class trailer: the last 8 bytes of a load-option variable ---------------------------
constexpr UINT32 LOAD_OPTION_TRAILER_SIGNATURE = 0x48505349;  // the bytes "ISPH"

struct LOAD_OPTION_CLASS_TRAILER {
  UINT32 ClassFlags;
  UINT32 Signature;  // LOAD_OPTION_TRAILER_SIGNATURE
};
static_assert(sizeof(LOAD_OPTION_CLASS_TRAILER) == 8 && offsetof(LOAD_OPTION_CLASS_TRAILER, Signature) == 4);

// Bits 3..10 of the class flags hold the option's class.
constexpr UINT32 LOAD_OPTION_CLASS_MASK = 0x7F8;
constexpr UINT32 LOAD_OPTION_CLASS_SHIFT = 3;
// Class 1 options boot only over the network or when "VELK_BootOptions" allows them.
constexpr UINT32 LOAD_OPTION_CLASS_RESTRICTED = 1;
// Set: the option never boots.
constexpr UINT32 LOAD_OPTION_CLASS_FLAG_BLOCKED = 1u << 27;

// ---- "VELK_UefiBootOrder" (NV | BS | RT, 104 bytes) -------------------------------------
constexpr CHAR16 VELK_UEFI_BOOT_ORDER_NAME[] = u"VELK_UefiBootOrder";
constexpr UINTN VELK_BOOT_ORDER_MAX_ENTRIES = 25;

#pragma pack(push, 1)
struct VELK_UEFI_BOOT_ORDER {
  UINT16 Count;                                        // entries in use, at most 25
  UINT8 Order[VELK_BOOT_ORDER_MAX_ENTRIES];            // 1-based positions into the arrays below
  UINT16 OptionNumbers[VELK_BOOT_ORDER_MAX_ENTRIES];   // Boot#### numbers
  UINT8 FastBootResetArmed;                            // non-zero: the fast-boot reset event is set up
  UINT8 CleanUpDisabled;                               // non-zero: the boot-order clean-up is not done
  UINT8 Enabled[VELK_BOOT_ORDER_MAX_ENTRIES];          // 0 = the entry may not boot
};
#pragma pack(pop)
static_assert(sizeof(VELK_UEFI_BOOT_ORDER) == 104);
static_assert(offsetof(VELK_UEFI_BOOT_ORDER, Order) == 2 && offsetof(VELK_UEFI_BOOT_ORDER, OptionNumbers) == 27);
static_assert(offsetof(VELK_UEFI_BOOT_ORDER, FastBootResetArmed) == 77 &&
              offsetof(VELK_UEFI_BOOT_ORDER, CleanUpDisabled) == 78 && offsetof(VELK_UEFI_BOOT_ORDER, Enabled) == 79);

// ---- "VELK_BootOptions" (6 bytes) --------------------------------------------------------
constexpr CHAR16 VELK_BOOT_OPTIONS_NAME[] = u"VELK_BootOptions";
constexpr UINTN VELK_BOOT_OPTIONS_SIZE = 6;
constexpr UINTN VELK_BOOT_OPTIONS_FAST_BOOT = 2;         // the Fast Boot setting
constexpr UINTN VELK_BOOT_OPTIONS_RESTRICTED_CLASS = 4;  // non-zero: class-1 options may boot
constexpr UINTN VELK_BOOT_OPTIONS_USB_BOOT = 5;          // non-zero: USB boot allowed

// File systems carrying this protocol are skipped by the removable-media boot unless the
// path leads over USB.
constexpr EFI_GUID REMOVABLE_BOOT_EXCLUDED_PROTOCOL_GUID = {
    0xe03fcec9, 0xf871, 0x4cae, {0xbb, 0xc3, 0x34, 0x6e, 0xe3, 0x20, 0x79, 0xf0}};

// Optional-data tags of an option that receives the recovery request data as load options.
constexpr UINT16 LOAD_OPTION_REQUEST_TAG_A = 0x00F0;
constexpr UINT16 LOAD_OPTION_REQUEST_TAG_B = 0x0F11;
constexpr UINTN LOAD_OPTION_REQUEST_DATA_SIZE = 32;  // the request data after the tag
constexpr UINTN LOAD_OPTION_REQUEST_BLOCK_SIZE = 2 + LOAD_OPTION_REQUEST_DATA_SIZE;
