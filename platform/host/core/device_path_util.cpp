#include "platform/host/core/device_path_util.h"

#include <cstring>

namespace host {

size_t NodeLength(const EFI_DEVICE_PATH_PROTOCOL* node) {
  // The low byte comes first: bytes 0x2C, 0x01 give 0x012C, or 300.
  return static_cast<size_t>(node->Length[0]) | (static_cast<size_t>(node->Length[1]) << 8);
}

size_t DevicePathSize(const EFI_DEVICE_PATH_PROTOCOL* path) {
  if (!path) return 0;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  size_t offset = 0;
  for (;;) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes + offset);
    size_t length = NodeLength(node);
    // A node shorter than its header would make the next step land inside it, and a length of 0
    // would stall the walk for good.
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL) || offset + length > kMaxDevicePathBytes) return 0;
    offset += length;
    if (node->Type == kEndDevicePathType && node->SubType == kEndEntireDevicePathSubtype) return offset;
  }
}

std::u16string ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    size_t extra;
    if (c < 0x80) {
      cp = c, extra = 0;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F, extra = 1;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F, extra = 2;
    } else {
      cp = c & 0x07, extra = 3;
    }
    // A lead byte whose continuation bytes run past the end yields one U+FFFD and ends the
    // conversion.
    if (i + extra >= utf8.size()) {  // truncated sequence
      out.push_back(u'\uFFFD');
      break;
    }
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    if (cp >= 0x10000) {
      // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which splits
      // into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A pair is merged and `++i` skips its second half; an unpaired surrogate falls through and is
    // encoded as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::vector<UINT8> FilePathDevicePath(const std::filesystem::path& file) {
  std::u16string name = ToUtf16(file.string());
  // The extra character is the terminator, supplied by the zero-filled vector: a 3-character name
  // gives 4 + 8 = 12 bytes.
  const size_t nodeLength = sizeof(EFI_DEVICE_PATH_PROTOCOL) + (name.size() + 1) * sizeof(CHAR16);
  std::vector<UINT8> path(nodeLength + sizeof(EFI_DEVICE_PATH_PROTOCOL), 0);
  path[0] = kMediaDevicePathType;
  path[1] = kMediaFilePathSubtype;
  path[2] = static_cast<UINT8>(nodeLength & 0xFF);
  path[3] = static_cast<UINT8>(nodeLength >> 8);
  std::memcpy(path.data() + sizeof(EFI_DEVICE_PATH_PROTOCOL), name.data(), name.size() * sizeof(CHAR16));
  UINT8* end = path.data() + nodeLength;
  end[0] = kEndDevicePathType;
  end[1] = kEndEntireDevicePathSubtype;
  end[2] = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  return path;
}

std::optional<std::u16string> LastFilePathName(const EFI_DEVICE_PATH_PROTOCOL* path) {
  const size_t size = DevicePathSize(path);
  if (!size) return std::nullopt;
  const auto* bytes = reinterpret_cast<const UINT8*>(path);
  std::optional<std::u16string> name;
  for (size_t offset = 0; offset < size;) {
    const auto* node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes + offset);
    const size_t length = NodeLength(node);
    if (node->Type == kMediaDevicePathType && node->SubType == kMediaFilePathSubtype) {
      // The string's own terminator lets the length search below stop even when the node's text
      // has none.
      std::u16string text((length - sizeof(EFI_DEVICE_PATH_PROTOCOL)) / sizeof(CHAR16), u'\0');
      std::memcpy(text.data(), bytes + offset + sizeof(EFI_DEVICE_PATH_PROTOCOL), text.size() * sizeof(CHAR16));
      text.resize(std::char_traits<char16_t>::length(text.c_str()));  // stop at the terminator
      name = std::move(text);
    }
    offset += length;
  }
  return name;
}

std::vector<UINT8> VendorDevicePath(const EFI_GUID& vendor) {
  constexpr UINT8 kHardwareDevicePathType = 0x01;
  constexpr UINT8 kVendorHardwareSubtype = 0x04;
  constexpr UINT8 kNodeLength = sizeof(EFI_DEVICE_PATH_PROTOCOL) + sizeof(EFI_GUID);
  // Sized once and filled in place: growing the vector by inserts trips GCC 12's bounds
  // check in optimised builds.
  std::vector<UINT8> path(kNodeLength + sizeof(EFI_DEVICE_PATH_PROTOCOL), 0);
  path[0] = kHardwareDevicePathType;
  path[1] = kVendorHardwareSubtype;
  path[2] = kNodeLength;
  std::memcpy(path.data() + sizeof(EFI_DEVICE_PATH_PROTOCOL), &vendor, sizeof(EFI_GUID));
  UINT8* end = path.data() + kNodeLength;
  end[0] = kEndDevicePathType;
  end[1] = kEndEntireDevicePathSubtype;
  end[2] = sizeof(EFI_DEVICE_PATH_PROTOCOL);
  return path;
}

}  // namespace host
