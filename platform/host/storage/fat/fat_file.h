// EFI_FILE_PROTOCOL on a mounted FAT volume: one FatFile per open handle.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host/storage/fat/fat_directory.h"
#include "platform/host/storage/fat/fat_volume.h"
#include "uefi/protocol/simple_file_system.h"
#include "uefi/system_table.h"

namespace host::fat {

// What every handle of one mounted volume shares.
struct MountedVolume {
  MountedVolume(EFI_BLOCK_IO_PROTOCOL* blockIo, EFI_DISK_IO_PROTOCOL* diskIo, EFI_RUNTIME_SERVICES* runtime)
      : volume(blockIo, diskIo), blockIo(blockIo), runtime(runtime) {}
  EFI_TIME Now() const;

  FatVolume volume;
  EFI_BLOCK_IO_PROTOCOL* blockIo;
  EFI_RUNTIME_SERVICES* runtime;
  uint64_t chainGeneration = 1;  // bumps whenever clusters are freed
  // The handles still open on the volumes of one file-system driver, which frees them when it
  // goes (a boot ended while a driver held a handle, as a reset ends it in firmware).
  std::shared_ptr<std::unordered_set<class FatFile*>> openFiles;
};

// The components of `path` ("\" or "/" separated; absolute when it starts with one) taken
// from `base`, with "." and ".." resolved.
std::vector<std::u16string> ResolvePath(const std::vector<std::u16string>& base, const std::u16string& path);

// Writes an EFI_FILE_INFO record for `name`, or reports in *bufferSize the size it needs.
EFI_STATUS PutFileInfo(const std::u16string& name, const DirEntry& entry, uint64_t physicalSize, UINTN* bufferSize,
                       VOID* buffer);

class FatFile {
 public:
  // A handle on the root directory.
  static FatFile* OpenRoot(std::shared_ptr<MountedVolume> mount);

  EFI_FILE_PROTOCOL* Protocol() { return &slot_.protocol; }
  // Frees a handle nobody will close: the boot it belonged to has ended.
  static void Discard(FatFile* file) { delete file; }
  ~FatFile();

 private:
  explicit FatFile(std::shared_ptr<MountedVolume> mount);

  struct Slot {
    EFI_FILE_PROTOCOL protocol;
    FatFile* owner;
  };
  static FatFile* From(EFI_FILE_PROTOCOL* self) { return self ? reinterpret_cast<Slot*>(self)->owner : nullptr; }

  FatVolume& Volume() const { return mount_->volume; }
  uint32_t DirectoryCluster() const;  // of this handle, which must be a directory
  EFI_STATUS LoadChain();
  EFI_STATUS SaveEntry();
  EFI_STATUS ResizeTo(uint64_t size);
  // The cluster of the directory named by the first `count` components (root: RootCluster()).
  EFI_STATUS FindDirectory(const std::vector<std::u16string>& parts, size_t count, uint32_t* cluster) const;
  EFI_STATUS OpenChild(const std::u16string& path, UINT64 mode, UINT64 attributes, FatFile** opened);
  EFI_STATUS CreateEntry(Directory& parent, const std::u16string& name, UINT64 attributes, DirRecord& created);
  EFI_STATUS ReadFile(UINTN* size, VOID* buffer);
  EFI_STATUS ReadDirectory(UINTN* size, VOID* buffer);
  EFI_STATUS WriteFile(UINTN* size, const VOID* buffer);
  EFI_STATUS TransferClusters(uint64_t offset, size_t size, uint8_t* data, bool write);
  EFI_STATUS SetFileInfo(UINTN size, const EFI_FILE_INFO* info);
  EFI_STATUS Rename(const std::u16string& name);
  EFI_STATUS SetLabel(const std::u16string& label);
  std::u16string Label() const;

  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** newHandle, const CHAR16* fileName,
                                UINT64 openMode, UINT64 attributes);
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Delete(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL* self, UINTN* bufferSize, VOID* buffer);
  static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL* self, UINTN* bufferSize, VOID* buffer);
  static EFI_STATUS EFIAPI GetPosition(EFI_FILE_PROTOCOL* self, UINT64* position);
  static EFI_STATUS EFIAPI SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position);
  static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* bufferSize, VOID* buffer);
  static EFI_STATUS EFIAPI SetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN bufferSize, VOID* buffer);
  static EFI_STATUS EFIAPI Flush(EFI_FILE_PROTOCOL* self);
  static EFI_STATUS EFIAPI OpenEx(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL**, const CHAR16*, UINT64, UINT64,
                                  EFI_FILE_IO_TOKEN*);
  static EFI_STATUS EFIAPI TokenUnsupported(EFI_FILE_PROTOCOL*, EFI_FILE_IO_TOKEN*);

  Slot slot_;
  std::shared_ptr<MountedVolume> mount_;
  std::vector<std::u16string> path_;  // names from the root; empty for the root
  bool isRoot_ = true;
  bool isDirectory_ = true;
  bool writable_ = false;
  uint32_t parentCluster_ = 0;  // directory holding the entry
  uint64_t entryOffset_ = 0;
  DirEntry entry_{};
  uint64_t position_ = 0;  // byte offset, or the next entry slot in a directory
  std::vector<uint32_t> chain_;
  uint64_t chainGeneration_ = 0;
};

}  // namespace host::fat
