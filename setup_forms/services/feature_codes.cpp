#include "setup_forms/services/feature_codes.h"

#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "lib/variables.h"
#include "velk/platform_variables.h"

namespace {

constexpr UINTN kFactoryConfigChars = FACTORY_CONFIG_SIZE / sizeof(CHAR16);
// The last even index a pair may start at: the final characters hold no code.
constexpr UINTN kLastPairIndex = 244;

}  // namespace

BOOLEAN FeatureCodeInFactoryConfig(const CHAR16* Code, const VOID* FactoryConfig, UINTN Size) {
  if (Code == nullptr || StrnLenS(Code, 3) != 2) return FALSE;
  if (FactoryConfig == nullptr || Size != FACTORY_CONFIG_SIZE) return FALSE;
  CHAR16 text[kFactoryConfigChars];
  CopyMem(text, FactoryConfig, sizeof(text));  // the variable need not be CHAR16-aligned
  if (text[0] == 0 || text[1] == 0) return FALSE;
  for (UINTN i = 0; i <= kLastPairIndex; i += 2) {
    if (text[i] == Code[0] && text[i + 1] == Code[1]) return TRUE;
  }
  return FALSE;
}

BOOLEAN FactoryFeatureCodePresent(const CHAR16* Code) {
  VOID* config = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(GetVariable2(u"FactoryConfig", &FACTORY_DATA_GUID, &config, &size))) return FALSE;
  const BOOLEAN present = FeatureCodeInFactoryConfig(Code, config, size);
  FreePool(config);
  return present;
}
