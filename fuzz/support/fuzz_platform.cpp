#include "fuzz/support/fuzz_platform.h"

#include <unistd.h>

#include <fstream>

#include "lib/globals.h"

namespace fuzz {

FuzzPlatform::FuzzPlatform() : platform_(std::make_unique<host::Platform>()) {
  VelkLibInit(platform_->FirmwareImageHandle(), platform_->SystemTable());
}

FuzzPlatform::~FuzzPlatform() = default;

std::vector<uint8_t> InputReader::Take(size_t count) {
  const size_t n = count < size_ - at_ ? count : size_ - at_;
  std::vector<uint8_t> part(data_ + at_, data_ + at_ + n);
  at_ += n;
  return part;
}

TempFile::TempFile(const std::string& name)
    : path_(std::filesystem::temp_directory_path() / ("velk-fuzz-" + std::to_string(getpid()) + "-" + name)) {}

TempFile::~TempFile() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void TempFile::Write(const std::vector<uint8_t>& bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::u16string Utf16Of(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  return text;
}

}  // namespace fuzz
