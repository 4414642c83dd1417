// Load options as the boot code reads Boot####/Driver#### variables: the bytes parsed, the
// file path shown as text (whole and node by node, display and full form), and a parsed
// option written out again and re-read, which must give the same option.
// Input: the variable's bytes (EFI_LOAD_OPTION, optionally the class trailer).
#include <cstdlib>

#include "fuzz/support/fuzz_platform.h"
#include "lib/device_path.h"
#include "lib/pool.h"
#include "os_recovery/boot/load_option.h"

namespace {

void ShowPath(const EFI_DEVICE_PATH_PROTOCOL* path) {
  for (BOOLEAN displayOnly : {FALSE, TRUE}) {
    for (BOOLEAN shortcuts : {FALSE, TRUE}) {
      CHAR16* text = ConvertDevicePathToText(path, displayOnly, shortcuts);
      FreePool(text);
    }
  }
  // Node by node, up to the end node; a well-formed path was checked by the parser.
  for (const EFI_DEVICE_PATH_PROTOCOL* node = path; !IsDevicePathEnd(node); node = NextDevicePathNode(node))
  {
    CHAR16* text = ConvertDeviceNodeToText(node, FALSE, FALSE);
    FreePool(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::FuzzPlatform platform;
  BOOT_LOAD_OPTION option = {};
  if (EFI_ERROR(ParseLoadOption(data, size, &option))) return 0;
  ShowPath(option.FilePath);
  UINT8* bytes = nullptr;
  UINTN written = 0;
  if (!EFI_ERROR(SerializeLoadOption(&option, &bytes, &written))) {
    BOOT_LOAD_OPTION again = {};
    // What was written from a parsed option parses to the same option.
    if (EFI_ERROR(ParseLoadOption(bytes, written, &again)) || !LoadOptionsMatch(&option, &again) ||
        again.Attributes != option.Attributes)
      std::abort();
    FreeLoadOption(&again);
    FreePool(bytes);
  }
  FreeLoadOption(&option);
  return 0;
}
