// Driver images: shared objects loaded with dlopen, their loaded-image protocols, and
// StartImage / Exit / UnloadImage. Exit unwinds (as a C++ exception) through the driver's
// frames back to the StartImage that started it.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uefi/protocol/loaded_image.h"
#include "uefi/uefi.h"

namespace host {

class ProtocolDatabase;
class MemoryManager;
class Trace;

// The platform's image verification: asked for every image read from a file system or a
// memory buffer (the platform's own drivers are trusted); an error status refuses the load.
using ImageVerifier = std::function<EFI_STATUS(const std::string& name, const void* bytes, size_t size)>;

class ImageManager {
 public:
  ImageManager(ProtocolDatabase& protocols, MemoryManager& memory, Trace& trace, EFI_SYSTEM_TABLE* systemTable);
  ~ImageManager();  // closes every image still loaded
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  // The image handle of the platform itself: a valid parent and agent, never unloaded.
  EFI_HANDLE CreateFirmwareImage();

  EFI_STATUS Load(EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* devicePath, VOID* sourceBuffer, UINTN sourceSize,
                  EFI_HANDLE* imageHandle);
  EFI_STATUS Start(EFI_HANDLE imageHandle, UINTN* exitDataSize, CHAR16** exitData);
  EFI_STATUS Exit(EFI_HANDLE imageHandle, EFI_STATUS exitStatus, UINTN exitDataSize, CHAR16* exitData);
  EFI_STATUS Unload(EFI_HANDLE imageHandle);
  void SetVerifier(ImageVerifier verifier) { verifier_ = std::move(verifier); }
  // Why the last Load that failed failed, as the loader said it (empty before any failure).
  const std::string& LastLoadFailure() const { return lastLoadFailure_; }

 private:
  struct Image {
    std::string name;  // for traces and messages
    void* library = nullptr;
    EFI_IMAGE_ENTRY_POINT entry = nullptr;
    bool started = false;
    EFI_LOADED_IMAGE_PROTOCOL info{};
    std::vector<UINT8> filePath;  // what info.FilePath points to
    std::vector<UINT8> fullPath;  // the loaded-image device path
  };
  struct ExitUnwind {  // thrown by Exit, caught by the Start of that image
    EFI_HANDLE image;
    EFI_STATUS status;
    UINTN dataSize;
    CHAR16* data;
  };

  void* OpenLibrary(EFI_DEVICE_PATH_PROTOCOL* devicePath, VOID* sourceBuffer, UINTN sourceSize, std::string& name,
                    EFI_STATUS& status);
  EFI_STATUS Verify(const std::string& name, const void* bytes, size_t size);
  EFI_STATUS Install(EFI_HANDLE* handle, Image& image);
  void Remove(EFI_HANDLE handle);

  ProtocolDatabase& protocols_;
  MemoryManager& memory_;
  Trace& trace_;
  EFI_SYSTEM_TABLE* systemTable_;
  std::map<EFI_HANDLE, std::unique_ptr<Image>> images_;
  std::vector<EFI_HANDLE> running_;  // images inside StartImage, innermost last
  std::string lastLoadFailure_;
  ImageVerifier verifier_;
};

}  // namespace host
