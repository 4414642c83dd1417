// The volatile flag variables the forms test in their suppress and grey-out conditions,
// rebuilt at every boot.
#pragma once
#include "uefi/base.h"

constexpr UINT32 SETUP_VOLATILE_ATTRIBUTES = 0x6;  // boot-service and runtime access

constexpr UINTN SETUP_MISC_MEM_FLAGS_SIZE = 6;
constexpr UINTN SETUP_MEM_FLAGS_SIZE = 6;
constexpr UINTN SECURITY_MEM_FLAGS_SIZE = 11;

// Writes a per-boot variable under PLATFORM_VARIABLE_GUID with SETUP_VOLATILE_ATTRIBUTES. A
// variable service refuses a write whose attributes differ from the stored variable's (a
// non-volatile one left by an older firmware or a tool): such a variable is deleted and the
// volatile one written in its place, so the value is what this boot wrote.
VOID SetSetupVolatileVariable(const CHAR16* Name, UINTN Size, VOID* Data);

// "SetupMiscMemFlags", "SetupMemFlags", "SecurityMemFlags" and, only where they cannot be
// read as they are, the four display variables another component may have set.
VOID SeedDisplayFlags();
