// The platform's "FirmwareUpdate" list as the camera driver reads it when it keeps a copy
// of an update image: the entry of the image type found, its file name turned into a path
// under the system partition's copy folder and the image saved there.
// Input: the variable's bytes (UINT32 count, entries from byte 16). The first entry's
// name is also formatted alone into paths of every room from 0 to 96 characters.
#include <cstring>

#include "camera_fw/update/image_copy.h"
#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "platform/host/usb/usb_cameras.h"
#include "velk/platform_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::FuzzPlatform platform;
  FIRMWARE_UPDATE_ENTRY entry{};
  if (size >= FIRMWARE_UPDATE_ENTRIES_OFFSET + sizeof(entry))
    std::memcpy(&entry, data + FIRMWARE_UPDATE_ENTRIES_OFFSET, sizeof(entry));
  for (UINTN room = 0; room <= 96; room += 8) {
    CHAR16 path[96];
    if (!CameraImageCopyPath(entry, path, room)) continue;
    // A path given out stays inside the copy folder: one name after its prefix, no "..".
    constexpr size_t kPrefix = 16;  // the copy folder, "\\EFI\\VELK\\DEVFW\\"
    for (size_t i = kPrefix; path[i] != 0; ++i)
      if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':' || (path[i] == u'.' && path[i + 1] == u'.'))
        __builtin_trap();
  }

  host::UsbCameraOptions options;
  options.realtekFmpDriver = false;
  host::InstallUsbCameras(*platform, options);
  std::vector<UINT8> variable(data, data + size);
  gRT->SetVariable(const_cast<CHAR16*>(u"FirmwareUpdate"), const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID),
                   EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                   variable.size(), variable.empty() ? nullptr : variable.data());
  static const UINT8 image[] = {'i', 'm', 'a', 'g', 'e'};
  CameraKeepImageCopy(&entry.ImageTypeId, image, sizeof(image));
  return 0;
}
