// A fresh host platform for one fuzz input, with lib/ pointed at it, and small helpers the
// targets share for cutting an input into parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/platform.h"

namespace fuzz {

class FuzzPlatform {
 public:
  FuzzPlatform();
  ~FuzzPlatform();
  host::Platform& operator*() { return *platform_; }
  host::Platform* operator->() { return platform_.get(); }

 private:
  std::unique_ptr<host::Platform> platform_;
};

// Reads an input front to back; reads past the end give zeros / empty parts.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  std::vector<uint8_t> Take(size_t count);
  std::vector<uint8_t> Rest() { return Take(size_ - at_); }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A file of its own for this process under the temporary directory, removed with it.
class TempFile {
 public:
  explicit TempFile(const std::string& name);
  ~TempFile();
  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::vector<uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
};

// UTF-16 text of the input's bytes taken in pairs, NUL-terminated.
std::u16string Utf16Of(const uint8_t* data, size_t size);

}  // namespace fuzz
