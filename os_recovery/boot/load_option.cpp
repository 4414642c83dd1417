/*
 * Converts load options between their in-memory form and the bytes of Boot#### and Driver####
 * variables. Those bytes are attributes, path length, description, device path, optional data and,
 * last, a class trailer; SerializeLoadOption writes this layout and ParseLoadOption takes it
 * apart. An option owns its description, path, optional data and exit data, which FreeLoadOption
 * releases. Functions that fill an option clear it without freeing, so it must own no buffers when
 * passed in.
 */
#include "os_recovery/boot/load_option.h"

#include "lib/device_path.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "os_recovery/boot/variable_write_report.h"

namespace {

constexpr UINT32 kLoadOptionAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINTN kHeaderSize = sizeof(UINT32) + sizeof(UINT16);  // attributes, file-path-list length
constexpr UINTN kTrailerSize = sizeof(LOAD_OPTION_CLASS_TRAILER);

const CHAR16* TypePrefix(UINT32 OptionType) { return OptionType == LoadOptionTypeDriver ? u"Driver" : u"Boot"; }

// Fields in a variable follow each other without padding, so a value may lie at an address not
// aligned for T; copying its bytes avoids a misaligned read.
template <typename T> T ReadUnaligned(const UINT8* At) {
  T value;
  CopyMem(&value, At, sizeof(value));
  return value;
}

// Returns -1 for a character that is no hex digit, including the terminating zero.
INTN HexDigit(CHAR16 Char) {
  if (Char >= u'0' && Char <= u'9') return Char - u'0';
  if (Char >= u'A' && Char <= u'F') return Char - u'A' + 10;
  if (Char >= u'a' && Char <= u'f') return Char - u'a' + 10;
  return -1;
}

}  // namespace

EFI_STATUS InitializeLoadOption(BOOT_LOAD_OPTION* Option, UINTN OptionNumber, UINT32 OptionType, UINT32 Attributes,
                                const CHAR16* Description, const EFI_DEVICE_PATH_PROTOCOL* FilePath,
                                const UINT8* OptionalData, UINT32 OptionalDataSize) {
  if (Option == nullptr || (OptionType != LoadOptionTypeBoot && OptionType != LoadOptionTypeDriver) ||
      (OptionalData == nullptr && OptionalDataSize != 0))
    return EFI_INVALID_PARAMETER;
  // Clearing first gives the fields not set below, such as ExitData, a null value that
  // FreeLoadOption can handle after a failed allocation.
  ZeroMem(Option, sizeof(*Option));
  Option->OptionNumber = OptionNumber;
  Option->OptionType = OptionType;
  Option->Attributes = Attributes;
  Option->Trailer = {0, LOAD_OPTION_TRAILER_SIGNATURE};
  // Nothing has been allocated yet, so this return leaves no memory behind.
  if (FilePath != nullptr && !IsDevicePathValid(FilePath, 0)) return EFI_INVALID_PARAMETER;
  const CHAR16* description = Description != nullptr ? Description : u"";
  Option->Description = static_cast<CHAR16*>(AllocateCopyPool(StrSize(description), description));
  Option->FilePath = FilePath != nullptr ? DuplicateDevicePath(FilePath) : nullptr;
  if (OptionalDataSize != 0) {
    Option->OptionalData = static_cast<UINT8*>(AllocateCopyPool(OptionalDataSize, OptionalData));
    Option->OptionalDataSize = OptionalDataSize;
  }
  // The allocations are checked together; whichever of them succeeded is freed before the error is
  // returned.
  if (Option->Description == nullptr || (FilePath != nullptr && Option->FilePath == nullptr) ||
      (OptionalDataSize != 0 && Option->OptionalData == nullptr)) {
    FreeLoadOption(Option);
    return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

// Frees what the option owns, not the structure itself, which may be a local variable of the
// caller.
VOID FreeLoadOption(BOOT_LOAD_OPTION* Option) {
  if (Option == nullptr) return;
  FreePool(Option->Description);
  FreePool(Option->FilePath);
  FreePool(Option->OptionalData);
  FreePool(Option->ExitData);
  Option->OptionalDataSize = 0;
  Option->ExitDataSize = 0;
}

// On success the caller owns the buffer in *Data. An option without a path cannot be stored and is
// refused.
EFI_STATUS SerializeLoadOption(const BOOT_LOAD_OPTION* Option, UINT8** Data, UINTN* Size) {
  if (Option == nullptr || Data == nullptr || Size == nullptr || Option->FilePath == nullptr)
    return EFI_INVALID_PARAMETER;
  const UINTN descriptionSize = StrSize(Option->Description != nullptr ? Option->Description : u"");
  const UINTN pathSize = GetDevicePathSize(Option->FilePath);
  // The length is stored in a UINT16, so a longer path would be written with a truncated length.
  if (pathSize == 0 || pathSize > 0xFFFF) return EFI_INVALID_PARAMETER;
  // With the description "OS", a path of 40 bytes and 2 bytes of optional data this is 6 + 6 + 40
  // + 2 = 54 bytes plus the trailer.
  const UINTN size = kHeaderSize + descriptionSize + pathSize + Option->OptionalDataSize + kTrailerSize;
  auto* bytes = static_cast<UINT8*>(AllocateZeroPool(size));
  if (bytes == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT8* at = bytes;
  CopyMem(at, &Option->Attributes, sizeof(UINT32));
  at += sizeof(UINT32);
  const UINT16 pathLength = static_cast<UINT16>(pathSize);
  CopyMem(at, &pathLength, sizeof(pathLength));
  at += sizeof(pathLength);
  // For a null description the zeroed buffer already holds the terminator that descriptionSize
  // counts.
  if (Option->Description != nullptr) CopyMem(at, Option->Description, descriptionSize);
  at += descriptionSize;
  CopyMem(at, Option->FilePath, pathSize);
  at += pathSize;
  if (Option->OptionalDataSize != 0) CopyMem(at, Option->OptionalData, Option->OptionalDataSize);
  at += Option->OptionalDataSize;
  // The signature is written whatever the option holds, so that ParseLoadOption recognises the
  // trailer and keeps it apart from the optional data.
  const LOAD_OPTION_CLASS_TRAILER trailer = {Option->Trailer.ClassFlags, LOAD_OPTION_TRAILER_SIGNATURE};
  CopyMem(at, &trailer, sizeof(trailer));
  *Data = bytes;
  *Size = size;
  return EFI_SUCCESS;
}

// Option must carry its number, type and BootNext flag beforehand, because the data does not
// contain them. The parts are first built in local owners and moved over at the end, so a failure
// frees them and leaves Option unchanged.
EFI_STATUS ParseLoadOption(const UINT8* Data, UINTN Size, BOOT_LOAD_OPTION* Option) {
  if (Data == nullptr || Option == nullptr || Size <= kHeaderSize) return EFI_INVALID_PARAMETER;
  const UINT32 attributes = ReadUnaligned<UINT32>(Data);
  const UINT16 pathLength = ReadUnaligned<UINT16>(Data + sizeof(UINT32));
  // The description must end inside the variable.
  UINTN descriptionEnd = kHeaderSize;
  // Two bytes must remain for each character read. For "OS" the characters lie at 6 and 8 and the
  // terminator at 10, so the path starts at 12.
  while (descriptionEnd + 1 < Size && ReadUnaligned<CHAR16>(Data + descriptionEnd) != 0)
    descriptionEnd += sizeof(CHAR16);
  if (descriptionEnd + 1 >= Size) return EFI_INVALID_PARAMETER;
  const UINTN pathOffset = descriptionEnd + sizeof(CHAR16);
  // Rejects a path length that reaches past the data; this also keeps the tail size below from
  // wrapping around.
  if (pathLength == 0 || pathOffset + pathLength > Size) return EFI_INVALID_PARAMETER;

  // The file-path list, copied so that its nodes are read aligned and within its length.
  PoolPtr<EFI_DEVICE_PATH_PROTOCOL> path(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(
      AllocateCopyPool(pathLength, Data + pathOffset)));
  if (!path) return EFI_OUT_OF_RESOURCES;
  if (!IsDevicePathValid(path.Get(), pathLength)) return EFI_INVALID_PARAMETER;

  // The tail is optional data, unless it ends in the class trailer.
  const UINTN tailOffset = pathOffset + pathLength;
  UINTN tailSize = Size - tailOffset;
  // Data without a trailer, as other software may write it, gets class flags 0 and a valid
  // signature.
  LOAD_OPTION_CLASS_TRAILER trailer = {0, LOAD_OPTION_TRAILER_SIGNATURE};
  if (tailSize >= kTrailerSize) {
    LOAD_OPTION_CLASS_TRAILER last;
    CopyMem(&last, Data + Size - kTrailerSize, kTrailerSize);
    if (last.Signature == LOAD_OPTION_TRAILER_SIGNATURE) {
      trailer = last;
      // The trailer is taken off, so that the image does not receive it as part of its load
      // options.
      tailSize -= kTrailerSize;
    }
  }
  PoolPtr<UINT8> optionalData;
  if (tailSize != 0) {
    optionalData.Reset(static_cast<UINT8*>(AllocateCopyPool(tailSize, Data + tailOffset)));
    if (!optionalData) return EFI_OUT_OF_RESOURCES;
  }
  // The copied length runs from the header to the path and so includes the terminator.
  PoolPtr<CHAR16> description(static_cast<CHAR16*>(AllocateCopyPool(pathOffset - kHeaderSize, Data + kHeaderSize)));
  if (!description) return EFI_OUT_OF_RESOURCES;

  // Saved across the clearing, which would otherwise wipe what the caller had set.
  const UINTN number = Option->OptionNumber;
  const UINT32 type = Option->OptionType;
  const BOOLEAN bootNext = Option->BootNext;
  ZeroMem(Option, sizeof(*Option));
  Option->OptionNumber = number;
  Option->OptionType = type;
  Option->BootNext = bootNext;
  Option->Attributes = attributes;
  Option->Description = description.Release();
  Option->FilePath = path.Release();
  Option->OptionalData = optionalData.Release();
  Option->OptionalDataSize = static_cast<UINT32>(tailSize);
  Option->Trailer = trailer;
  return EFI_SUCCESS;
}

VOID LoadOptionVariableName(UINT32 OptionType, UINTN OptionNumber, CHAR16 (&Name)[16]) {
  // Number 18 gives "Boot0012". The mask keeps the number to four digits, so even "Driver" with
  // its number and terminator needs 11 of the 16 characters.
  UnicodeSPrint(Name, sizeof(Name), u"%s%04x", TypePrefix(OptionType), static_cast<UINT32>(OptionNumber & 0xFFFF));
}

BOOLEAN ParseLoadOptionVariableName(const CHAR16* Name, UINT32* OptionType, UINTN* OptionNumber) {
  if (Name == nullptr) return FALSE;
  UINT32 type;
  UINTN prefix;
  if (StrnCmp(Name, u"Boot", 4) == 0) {
    type = LoadOptionTypeBoot;
    prefix = 4;
  } else if (StrnCmp(Name, u"Driver", 6) == 0) {
    type = LoadOptionTypeDriver;
    prefix = 6;
  } else {
    return FALSE;
  }
  UINTN number = 0;
  // "BootOrder" fails here at the "O", and "BootCurrent" at the "u" after a valid "C". A name that
  // is too short fails at its terminator, before anything behind it is read.
  for (UINTN i = 0; i < 4; ++i) {
    const INTN digit = HexDigit(Name[prefix + i]);
    if (digit < 0) return FALSE;
    number = number * 16 + static_cast<UINTN>(digit);
  }
  // Exactly four digits are accepted, so "Boot00120" is no option name.
  if (Name[prefix + 4] != 0) return FALSE;
  if (OptionType != nullptr) *OptionType = type;
  if (OptionNumber != nullptr) *OptionNumber = number;
  return TRUE;
}

EFI_STATUS WriteLoadOptionVariable(const BOOT_LOAD_OPTION* Option) {
  // An option without a number has no variable name; AssignLoadOptionNumber has to give it one
  // first.
  if (Option == nullptr || Option->OptionNumber >= LOAD_OPTION_NUMBER_NONE) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT8> data;
  UINTN size = 0;
  EFI_STATUS status = SerializeLoadOption(Option, data.OutParam(), &size);
  if (EFI_ERROR(status)) return status;
  CHAR16 name[16];
  LoadOptionVariableName(Option->OptionType, Option->OptionNumber, name);
  const EFI_GUID global = EFI_GLOBAL_VARIABLE;
  return SetBootVariable(name, &global, kLoadOptionAttributes, size, data.Get());
}

EFI_STATUS ReadLoadOptionVariable(const CHAR16* Name, BOOT_LOAD_OPTION* Option) {
  UINT32 type;
  UINTN number;
  if (Option == nullptr || !ParseLoadOptionVariableName(Name, &type, &number)) return EFI_INVALID_PARAMETER;
  PoolPtr<UINT8> data;
  UINTN size = 0;
  EFI_STATUS status = GetEfiGlobalVariable2(Name, reinterpret_cast<VOID**>(data.OutParam()), &size);
  if (EFI_ERROR(status)) return status;
  // Done only after the variable was read; a missing one leaves Option as it was.
  ZeroMem(Option, sizeof(*Option));
  Option->OptionNumber = number;
  Option->OptionType = type;
  return ParseLoadOption(data.Get(), size, Option);
}

// Number, attributes and class trailer are not compared, so an option that differs only in these
// counts as equal. AssignLoadOptionNumber then reuses the existing number and leaves the stored
// variable as it is.
BOOLEAN LoadOptionsMatch(const BOOT_LOAD_OPTION* First, const BOOT_LOAD_OPTION* Second) {
  if (First->OptionalDataSize != Second->OptionalDataSize) return FALSE;
  if (StrCmp(First->Description != nullptr ? First->Description : u"",
             Second->Description != nullptr ? Second->Description : u"") != 0)
    return FALSE;
  const UINTN pathSize = GetDevicePathSize(First->FilePath);
  // The sizes are compared first, so that CompareMem does not read beyond the shorter path.
  if (pathSize != GetDevicePathSize(Second->FilePath) || CompareMem(First->FilePath, Second->FilePath, pathSize) != 0)
    return FALSE;
  return First->OptionalDataSize == 0 ||
         CompareMem(First->OptionalData, Second->OptionalData, First->OptionalDataSize) == 0;
}
