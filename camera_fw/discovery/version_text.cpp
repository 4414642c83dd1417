#include "camera_fw/discovery/version_text.h"

#include "camera_fw/discovery/camera_count.h"
#include "camera_fw/discovery/camera_info.h"
#include "camera_fw/discovery/camera_naming.h"
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/unicode_string.h"
#include "velk/platform_variables.h"

namespace {
constexpr UINTN kTextCharacters = 50;
constexpr UINTN kCopiedCharacters = 100;  // at most, with the terminator
constexpr const CHAR16* kVersionVariable = u"CommonBuiltInDevsFwV";
}  // namespace

VOID CameraBuildVersionText(const CAMERA_INFO& Info, CHAR16* Text, UINTN TextCharacters) {
  const UINT8 cameras = CameraCount();
  Text[0] = 0;
  BOOLEAN first = TRUE;
  for (const CAMERA_ENTRY& entry : Info.Entry) {
    if (!CameraEntryPresent(entry)) continue;
    if (!first) StrCatS(Text, TextCharacters, u"\r\n\t");
    CHAR16 line[32];
    CameraVersionLine(entry, cameras, line, ARRAY_SIZE(line));
    StrCatS(Text, TextCharacters, line);
    first = FALSE;
  }
}

EFI_STATUS CameraWriteVersionText(const CAMERA_INFO& Info) {
  CHAR16 text[kTextCharacters];
  CameraBuildVersionText(Info, text, ARRAY_SIZE(text));
  // The whole buffer starts zeroed, so that a missing or short variable never writes
  // stale memory into the bytes it did not have.
  UINT8 buffer[CAMERA_FW_VERSION_SIZE];
  ZeroMem(buffer, sizeof(buffer));
  UINTN size = sizeof(buffer);
  UINT32 attributes = 0;
  if (EFI_ERROR(gRT->GetVariable(kVersionVariable, &PLATFORM_VARIABLE_GUID, &attributes, &size, buffer)))
    ZeroMem(buffer, sizeof(buffer));
  const UINTN characters = velk::min(StrLen(text) + 1, kCopiedCharacters);
  CopyMem(buffer, text, characters * sizeof(CHAR16));
  return gRT->SetVariable(kVersionVariable, &PLATFORM_VARIABLE_GUID, CAMERA_FW_VERSION_ATTRIBUTES, sizeof(buffer),
                          buffer);
}
