// Moving a folder's files into and out of a FAT image, through the platform's own FAT
// driver on a platform of their own (so no boot may be running meanwhile).
#pragma once
#include <filesystem>

namespace sim {

// Makes `image` a FAT32 volume labelled `label` holding the files and folders of `folder`
// (at least 64 MiB, and twice the files' size). Throws std::runtime_error on failure.
void BuildFatImage(const std::filesystem::path& folder, const std::filesystem::path& image, const char* label);

// Makes `folder` hold exactly the files and folders of the FAT volume on `image`. Names that
// are not one plain path component are refused. The folder is only replaced once the whole
// volume has been read. Throws std::runtime_error on failure.
void ExtractFatImage(const std::filesystem::path& image, const std::filesystem::path& folder);

}  // namespace sim
