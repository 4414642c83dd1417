// Compiled with the firmware rules (no C or C++ library headers): the generated headers of every
// tool must be usable by driver code.
#include "hii/mDefaultsForms_defaults.h"
#include "hii/mEveryConstructForms.h"
#include "hii/mEveryConstructStrings.h"
#include "hii/mUiFont.h"
#include "hii/mUiImages.h"
#include "tools/imagepack/image_pack_format.h"

static_assert(sizeof(TEST_CONFIG) == 56);
static_assert(STR_FORMSET_TITLE == 2);
static_assert(DEFAULTS_DEFAULT_IMAGES.Count == 4 && DEFAULTS_DEFAULT_IMAGES.Images[0].Bytes[0] == 2);

const UI_IMAGE_PACK_ENTRY* FindUiImage(UINT32 Number) { return UiImagePackFind(mUiImages, mUiImagesSize, Number); }
