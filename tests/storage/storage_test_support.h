// Shared by the storage and recovery RAM-disk tests: a platform with the storage stack,
// a temporary directory, running the real disk tools, and file access through the
// simple file system.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "platform/host/storage/storage_stack.h"
#include "uefi/protocol/simple_file_system.h"

namespace storage_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exitCode;
  std::string output;  // stdout and stderr
};
CommandResult RunCommand(const std::string& command);

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& file);
void WriteHostFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// Deterministic bytes for a test file.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);

// A fresh platform with the storage stack installed and lib/ pointed at it.
class StorageTest : public ::testing::Test {
 protected:
  StorageTest();
  ~StorageTest() override;
  // Starts over with a fresh platform and storage stack.
  void Restart();

  // Handles with EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, in install order.
  std::vector<EFI_HANDLE> FileSystems();
  // The root directory of the handle's file system; fails the test when it has none.
  EFI_FILE_PROTOCOL* OpenRoot(EFI_HANDLE handle);

  std::unique_ptr<host::Platform> platform;
  EFI_BOOT_SERVICES* bs;
  std::unique_ptr<host::StorageStack> stack;
};

// File helpers through EFI_FILE_PROTOCOL; paths use "\".
EFI_STATUS WriteFile(EFI_FILE_PROTOCOL* root, const std::u16string& path, const std::vector<uint8_t>& bytes);
EFI_STATUS ReadFile(EFI_FILE_PROTOCOL* root, const std::u16string& path, std::vector<uint8_t>& bytes);
EFI_STATUS MakeDirectory(EFI_FILE_PROTOCOL* root, const std::u16string& path);
// Names in a directory (without "." and ".."), from directory reads.
std::vector<std::u16string> ListDirectory(EFI_FILE_PROTOCOL* directory);

std::string Utf8(const std::u16string& text);

}  // namespace storage_test
