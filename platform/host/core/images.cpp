#include "platform/host/core/images.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/image_source.h"
#include "platform/host/core/memory.h"
#include "platform/host/core/protocol_db.h"
#include "platform/host/core/trace.h"

namespace host {
namespace {

// Load finds it with dlsym, so a driver has to export it under exactly this unmangled name.
constexpr const char* kEntrySymbol = "EfiDriverEntryPoint";

std::string StatusText(EFI_STATUS status) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(status));
  return text;
}

// Where the object's loadable segments lie in memory.
struct ImageExtent {
  void* base = nullptr;
  UINT64 size = 0;
};

// Matches the load bias in the library's link_map against the loaded objects, then spans that
// object's PT_LOAD segments. Segments at 0x0 of 0x1000 bytes and at 0x2000 of 0x800 bytes give
// size 0x2800, the gap included. If nothing matches, the extent stays null and 0.
ImageExtent ExtentOf(void* library) {
  link_map* map = nullptr;
  ImageExtent extent;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map) return extent;
  struct Search {
    ElfW(Addr) bias;
    ImageExtent* out;
  } search{map->l_addr, &extent};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_addr != s->bias) return 0;
        ElfW(Addr) low = ~ElfW(Addr){0}, high = 0;
        for (int k = 0; k < info->dlpi_phnum; ++k) {
          const auto& ph = info->dlpi_phdr[k];
          if (ph.p_type != PT_LOAD) continue;
          low = std::min(low, ph.p_vaddr);
          high = std::max(high, ph.p_vaddr + ph.p_memsz);
        }
        if (high <= low) return 0;
        s->out->base = reinterpret_cast<void*>(info->dlpi_addr + low);
        s->out->size = high - low;
        return 1;
      },
      &search);
  return extent;
}

// dlopen of an in-memory image: a memfd holds the bytes; every call makes a distinct copy.
void* OpenFromMemory(const void* bytes, size_t size) {
  int fd = memfd_create("velk-image", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  const auto* p = static_cast<const char*>(bytes);
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; an error or
  // a count of 0 gives up.
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, p + done, size - done);
    if (n <= 0) {
      close(fd);
      return nullptr;
    }
    done += static_cast<size_t>(n);
  }
  // RTLD_NOW makes an unresolved symbol fail the load here rather than a later call, and
  // RTLD_LOCAL keeps one driver's symbols from satisfying another's.
  void* library = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);
  return library;
}

// A file on the host. dlopen shares one copy per file, so a second image of a file that is
// already loaded is made from the file's bytes and gets globals of its own.
void* OpenHostFile(const std::string& path) {
  if (void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    // RTLD_NOLOAD took a reference on the copy already loaded, so it is given back.
    dlclose(loaded);
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes.empty() ? nullptr : OpenFromMemory(bytes.data(), bytes.size());
  }
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

ImageManager::ImageManager(ProtocolDatabase& protocols, MemoryManager& memory, Trace& trace,
                           EFI_SYSTEM_TABLE* systemTable)
    : protocols_(protocols), memory_(memory), trace_(trace), systemTable_(systemTable) {}

ImageManager::~ImageManager() {
  for (auto& [handle, image] : images_)
    if (image->library) dlclose(image->library);
}

// Installs both protocols or neither. The database stores the addresses of image.info and of the
// fullPath bytes, and uninstalling compares those same pointers, so neither may move or be
// reallocated afterwards.
EFI_STATUS ImageManager::Install(EFI_HANDLE* handle, Image& image) {
  EFI_STATUS status = protocols_.Install(handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &image.info);
  if (EFI_ERROR(status)) return status;
  status = protocols_.Install(handle, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID,
                              image.fullPath.empty() ? nullptr : image.fullPath.data());
  if (EFI_ERROR(status)) protocols_.Uninstall(*handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &image.info);
  return status;
}

// With started set and no library, this image is refused by Start, Exit and Unload alike, yet its
// handle counts as a valid parent in Load.
EFI_HANDLE ImageManager::CreateFirmwareImage() {
  auto image = std::make_unique<Image>();
  image->name = "firmware";
  image->started = true;
  image->info = {EFI_LOADED_IMAGE_PROTOCOL_REVISION, nullptr, systemTable_, nullptr, nullptr, nullptr, 0, nullptr,
                 nullptr, 0, EfiBootServicesCode, EfiBootServicesData, nullptr};
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(Install(&handle, *image))) return nullptr;
  images_.emplace(handle, std::move(image));
  return handle;
}

EFI_STATUS ImageManager::Verify(const std::string& name, const void* bytes, size_t size) {
  if (!verifier_) return EFI_SUCCESS;
  const EFI_STATUS status = verifier_(name, bytes, size);
  if (status != EFI_SUCCESS) {
    lastLoadFailure_ = "refused by the image verification";
    trace_.Line("load-image-refused", name);
  }
  return status;
}

void* ImageManager::OpenLibrary(EFI_DEVICE_PATH_PROTOCOL* devicePath, VOID* sourceBuffer, UINTN sourceSize,
                                std::string& name, EFI_STATUS& status) {
  void* library = nullptr;
  std::vector<char> bytes;
  status = EFI_SUCCESS;
  if (sourceBuffer) {
    name = "(memory image)";
    if (auto fileName = LastFilePathName(devicePath)) name = ToUtf8(*fileName);
    if ((status = Verify(name, sourceBuffer, sourceSize)) != EFI_SUCCESS) return nullptr;
    if (sourceSize) library = OpenFromMemory(sourceBuffer, sourceSize);
  } else if ((status = ReadThroughFileSystem(protocols_, devicePath, name, bytes)) != EFI_NOT_FOUND) {
    if (EFI_ERROR(status)) return nullptr;
    if ((status = Verify(name, bytes.data(), bytes.size())) != EFI_SUCCESS) return nullptr;
    if (!bytes.empty()) library = OpenFromMemory(bytes.data(), bytes.size());
  } else {
    auto fileName = LastFilePathName(devicePath);
    if (!fileName) return nullptr;  // EFI_NOT_FOUND
    name = ToUtf8(*fileName);
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return nullptr;  // EFI_NOT_FOUND
    library = OpenHostFile(name);
  }
  if (!library) {
    const char* why = dlerror();
    lastLoadFailure_ = why ? why : "cannot read image";
    trace_.Line("load-image-failed", name + ": " + lastLoadFailure_);
    status = EFI_LOAD_ERROR;
  }
  return library;
}

EFI_STATUS ImageManager::Load(EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL* devicePath, VOID* sourceBuffer,
                              UINTN sourceSize, EFI_HANDLE* imageHandle) {
  if (!imageHandle || !images_.count(parent)) return EFI_INVALID_PARAMETER;
  if (!devicePath && !sourceBuffer) return EFI_NOT_FOUND;
  if (devicePath && !DevicePathSize(devicePath)) return EFI_INVALID_PARAMETER;

  lastLoadFailure_.clear();
  auto image = std::make_unique<Image>();
  EFI_STATUS status = EFI_SUCCESS;
  image->library = OpenLibrary(devicePath, sourceBuffer, sourceSize, image->name, status);
  if (!image->library) return status;
  image->entry = reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(dlsym(image->library, kEntrySymbol));
  if (!image->entry) {
    lastLoadFailure_ = std::string("no entry point ") + kEntrySymbol;
    trace_.Line("load-image-failed", image->name + ": " + lastLoadFailure_);
    dlclose(image->library);
    return EFI_LOAD_ERROR;
  }

  // The device the image came from, and its path relative to that device.
  EFI_HANDLE device = nullptr;
  if (devicePath) {
    const auto* start = reinterpret_cast<const UINT8*>(devicePath);
    image->fullPath.assign(start, start + DevicePathSize(devicePath));
    EFI_DEVICE_PATH_PROTOCOL* remaining = devicePath;
    if (EFI_ERROR(protocols_.LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &device))) {
      device = nullptr;
      remaining = devicePath;
    }
    const auto* rest = reinterpret_cast<const UINT8*>(remaining);
    image->filePath.assign(rest, rest + DevicePathSize(remaining));
  }
  ImageExtent extent = ExtentOf(image->library);
  image->info = {EFI_LOADED_IMAGE_PROTOCOL_REVISION,
                 parent,
                 systemTable_,
                 device,
                 image->filePath.empty() ? nullptr
                                         : reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(image->filePath.data()),
                 nullptr,
                 0,
                 nullptr,
                 extent.base,
                 extent.size,
                 EfiBootServicesCode,
                 EfiBootServicesData,
                 nullptr};
  EFI_HANDLE handle = nullptr;
  status = Install(&handle, *image);
  if (EFI_ERROR(status)) {
    dlclose(image->library);
    return status;
  }
  trace_.Line("load-image", image->name + " as " + protocols_.HandleLabel(handle));
  images_.emplace(handle, std::move(image));
  *imageHandle = handle;
  return EFI_SUCCESS;
}

// Runs an image at most once, since started is set before the entry and never cleared. Exit data
// goes to a caller that gave both output pointers and is freed here otherwise, so it has to be a
// pool buffer.
EFI_STATUS ImageManager::Start(EFI_HANDLE imageHandle, UINTN* exitDataSize, CHAR16** exitData) {
  auto it = images_.find(imageHandle);
  if (it == images_.end() || it->second->started) return EFI_INVALID_PARAMETER;
  Image& image = *it->second;
  image.started = true;
  trace_.Line("start-image", image.name);

  struct RunningGuard {  // pops the image however its entry is left (a reset unwinds through)
    std::vector<EFI_HANDLE>& running;
    ~RunningGuard() { running.pop_back(); }
  } guard{running_};
  running_.push_back(imageHandle);

  EFI_STATUS status;
  UINTN dataSize = 0;
  CHAR16* data = nullptr;
  try {
    status = image.entry(imageHandle, systemTable_);
  } catch (const ExitUnwind& exit) {
    // No check of exit.image is needed: Exit throws only for the last entry of running_, which is
    // this call's image.
    status = exit.status;
    dataSize = exit.dataSize;
    data = exit.data;
  }
  if (exitDataSize && exitData) {
    *exitDataSize = dataSize;
    *exitData = data;
  } else if (data) {
    memory_.FreePool(data);  // nobody asked for it
  }
  // Traced first, because Remove destroys the Image that holds the name.
  trace_.Line("image-exit", image.name + " " + StatusText(status));
  if (EFI_ERROR(status)) Remove(imageHandle);  // a driver that failed to start is unloaded
  return status;
}

EFI_STATUS ImageManager::Exit(EFI_HANDLE imageHandle, EFI_STATUS exitStatus, UINTN exitDataSize,
                              CHAR16* exitData) {
  auto it = images_.find(imageHandle);
  if (it == images_.end() || !it->second->library) return EFI_INVALID_PARAMETER;
  if (!it->second->started) {  // loaded but never started: Exit just unloads it
    Remove(imageHandle);
    return EFI_SUCCESS;
  }
  // Only the innermost running image may exit. If A started B, running_ is {A, B} and Exit for A
  // is refused until B has returned, as the throw would be caught by B's Start.
  if (running_.empty() || running_.back() != imageHandle) return EFI_INVALID_PARAMETER;
  throw ExitUnwind{imageHandle, exitStatus, exitData ? exitDataSize : 0, exitData};
}

EFI_STATUS ImageManager::Unload(EFI_HANDLE imageHandle) {
  auto it = images_.find(imageHandle);
  if (it == images_.end() || !it->second->library) return EFI_INVALID_PARAMETER;
  // Its code is still on the call stack, so unmapping it would leave return addresses pointing
  // nowhere.
  if (std::find(running_.begin(), running_.end(), imageHandle) != running_.end()) return EFI_ACCESS_DENIED;
  Image& image = *it->second;
  if (image.started) {
    if (!image.info.Unload) return EFI_UNSUPPORTED;
    EFI_STATUS status = image.info.Unload(imageHandle);
    if (EFI_ERROR(status)) return status;
  }
  Remove(imageHandle);
  return EFI_SUCCESS;
}

// The order matters: opens made by the image are dropped, its protocols are withdrawn while info
// and fullPath still exist, and only then are the code unmapped and the Image destroyed.
void ImageManager::Remove(EFI_HANDLE handle) {
  auto it = images_.find(handle);
  if (it == images_.end()) return;
  Image& image = *it->second;
  protocols_.CloseOpensBy(handle);
  protocols_.Uninstall(handle, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID,
                       image.fullPath.empty() ? nullptr : image.fullPath.data());
  protocols_.Uninstall(handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, &image.info);
  trace_.Line("unload-image", image.name);
  if (image.library) dlclose(image.library);
  images_.erase(it);
}

}  // namespace host
