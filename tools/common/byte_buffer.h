// Little-endian byte assembly for the binary formats the tools write.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "uefi/base.h"

namespace velk::tools {

// Appends fixed-width fields to one growing vector, low byte first whatever the host's byte order.
// Values arrive as uint64_t and are cut to the width written, so a caller that needs a range check
// makes it beforehand.
class ByteBuffer {
 public:
  void u8(uint64_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint64_t v) { put(v, 2); }
  void u32(uint64_t v) { put(v, 4); }
  void u64(uint64_t v) { put(v, 8); }
  // put(0x1234, 2) appends 34 12.
  void put(uint64_t v, int width) {
    for (int i = 0; i < width; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The first three fields are integers and so are byte-swapped; Data4 is plain bytes and keeps
  // its order.
  void guid(const EFI_GUID& g) {
    u32(g.Data1);
    u16(g.Data2);
    u16(g.Data3);
    for (uint8_t b : g.Data4) u8(b);
  }
  void append(const std::vector<uint8_t>& other) { bytes_.insert(bytes_.end(), other.begin(), other.end()); }
  void ascii(std::string_view s) {  // NUL-terminated
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
  }
  void ucs2(std::u16string_view s) {  // NUL-terminated
    for (char16_t c : s) u16(c);
    u16(0);
  }
  // Overwrites bytes already written (lengths known only at the end).
  void patch(size_t offset, uint64_t v, int width) {
    // offset + width must not exceed size(), since patching does not grow the vector.
    for (int i = 0; i < width; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace velk::tools
