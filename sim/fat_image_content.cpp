#include "sim/fat_image_content.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/host/core/device_path_util.h"
#include "platform/host/platform.h"
#include "platform/host/storage/fat/fat_format.h"
#include "platform/host/storage/image_file_store.h"
#include "platform/host/storage/storage_stack.h"
#include "sim/status_text.h"
#include "uefi/protocol/simple_file_system.h"

namespace sim {
namespace {

namespace fs = std::filesystem;

void Check(EFI_STATUS status, const std::string& what) {
  if (EFI_ERROR(status)) throw std::runtime_error(what + ": " + StatusName(status));
}

// The image attached to a storage stack of a platform that lasts as long as this, and the
// root folder of its FAT volume.
class FatImageSession {
 public:
  explicit FatImageSession(const fs::path& image) : storage_(host::InstallStorageStack(platform_)) {
    if (!storage_) throw std::runtime_error("the storage stack cannot be installed");
    host::ImageAttachment attachment;
    attachment.file = image;
    Check(storage_->AttachImage(attachment), "cannot attach " + image.string());
    EFI_BOOT_SERVICES* bs = platform_.BootServices();
    VOID* found = nullptr;
    Check(bs->LocateProtocol(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &found),
          image.string() + " holds no FAT volume");
    auto* fs = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(found);
    Check(fs->OpenVolume(fs, &root_), "cannot open the volume on " + image.string());
  }
  ~FatImageSession() {
    if (root_ != nullptr) root_->Close(root_);
    storage_.reset();  // before the platform
  }
  FatImageSession(const FatImageSession&) = delete;
  FatImageSession& operator=(const FatImageSession&) = delete;
  EFI_FILE_PROTOCOL* Root() { return root_; }

 private:
  host::Platform platform_;
  std::unique_ptr<host::StorageStack> storage_;
  EFI_FILE_PROTOCOL* root_ = nullptr;
};

// Closes a file handle when it goes.
struct FileHandle {
  EFI_FILE_PROTOCOL* file = nullptr;
  ~FileHandle() {
    if (file != nullptr) file->Close(file);
  }
};

void CopyIn(EFI_FILE_PROTOCOL* folder, const fs::path& source) {
  std::vector<fs::directory_entry> entries(fs::directory_iterator(source), fs::directory_iterator{});
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const std::u16string name = host::ToUtf16(entry.path().filename().string());
    const bool isFolder = entry.is_directory();
    if (!isFolder && !entry.is_regular_file()) continue;
    FileHandle target;
    Check(folder->Open(folder, &target.file, name.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                       isFolder ? EFI_FILE_DIRECTORY : 0),
          "cannot create " + entry.path().string() + " on the image");
    if (isFolder) {
      CopyIn(target.file, entry.path());
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + entry.path().string());
    UINTN size = bytes.size();
    Check(target.file->Write(target.file, &size, bytes.data()), "cannot write " + entry.path().string() + " to the image");
  }
}

uint64_t FilesSize(const fs::path& folder) {
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) total += entry.file_size();
  return total;
}

// The next entry of an open folder; false after the last.
bool NextEntry(EFI_FILE_PROTOCOL* folder, std::vector<uint8_t>& record) {
  for (;;) {
    UINTN size = record.size();
    const EFI_STATUS status = folder->Read(folder, &size, record.data());
    if (status == EFI_BUFFER_TOO_SMALL) {
      record.resize(size);
      continue;
    }
    Check(status, "cannot read a folder of the image");
    return size != 0;
  }
}

void CopyOut(EFI_FILE_PROTOCOL* folder, const fs::path& target) {
  fs::create_directories(target);
  std::vector<uint8_t> record(1024);
  while (NextEntry(folder, record)) {
    const auto* info = reinterpret_cast<const EFI_FILE_INFO*>(record.data());
    const std::u16string wide = info->FileName;
    if (wide == u"." || wide == u"..") continue;
    const std::string name = host::ToUtf8(wide);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
      throw std::runtime_error("the image holds a file name that is not a plain name: \"" + name + "\"");
    FileHandle entry;
    Check(folder->Open(folder, &entry.file, wide.c_str(), EFI_FILE_MODE_READ, 0), "cannot open " + name + " on the image");
    if (info->Attribute & EFI_FILE_DIRECTORY) {
      CopyOut(entry.file, target / name);
      continue;
    }
    std::vector<char> bytes(info->FileSize);
    UINTN size = bytes.size();
    Check(entry.file->Read(entry.file, &size, bytes.data()), "cannot read " + name + " from the image");
    std::ofstream out(target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + (target / name).string());
  }
}

}  // namespace

void BuildFatImage(const fs::path& folder, const fs::path& image, const char* label) {
  if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + " is not a folder");
  const uint64_t bytes = std::max<uint64_t>(host::fat::kMinFat32Bytes, ((FilesSize(folder) * 2 >> 20) + 16) << 20);
  std::ofstream(image, std::ios::binary | std::ios::trunc).close();
  std::error_code ec;
  fs::resize_file(image, bytes, ec);
  if (ec) throw std::runtime_error("cannot make " + image.string() + ": " + ec.message());
  {
    uint64_t size = 0;
    auto store = host::ImageFileStore::Open(image, false, &size);
    if (!store) throw std::runtime_error("cannot open " + image.string());
    Check(host::fat::FormatFat32(*store, bytes, label), "cannot format " + image.string());
  }
  FatImageSession session(image);
  CopyIn(session.Root(), folder);
}

void ExtractFatImage(const fs::path& image, const fs::path& folder) {
  const fs::path fresh = folder.string() + ".velk-sim-new";
  const fs::path old = folder.string() + ".velk-sim-old";
  fs::remove_all(fresh);
  {
    FatImageSession session(image);
    CopyOut(session.Root(), fresh);
  }
  fs::remove_all(old);
  if (fs::exists(folder)) fs::rename(folder, old);
  fs::rename(fresh, folder);
  fs::remove_all(old);
}

}  // namespace sim
