// Manifest paths: the component-wise overlap test (protected path, keep lists) and the
// check that keeps a path from outside inside its volume.
#include "lib/pool.h"
#include "lib/safe_file_name.h"
#include "lib/unicode_string.h"
#include "os_recovery/transfer/volume_files.h"

namespace {

bool IsSeparator(CHAR16 c) { return c == u'/' || c == u'\\'; }

CHAR16 Normalized(CHAR16 c) {
  if (c == u'\\') return u'/';
  if (c >= u'A' && c <= u'Z') return static_cast<CHAR16>(c - u'A' + u'a');
  return c;
}

}  // namespace

BOOLEAN RecoveryPathOverlaps(const CHAR16* Path, const CHAR16* Reference) {
  if (Path == nullptr || Reference == nullptr) return FALSE;
  // A leading separator still names the volume root: "/efi/velk/devfw" is the protected path.
  while (IsSeparator(*Path)) ++Path;
  UINTN i = 0;
  while (Path[i] != 0 && Reference[i] != 0 && Normalized(Path[i]) == Reference[i]) ++i;
  if (Path[i] == 0 && Reference[i] == 0) return TRUE;  // equal
  if (Reference[i] == 0) return IsSeparator(Path[i]);  // below
  // A leading part: "efi" or "efi/" of "efi/velk/devfw".
  if (Path[i] == 0) return i > 0 && (Reference[i] == u'/' || IsSeparator(Path[i - 1]));
  return FALSE;
}

EFI_STATUS CheckRecoveryPath(const CHAR16* Path) {
  return IsSafeRelativePath(Path, RECOVERY_MAX_PATH_LENGTH, RECOVERY_MAX_COMPONENT_LENGTH) ? EFI_SUCCESS
                                                                                          : EFI_SECURITY_VIOLATION;
}

EFI_STATUS MakeVolumePath(const CHAR16* Path, CHAR16** VolumePath) {
  if (Path == nullptr || VolumePath == nullptr || *VolumePath != nullptr) return EFI_INVALID_PARAMETER;
  if (IsSeparator(*Path)) ++Path;
  const UINTN length = StrLen(Path);
  CHAR16* copy = static_cast<CHAR16*>(AllocatePool((length + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i <= length; ++i) copy[i] = Path[i] == u'/' ? u'\\' : Path[i];
  *VolumePath = copy;
  return EFI_SUCCESS;
}
