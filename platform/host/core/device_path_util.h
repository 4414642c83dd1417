// Host-side device-path handling: size and bounds checking of untrusted paths, and the
// file-path media node the image loader reads host file names from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "uefi/uefi.h"

namespace host {

constexpr UINT8 kEndDevicePathType = 0x7F;
constexpr UINT8 kEndEntireDevicePathSubtype = 0xFF;
constexpr UINT8 kMediaDevicePathType = 0x04;
constexpr UINT8 kMediaFilePathSubtype = 0x04;
constexpr size_t kMaxDevicePathBytes = 64 * 1024;

size_t NodeLength(const EFI_DEVICE_PATH_PROTOCOL* node);
// Bytes of the whole path including its end node; 0 when it is malformed (a node shorter
// than its header, or no end node within kMaxDevicePathBytes).
size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL* path);
// A path made of one vendor-defined hardware node with the vendor GUID, then the end node:
// the device path of a platform device that has no bus of its own.
std::vector<UINT8> VendorDevicePath(const EFI_GUID& vendor);
// A path made of one file-path node naming `file`, then the end node.
std::vector<UINT8> FilePathDevicePath(const std::filesystem::path& file);
// The name in the last file-path node of a well-formed path.
std::optional<std::u16string> LastFilePathName(const EFI_DEVICE_PATH_PROTOCOL* path);

std::u16string ToUtf16(const std::string& utf8);
std::string ToUtf8(const std::u16string& text);

}  // namespace host
