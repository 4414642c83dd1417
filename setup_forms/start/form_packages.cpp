#include "setup_forms/start/form_packages.h"

#include "hii/mSetupFormsStrings.h"
#include "lib/pool.h"

// A form set whose source is not in the build yet publishes nothing: its package is empty
// and the start-up stops there as for a failed registration.
#if __has_include("hii/mUefiDriversForms.h")
#include "hii/mUefiDriversForms.h"
#define SETUP_UEFI_DRIVERS_PACKAGE {mUefiDriversForms, mUefiDriversFormsSize}
#else
#define SETUP_UEFI_DRIVERS_PACKAGE {nullptr, 0}
#endif
#if __has_include("hii/mAdvancedForms.h")
#include "hii/mAdvancedForms.h"
#define SETUP_ADVANCED_PACKAGE {mAdvancedForms, mAdvancedFormsSize}
#else
#define SETUP_ADVANCED_PACKAGE {nullptr, 0}
#endif
#if __has_include("hii/mSecurityForms.h")
#include "hii/mSecurityForms.h"
#define SETUP_SECURITY_PACKAGE {mSecurityForms, mSecurityFormsSize}
#else
#define SETUP_SECURITY_PACKAGE {nullptr, 0}
#endif
#if __has_include("hii/mMainForms.h")
#include "hii/mMainForms.h"
#define SETUP_MAIN_PACKAGE {mMainForms, mMainFormsSize}
#else
#define SETUP_MAIN_PACKAGE {nullptr, 0}
#endif

namespace {

struct PackageBytes {
  const UINT8* data;
  UINT32 size;
};

// In registration order (SETUP_FORMSET_INDEX).
constexpr PackageBytes kFormPackages[SetupFormSetCount] = {
    SETUP_UEFI_DRIVERS_PACKAGE,
    SETUP_ADVANCED_PACKAGE,
    SETUP_SECURITY_PACKAGE,
    SETUP_MAIN_PACKAGE,
};

VOID* NewFramed(const PackageBytes& package) {
  if (package.data == nullptr) return nullptr;
  const UINT32 framedSize = sizeof(UINT32) + package.size;
  auto* framed = static_cast<UINT8*>(AllocatePool(framedSize));
  if (framed == nullptr) return nullptr;
  CopyMem(framed, &framedSize, sizeof(framedSize));
  CopyMem(framed + sizeof(UINT32), package.data, package.size);
  return framed;
}

}  // namespace

VOID* NewFramedStringPackages() { return NewFramed({mSetupFormsStrings, mSetupFormsStringsSize}); }

VOID* NewFramedFormPackage(UINTN Index) {
  if (Index >= SetupFormSetCount) return nullptr;
  return NewFramed(kFormPackages[Index]);
}
