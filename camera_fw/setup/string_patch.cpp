#include "camera_fw/setup/string_patch.h"

#include "camera_fw/discovery/camera_count.h"
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/discovery/camera_naming.h"
#include "camera_fw/setup/string_ids.h"
#include "lib/ascii_string.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/hii.h"
#include "lib/pool.h"
#include "lib/protocol_cache.h"
#include "lib/unicode_string.h"
#include "velk/setup_forms.h"

namespace {
constinit ProtocolCache mFormSetHandles = {&SETUP_FORMSET_HANDLE_PROTOCOL_GUID};
constexpr const CHAR8* kHiddenLanguagePrefix = "x-UEFI";
}  // namespace

EFI_STRING_ID CameraFindString(EFI_HII_HANDLE HiiHandle, const CHAR16* Text) {
  const EFI_STRING_ID last = HiiLastStringId(HiiHandle);
  for (UINTN id = 1; id <= last; ++id) {
    CHAR16* string = HiiGetString(HiiHandle, static_cast<EFI_STRING_ID>(id), "en-US");
    const BOOLEAN match = string != nullptr && StrCmp(string, Text) == 0;
    FreePool(string);
    if (match) return static_cast<EFI_STRING_ID>(id);
  }
  return 0;
}

VOID CameraSetStringInAllLanguages(EFI_HII_HANDLE HiiHandle, EFI_STRING_ID StringId, const CHAR16* Text) {
  CHAR8* languages = HiiGetSupportedLanguages(HiiHandle);
  if (languages == nullptr) return;
  for (CHAR8* language = languages; *language != 0;) {
    CHAR8* end = language;
    while (*end != 0 && *end != ';') ++end;
    const BOOLEAN last = *end == 0;
    *end = 0;
    if (AsciiStrnCmp(language, kHiddenLanguagePrefix, AsciiStrLen(kHiddenLanguagePrefix)) != 0)
      HiiSetString(HiiHandle, StringId, Text, language);
    if (last) break;
    language = end + 1;
  }
  FreePool(languages);
}

VOID CameraPatchStrings() {
  CAMERA_INFO info;
  if (EFI_ERROR(CameraInfoRead(&info))) return;
  auto* formSets = LocateCached<SETUP_FORMSET_HANDLE_PROTOCOL>(mFormSetHandles);
  if (formSets == nullptr) return;
  EFI_HII_HANDLE main = formSets->GetFormSetHiiHandle(&SETUP_MAIN_FORMSET_GUID);
  if (main == nullptr) return;
  const UINT8 cameras = CameraCount();
  for (const CAMERA_ENTRY& entry : info.Entry) {
    if (!CameraEntryPresent(entry)) continue;
    const EFI_STRING_ID id = CameraFindString(main, CameraPlaceholder(entry, cameras));
    if (id == 0) continue;
    CHAR16 line[32];
    CameraVersionLine(entry, cameras, line, ARRAY_SIZE(line));
    CameraSetStringInAllLanguages(main, id, line);
  }
}

VOID EFIAPI CameraOnSetupEnter(EFI_EVENT Event, VOID* Context) {
  (VOID) Context;
  CameraPatchStrings();
  gBS->CloseEvent(Event);
}
