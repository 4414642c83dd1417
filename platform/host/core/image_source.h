// Reading an image file through the simple file system a device path leads to, as
// firmware does for a boot option on a disk ("\efi\boot\bootx64.efi").
#pragma once
#include <string>
#include <vector>

#include "uefi/uefi.h"

namespace host {

class ProtocolDatabase;

// EFI_NOT_FOUND when no handle on the path carries EFI_SIMPLE_FILE_SYSTEM_PROTOCOL (the
// caller then looks on the host file system); otherwise the file's bytes or the error
// of the file system.
EFI_STATUS ReadThroughFileSystem(ProtocolDatabase& protocols, EFI_DEVICE_PATH_PROTOCOL* path, std::string& name,
                                 std::vector<char>& bytes);

}  // namespace host
