#include "lib/safe_file_name.h"

#include "lib/unicode_string.h"

namespace {

bool IsSeparator(CHAR16 c) { return c == u'/' || c == u'\\'; }

}  // namespace

BOOLEAN IsSafeFileName(const CHAR16* Name, UINTN Length, UINTN MaxLength) {
  if (Name == nullptr || Length == 0 || Length > MaxLength) return FALSE;
  for (UINTN i = 0; i < Length; ++i) {
    const CHAR16 c = Name[i];
    // ASCII only: anything else could fold onto another name on some file system.
    if (c < 0x20 || c >= 0x7F || c == u':' || IsSeparator(c)) return FALSE;
  }
  return Name[Length - 1] != u'.' && Name[Length - 1] != u' ';
}

BOOLEAN IsSafeRelativePath(const CHAR16* Path, UINTN MaxPathLength, UINTN MaxNameLength) {
  if (Path == nullptr || StrnLenS(Path, MaxPathLength + 1) > MaxPathLength) return FALSE;
  const CHAR16* p = Path;
  if (IsSeparator(*p)) ++p;
  while (true) {
    const CHAR16* start = p;
    while (*p != 0 && !IsSeparator(*p)) ++p;
    if (!IsSafeFileName(start, static_cast<UINTN>(p - start), MaxNameLength)) return FALSE;
    if (*p == 0) return TRUE;
    ++p;  // a trailing separator leaves an empty name, which is refused
  }
}
