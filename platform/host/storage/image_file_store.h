// Block-device bytes kept in an image file on the host.
#pragma once
#include <filesystem>
#include <memory>

#include "platform/host/storage/block_device.h"

namespace host {

class ImageFileStore : public ByteStore {
 public:
  // NULL when the file cannot be opened; *size receives its length.
  static std::unique_ptr<ImageFileStore> Open(const std::filesystem::path& file, bool readOnly, uint64_t* size);
  ~ImageFileStore() override;
  EFI_STATUS Read(uint64_t offset, size_t size, void* buffer) override;
  EFI_STATUS Write(uint64_t offset, size_t size, const void* buffer) override;

 private:
  explicit ImageFileStore(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace host
