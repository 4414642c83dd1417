/*
 * Reads a whole file, named by a device path, through the file system protocol of the device the
 * path leads to. LocateDevicePath splits the path into a device handle and a remainder,
 * JoinedFileName turns the remainder into one name, and the file is opened from the volume's root
 * and read in chunks.
 */
#include "platform/host/core/image_source.h"

#include "platform/host/core/device_path_util.h"
#include "platform/host/core/protocol_db.h"
#include "uefi/protocol/simple_file_system.h"

namespace host {
namespace {

constexpr UINTN kReadChunk = 1 << 20;

// The file name spread over the file-path nodes of `path`, joined with backslashes.
std::u16string JoinedFileName(const EFI_DEVICE_PATH_PROTOCOL* path) {
  std::u16string name;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  // A malformed path has size 0, so the name stays empty and the caller returns EFI_NOT_FOUND.
  const size_t size = DevicePathSize(path);
  for (size_t offset = 0; offset < size;) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes + offset);
    const size_t length = NodeLength(node);
    if (node->Type == kMediaDevicePathType && node->SubType == kMediaFilePathSubtype) {
      std::u16string piece((length - sizeof(EFI_DEVICE_PATH_PROTOCOL)) / sizeof(CHAR16), u'\0');
      for (size_t k = 0; k < piece.size(); ++k) {
        const UINT8* c = bytes + offset + sizeof(EFI_DEVICE_PATH_PROTOCOL) + 2 * k;
        // Nodes may start at odd offsets, so each character is put together from its two bytes.
        piece[k] = static_cast<char16_t>(c[0] | (c[1] << 8));
      }
      piece.resize(std::char_traits<char16_t>::length(piece.c_str()));
      // A separator is added only if neither side has one: `\EFI` and `app.efi` become
      // `\EFI\app.efi`.
      if (!name.empty() && name.back() != u'\\' && (piece.empty() || piece.front() != u'\\')) name += u'\\';
      name += piece;
    }
    offset += length;
  }
  return name;
}

}  // namespace

EFI_STATUS ReadThroughFileSystem(ProtocolDatabase& protocols, EFI_DEVICE_PATH_PROTOCOL* path, std::string& name,
                                 std::vector<char>& bytes) {
  EFI_DEVICE_PATH_PROTOCOL* remaining = path;
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(protocols.LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &remaining, &device)))
    return EFI_NOT_FOUND;
  std::u16string fileName = JoinedFileName(remaining);
  if (fileName.empty()) return EFI_NOT_FOUND;
  name = ToUtf8(fileName);

  VOID* interface = nullptr;
  protocols.HandleProtocol(device, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &interface);
  auto* fileSystem = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*>(interface);
  EFI_FILE_PROTOCOL* root = nullptr;
  EFI_STATUS status = fileSystem->OpenVolume(fileSystem, &root);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL* file = nullptr;
  status = root->Open(root, &file, fileName.c_str(), EFI_FILE_MODE_READ, 0);
  if (!EFI_ERROR(status)) {
    bytes.clear();
    for (;;) {
      const size_t before = bytes.size();
      bytes.resize(before + kReadChunk);
      // Read takes the room available in `n` and returns the bytes delivered, to which the buffer
      // is then trimmed.
      UINTN n = kReadChunk;
      status = file->Read(file, &n, bytes.data() + before);
      bytes.resize(before + (EFI_ERROR(status) ? 0 : n));
      // A short read does not end the loop. After an error, earlier chunks remain in `bytes`, so
      // callers must go by the status.
      if (EFI_ERROR(status) || n == 0) break;
    }
    file->Close(file);
  }
  root->Close(root);
  return status;
}

}  // namespace host
