// Load options in memory and their Boot####/Driver#### variables: the UEFI EFI_LOAD_OPTION
// followed by the platform's 8-byte class trailer.
#pragma once
#include "uefi/uefi.h"
#include "velk/boot_options.h"

constexpr UINTN LOAD_OPTION_NUMBER_NONE = 0x10000;
constexpr UINT32 LOAD_OPTION_ACTIVE = 0x00000001;
constexpr UINT32 LOAD_OPTION_CATEGORY_MASK = 0x00001F00;  // 0 = boot category

enum BOOT_LOAD_OPTION_TYPE : UINT32 {
  LoadOptionTypeBoot = 0,
  LoadOptionTypeDriver = 1,
};

struct BOOT_LOAD_OPTION {
  UINTN OptionNumber;  // LOAD_OPTION_NUMBER_NONE = none yet
  UINT32 OptionType;
  UINT32 Attributes;
  CHAR16* Description;                  // pool
  EFI_DEVICE_PATH_PROTOCOL* FilePath;   // pool
  UINT8* OptionalData;                  // pool, NULL when OptionalDataSize is 0
  UINT32 OptionalDataSize;
  LOAD_OPTION_CLASS_TRAILER Trailer;
  BOOLEAN BootNext;                     // named by "BootNext"
  EFI_STATUS Status;                    // of the last boot
  CHAR16* ExitData;                     // pool, from the image's Exit
  UINTN ExitDataSize;
};

// Fills Option with copies of the given parts and the trailer of an option created here
// (class flags 0). EFI_INVALID_PARAMETER for a type other than boot/driver or a malformed
// path; EFI_OUT_OF_RESOURCES.
EFI_STATUS InitializeLoadOption(BOOT_LOAD_OPTION* Option, UINTN OptionNumber, UINT32 OptionType, UINT32 Attributes,
                                const CHAR16* Description, const EFI_DEVICE_PATH_PROTOCOL* FilePath,
                                const UINT8* OptionalData, UINT32 OptionalDataSize);
VOID FreeLoadOption(BOOT_LOAD_OPTION* Option);

// The variable bytes of Option (EFI_LOAD_OPTION, then the trailer); *Data is pool memory.
EFI_STATUS SerializeLoadOption(const BOOT_LOAD_OPTION* Option, UINT8** Data, UINTN* Size);
// Parses variable bytes; EFI_INVALID_PARAMETER when they are not a valid load option.
// OptionNumber, OptionType and BootNext are left for the caller.
EFI_STATUS ParseLoadOption(const UINT8* Data, UINTN Size, BOOT_LOAD_OPTION* Option);

// "Boot%04X" / "Driver%04X" for Option's type and number.
VOID LoadOptionVariableName(UINT32 OptionType, UINTN OptionNumber, CHAR16 (&Name)[16]);
// The number and type named by a "Boot####"/"Driver####" variable name; FALSE otherwise.
BOOLEAN ParseLoadOptionVariableName(const CHAR16* Name, UINT32* OptionType, UINTN* OptionNumber);

// Writes Option's variable (NV | BS | RT, EFI global namespace); the number must be set.
EFI_STATUS WriteLoadOptionVariable(const BOOT_LOAD_OPTION* Option);
// Reads variable Name into Option (freed by the caller with FreeLoadOption on success).
// EFI_NOT_FOUND when absent, EFI_INVALID_PARAMETER when not a valid load option.
EFI_STATUS ReadLoadOptionVariable(const CHAR16* Name, BOOT_LOAD_OPTION* Option);

// TRUE when the descriptions, file paths and optional data are the same.
BOOLEAN LoadOptionsMatch(const BOOT_LOAD_OPTION* First, const BOOT_LOAD_OPTION* Second);
