/*
 * Copies a device's backing store to a file in 1 MiB chunks, writing only the pieces that hold
 * data. The file is truncated on opening, so skipped ranges read back as zeros.
 */
#include "platform/host/storage/sparse_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

EFI_STATUS SaveSparseImage(BlockDevice& device, const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return EFI_ACCESS_DENIED;
  constexpr size_t kChunk = 1 << 20;
  std::vector<uint8_t> buffer(kChunk);
  static const std::vector<uint8_t> zeros(kChunk, 0);
  const uint64_t total = device.ByteSize();
  EFI_STATUS status = EFI_SUCCESS;
  for (uint64_t at = 0; at < total && !EFI_ERROR(status); at += kChunk) {
    const size_t n = size_t(std::min<uint64_t>(kChunk, total - at));
    status = device.Store().Read(at, n, buffer.data());
    if (EFI_ERROR(status)) break;
    // Write only the 4 KiB pieces that are not all zero; the rest stays a hole.
    for (size_t piece = 0; piece < n; piece += 4096) {
      const size_t len = std::min<size_t>(4096, n - piece);
      if (std::memcmp(buffer.data() + piece, zeros.data(), len) == 0) continue;
      // A short write counts as a failure; the outer loop then stops before the next chunk.
      if (::pwrite(fd, buffer.data() + piece, len, off_t(at + piece)) != ssize_t(len)) status = EFI_DEVICE_ERROR;
    }
  }
  // Sets the full length, which the writes alone would miss when the device ends in zeros.
  if (!EFI_ERROR(status) && ::ftruncate(fd, off_t(total)) != 0) status = EFI_DEVICE_ERROR;
  ::close(fd);
  return status;
}

}  // namespace host
