// Saving a block device to a sparse image file: all-zero 4 KiB pieces stay holes, so a
// mostly empty 1 GiB RAM disk costs little disk space.
#pragma once
#include <filesystem>

#include "platform/host/storage/block_device.h"

namespace host {

EFI_STATUS SaveSparseImage(BlockDevice& device, const std::filesystem::path& file);

}  // namespace host
