#include "sim/setup_form_defaults.h"

#if VELK_SETUP_FORM_DEFAULTS
#include "hii/mAdvancedForms_defaults.h"
#include "hii/mMainForms_defaults.h"
#include "hii/mSecurityForms_defaults.h"
#include "hii/mUefiDriversForms_defaults.h"
#endif

namespace sim {

std::vector<VARSTORE_DEFAULT_IMAGES> SetupFormDefaultImages() {
#if VELK_SETUP_FORM_DEFAULTS
  return {UEFI_DRIVERS_DEFAULT_IMAGES, ADVANCED_DEFAULT_IMAGES, SECURITY_DEFAULT_IMAGES, MAIN_DEFAULT_IMAGES};
#else
  return {};
#endif
}

}  // namespace sim
