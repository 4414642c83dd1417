/*
 * Serves byte reads and writes from a regular file through a descriptor that the store owns from
 * Open until its destructor. Transfers are positional, so no file position is shared between
 * calls.
 */
#include "platform/host/storage/image_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

std::unique_ptr<ImageFileStore> ImageFileStore::Open(const std::filesystem::path& file, bool readOnly, uint64_t* size) {
  const int fd = ::open(file.c_str(), readOnly ? O_RDONLY : O_RDWR);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Directories, pipes and devices are turned away; *size is set only on success.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  *size = uint64_t(st.st_size);
  return std::unique_ptr<ImageFileStore>(new ImageFileStore(fd));
}

ImageFileStore::~ImageFileStore() { ::close(fd_); }

EFI_STATUS ImageFileStore::Read(uint64_t offset, size_t size, void* buffer) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::pread(fd_, p, size, off_t(offset));
    // pread may return fewer bytes than asked, hence the loop; 0 means the range runs past the end
    // of the file.
    if (n <= 0) return EFI_DEVICE_ERROR;
    p += n;
    offset += uint64_t(n);
    size -= size_t(n);
  }
  return EFI_SUCCESS;
}

EFI_STATUS ImageFileStore::Write(uint64_t offset, size_t size, const void* buffer) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, off_t(offset));
    if (n <= 0) return EFI_DEVICE_ERROR;
    p += n;
    offset += uint64_t(n);
    size -= size_t(n);
  }
  return EFI_SUCCESS;
}

}  // namespace host
