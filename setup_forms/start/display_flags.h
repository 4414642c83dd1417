// The volatile flag variables the forms test in their suppress and grey-out conditions,
// rebuilt at every boot.
#pragma once
#include "uefi/base.h"

constexpr UINT32 SETUP_VOLATILE_ATTRIBUTES = 0x6;  // boot-service and runtime access

constexpr UINTN SETUP_MISC_MEM_FLAGS_SIZE = 6;
constexpr UINTN SETUP_MEM_FLAGS_SIZE = 6;
constexpr UINTN SECURITY_MEM_FLAGS_SIZE = 11;

// "SetupMiscMemFlags", "SetupMemFlags", "SecurityMemFlags" and, only where they cannot be
// read as they are, the four display variables another component may have set.
VOID SeedDisplayFlags();
