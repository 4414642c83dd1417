// The HII packages the driver publishes, each handed out as HiiAddPackages takes it: a
// UINT32 length (counting itself) followed by the package bytes.
#pragma once
#include "velk/setup_forms.h"

// The fifteen string packages in one frame; pool memory the caller frees. NULL without memory.
VOID* NewFramedStringPackages();
// The forms package of the form set at Index (SETUP_FORMSET_INDEX); pool memory the caller
// frees. NULL without memory or for an index out of range.
VOID* NewFramedFormPackage(UINTN Index);
