/*
 * Runs a probe driver through LoadImage, StartImage, Exit and UnloadImage and checks the handles,
 * status codes and pool memory left behind. The fixture publishes one control structure as a
 * protocol; a test picks the driver's behaviour through its Mode before starting the image and
 * then reads back what the driver recorded there. Load builds the device path for a file on the
 * host, while one test goes through a small in-memory volume whose callbacks share state through
 * gVolume. Failures are checked for what they leave behind as well as for their status.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/core/device_path_util.h"
#include "tests/platform_core/drivers/probe_control.h"
#include "tests/platform_core/platform_fixture.h"
#include "uefi/protocol/loaded_image.h"
#include "uefi/protocol/simple_file_system.h"

namespace {

class CoreImageTest : public PlatformTest {
 protected:
  // Installing on a null handle creates a new one. The interface is the address of the member
  // itself, so a test can change control at any time before StartImage without installing it
  // again.
  void SetUp() override {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(bs->InstallProtocolInterface(&handle, &PROBE_CONTROL_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &control),
              EFI_SUCCESS);
  }
  // The path bytes stay in a member, so DevicePath() remains usable after the call and a test can
  // compare the image's recorded path with them. Each call replaces the bytes of the one before.
  EFI_STATUS Load(const std::string& file, EFI_HANDLE* image) {
    path = host::FilePathDevicePath(file);
    return bs->LoadImage(FALSE, platform.FirmwareImageHandle(), DevicePath(), nullptr, 0, image);
  }
  EFI_DEVICE_PATH_PROTOCOL* DevicePath() { return reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(path.data()); }
  // Only EFI_INVALID_PARAMETER counts as a dead handle. A live handle that merely lacks the
  // loaded-image protocol gives another error and still yields true.
  bool IsHandle(EFI_HANDLE handle) {
    VOID* x;
    return bs->HandleProtocol(handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &x) != EFI_INVALID_PARAMETER;
  }

  PROBE_CONTROL_PROTOCOL control{};
  std::vector<UINT8> path;
};

TEST_F(CoreImageTest, LoadImageInstallsLoadedImageAndStartImageRunsTheEntry) {
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(Load(PROBE_DRIVER_PATH, &image), EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL* info = nullptr;
  ASSERT_EQ(bs->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&info)),
            EFI_SUCCESS);
  EXPECT_EQ(info->Revision, EFI_LOADED_IMAGE_PROTOCOL_REVISION);
  EXPECT_EQ(info->ParentHandle, platform.FirmwareImageHandle());
  EXPECT_EQ(info->SystemTable, platform.SystemTable());
  EXPECT_EQ(info->ImageCodeType, EfiBootServicesCode);
  EXPECT_EQ(info->ImageDataType, EfiBootServicesData);
  ASSERT_NE(info->ImageBase, nullptr);
  EXPECT_GT(info->ImageSize, 0u);
  EXPECT_EQ(host::LastFilePathName(info->FilePath), host::ToUtf16(PROBE_DRIVER_PATH));
  VOID* loadedPath = nullptr;
  ASSERT_EQ(bs->HandleProtocol(image, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, &loadedPath), EFI_SUCCESS);
  // The stored path must be complete, end node included, because path.size() counts the whole
  // buffer built by Load.
  EXPECT_EQ(host::DevicePathSize(static_cast<EFI_DEVICE_PATH_PROTOCOL*>(loadedPath)), path.size());

  control.Mode = ProbeStayResident;
  ASSERT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(control.SeenImageHandle, image);
  EXPECT_EQ(control.EntryCount, 1u);
  VOID* marker;
  EXPECT_EQ(bs->HandleProtocol(image, &PROBE_RESIDENT_PROTOCOL_GUID, &marker), EFI_SUCCESS);
  EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_INVALID_PARAMETER);  // started already

  // A second image of the same file has globals of its own.
  EFI_HANDLE second = nullptr;
  ASSERT_EQ(Load(PROBE_DRIVER_PATH, &second), EFI_SUCCESS);
  ASSERT_EQ(bs->StartImage(second, nullptr, nullptr), EFI_SUCCESS);
  // The count comes from a global of the image just started, so it is 1 again; globals shared by
  // both images would have made it 2.
  EXPECT_EQ(control.EntryCount, 1u);

  // The driver's own Unload runs, then the image and its handle are gone.
  ASSERT_EQ(bs->UnloadImage(image), EFI_SUCCESS);
  EXPECT_FALSE(IsHandle(image));
  EXPECT_EQ(bs->UnloadImage(image), EFI_INVALID_PARAMETER);
  // The firmware's own image has a valid handle but still cannot be unloaded.
  EXPECT_EQ(bs->UnloadImage(platform.FirmwareImageHandle()), EFI_INVALID_PARAMETER);
  // Unloading the first image must leave the second one from the same file in place.
  EXPECT_TRUE(IsHandle(second));
}

TEST_F(CoreImageTest, LoadImageFromASourceBuffer) {
  std::ifstream file(PROBE_DRIVER_PATH, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EFI_HANDLE image = nullptr;
  // With a source buffer the device path may be null; the image comes from the bytes alone.
  ASSERT_EQ(bs->LoadImage(FALSE, platform.FirmwareImageHandle(), nullptr, bytes.data(), bytes.size(), &image),
            EFI_SUCCESS);
  control.Mode = ProbeStayResident;
  EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(control.SeenImageHandle, image);
}

TEST_F(CoreImageTest, ExitReturnsItsStatusAndDataToStartImage) {
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(Load(PROBE_DRIVER_PATH, &image), EFI_SUCCESS);
  control.Mode = ProbeExitWithData;
  UINTN size = 0;
  CHAR16* data = nullptr;
  EXPECT_EQ(bs->StartImage(image, &size, &data), EFI_ABORTED);
  ASSERT_NE(data, nullptr);
  // The size is in bytes and includes the terminator: six CHAR16 units, so 12 bytes for "probe".
  EXPECT_EQ(size, sizeof(u"probe"));
  EXPECT_EQ(std::u16string(data), u"probe");
  // The exit data is a pool buffer that now belongs to the caller. Without this call the
  // outstanding count checked below would not reach zero.
  EXPECT_EQ(bs->FreePool(data), EFI_SUCCESS);
  EXPECT_FALSE(IsHandle(image));  // a driver that fails is unloaded
  EXPECT_EQ(platform.OutstandingPoolAllocations(), 0u);
  // The handle went away with the unloaded image, so Exit has nothing to act on.
  EXPECT_EQ(bs->Exit(image, EFI_SUCCESS, 0, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(CoreImageTest, FailingEntryUnloadsTheImage) {
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(Load(PROBE_DRIVER_PATH, &image), EFI_SUCCESS);
  control.Mode = ProbeFailToStart;
  EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_DEVICE_ERROR);
  EXPECT_FALSE(IsHandle(image));
}

VOID EFIAPI ThrowingCallback() { throw std::runtime_error("thrown through the driver"); }

TEST_F(CoreImageTest, ExceptionsUnwindThroughDriverFrames) {
  control.Mode = ProbeCallBack;
  control.Callback = ThrowingCallback;
  EFI_HANDLE image = nullptr;
  EXPECT_THROW(platform.LoadAndStartDriver(PROBE_DRIVER_PATH, &image), std::runtime_error);
  // FramesLeft would be raised only by code after the callback, which the exception skips.
  EXPECT_EQ(control.FramesLeft, 0u);  // the driver never got past the call
  // The platform is still sound: the image is no longer running and another one starts.
  control.Mode = ProbeStayResident;
  EXPECT_EQ(platform.LoadAndStartDriver(PROBE_DRIVER_PATH), EFI_SUCCESS);
}

// A reset does not return to its caller: it arrives here as a thrown host::ResetRequest that
// passes through the driver and StartImage. FAIL is reached only if the driver start returns
// normally. The request is also kept by the platform, so LastReset can be read after the
// unwinding.
TEST_F(CoreImageTest, ResetSystemUnwindsToTheBootFlow) {
  control.Mode = ProbeResetWarm;
  try {
    platform.LoadAndStartDriver(PROBE_DRIVER_PATH);
    FAIL() << "ResetSystem returned";
  } catch (const host::ResetRequest& reset) {
    EXPECT_EQ(reset.type, EfiResetWarm);
    EXPECT_EQ(reset.status, EFI_SUCCESS);
  }
  ASSERT_TRUE(platform.LastReset().has_value());
  EXPECT_EQ(platform.LastReset()->type, EfiResetWarm);
}

TEST_F(CoreImageTest, LoadImageRejectsBadInput) {
  EFI_HANDLE image = nullptr;
  EXPECT_EQ(Load("/nonexistent/Driver.so", &image), EFI_NOT_FOUND);
  EXPECT_EQ(Load(VELK_TEST_SOURCE_FILE, &image), EFI_LOAD_ERROR);  // not an image
  // Load last stored the path of the source file, so a good path is put back. That leaves the
  // parent handle as the one bad argument in the next call.
  path = host::FilePathDevicePath(PROBE_DRIVER_PATH);
  int notAnImage;
  EXPECT_EQ(bs->LoadImage(FALSE, &notAnImage, DevicePath(), nullptr, 0, &image), EFI_INVALID_PARAMETER);
  // With neither a path nor a buffer there is no source to look in, which is reported as not found
  // rather than as an invalid parameter.
  EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImageHandle(), nullptr, nullptr, 0, &image), EFI_NOT_FOUND);
  const char garbage[] = "definitely not a shared object";
  EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImageHandle(), nullptr, const_cast<char*>(garbage),
                          sizeof garbage, &image),
            EFI_LOAD_ERROR);
  EXPECT_EQ(bs->StartImage(platform.FirmwareImageHandle(), nullptr, nullptr), EFI_INVALID_PARAMETER);
}

// A read-only volume holding one file, as the FAT driver would serve it.
struct OneFileVolume {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fileSystem;
  EFI_FILE_PROTOCOL root;
  EFI_FILE_PROTOCOL file;
  std::u16string name;
  std::vector<char> content;
  // Offset of the next byte VolumeRead hands out; VolumeOpen sets it back to 0.
  size_t position = 0;
  // Counts the root and the file together, so 0 after a load means that everything opened was also
  // closed.
  int openFiles = 0;
};
// The callbacks ignore their protocol argument and find their state here, so it must be set before
// LoadImage runs and only one volume can be served at a time.
OneFileVolume* gVolume;

EFI_STATUS EFIAPI VolumeOpen(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** out, const CHAR16* name, UINT64, UINT64) {
  // The name is compared as one whole string, so the loader has to pass the full path from the
  // root in a single Open.
  if (name != gVolume->name) return EFI_NOT_FOUND;
  gVolume->position = 0;
  ++gVolume->openFiles;
  *out = &gVolume->file;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI VolumeClose(EFI_FILE_PROTOCOL*) {
  --gVolume->openFiles;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI VolumeRead(EFI_FILE_PROTOCOL*, UINTN* size, VOID* buffer) {
  // A request past the end is cut to what is left. With 10 bytes remaining, a request for 4096
  // returns 10 and the next one returns 0 with EFI_SUCCESS, which is how the reader learns that
  // the file has ended.
  size_t n = std::min<size_t>(*size, gVolume->content.size() - gVolume->position);
  std::memcpy(buffer, gVolume->content.data() + gVolume->position, n);
  gVolume->position += n;
  *size = n;
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI VolumeOpenRoot(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root) {
  ++gVolume->openFiles;
  *root = &gVolume->root;
  return EFI_SUCCESS;
}

TEST_F(CoreImageTest, LoadImageReadsFromTheFileSystemOnTheDevicePath) {
  // Value initialization leaves the callbacks not assigned below null, so the load has to manage
  // with Open, Read and Close.
  OneFileVolume volume{};
  gVolume = &volume;
  volume.fileSystem = {0x10000, VolumeOpenRoot};
  volume.root.Open = VolumeOpen;
  volume.root.Close = volume.file.Close = VolumeClose;
  volume.file.Read = VolumeRead;
  // This is the spelling expected after the two path pieces below are joined: a separator is added
  // between "\\efi\\boot" and "bootx64.efi".
  volume.name = u"\\efi\\boot\\bootx64.efi";
  std::ifstream so(PROBE_DRIVER_PATH, std::ios::binary);
  volume.content.assign(std::istreambuf_iterator<char>(so), std::istreambuf_iterator<char>());

  // The code splits these bytes at offset 5: the first five start the boot path and the last four
  // finish it.
  const UINT8 diskPath[] = {0x01, 0x80, 5, 0, 0x42, 0x7F, 0xFF, 4, 0};
  EFI_HANDLE disk = nullptr;
  ASSERT_EQ(bs->InstallMultipleProtocolInterfaces(&disk, &EFI_DEVICE_PATH_PROTOCOL_GUID, diskPath,
                                                  &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &volume.fileSystem,
                                                  nullptr),
            EFI_SUCCESS);
  // The boot option's path: the disk, then the file split over two file-path nodes.
  std::vector<UINT8> bootPath(diskPath, diskPath + 5);
  for (const char* piece : {"\\efi\\boot", "bootx64.efi"}) {
    auto node = host::FilePathDevicePath(piece);
    // Each generated path finishes with a four-byte end node. It is dropped here, as otherwise the
    // boot path would stop after the first piece.
    bootPath.insert(bootPath.end(), node.begin(), node.end() - 4);
  }
  bootPath.insert(bootPath.end(), diskPath + 5, diskPath + 9);

  EFI_HANDLE image = nullptr;
  ASSERT_EQ(bs->LoadImage(FALSE, platform.FirmwareImageHandle(),
                          reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bootPath.data()), nullptr, 0, &image),
            EFI_SUCCESS);
  EXPECT_EQ(volume.openFiles, 0);
  EFI_LOADED_IMAGE_PROTOCOL* info = nullptr;
  bs->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID**>(&info));
  // The device handle is the one whose device path begins the boot path, and the image's own file
  // path holds just the rest, hence five bytes fewer below.
  EXPECT_EQ(info->DeviceHandle, disk);
  EXPECT_EQ(host::LastFilePathName(info->FilePath), u"bootx64.efi");
  EXPECT_EQ(host::DevicePathSize(info->FilePath), bootPath.size() - 5);
  control.Mode = ProbeStayResident;
  EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_SUCCESS);

  // The same boot path now names a file the volume does not have. The root is still opened on the
  // way, so the count must return to 0 on this failure too.
  volume.name = u"\\other.efi";
  EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImageHandle(),
                          reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(bootPath.data()), nullptr, 0, &image),
            EFI_NOT_FOUND);
  EXPECT_EQ(volume.openFiles, 0);
}

}  // namespace
