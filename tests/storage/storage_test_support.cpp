/*
 * Gives the storage tests a host-side UEFI environment and the means to compare both sides of a
 * disk image: plain host files and shell commands on one side, firmware protocol calls on the
 * other. The fixture owns the platform and the storage stack; a test takes a handle from
 * FileSystems, opens its root with OpenRoot and passes that root to the free file functions. Those
 * functions return the firmware status instead of asserting, so tests can also check expected
 * failures. Roots and handles belong to the current platform and must not be used after Restart.
 */
#include "tests/storage/storage_test_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "lib/globals.h"

namespace storage_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velk-storage-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer.
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // -1 stands both for a shell that could not be started and for one that did not exit normally,
  // such as by a signal.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<uint8_t> ReadHostFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  // Keeps the low byte of each output; the standard fixes the mt19937 sequence, so a seed gives
  // the same bytes with every library.
  for (auto& b : bytes) b = uint8_t(random());
  return bytes;
}

StorageTest::StorageTest() { Restart(); }

void StorageTest::Restart() {
  // The stack was installed on the old platform, so it goes first. On the constructor's call both
  // pointers are still empty and the resets do nothing.
  stack.reset();
  platform.reset();
  platform = std::make_unique<host::Platform>();
  bs = platform->BootServices();
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  stack = host::InstallStorageStack(*platform);
}

StorageTest::~StorageTest() {
  stack.reset();
  platform.reset();
  // Clears the library's pointers, which would otherwise refer to the destroyed platform.
  VelkLibInit(nullptr, nullptr);
}

std::vector<EFI_HANDLE> StorageTest::FileSystems() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  std::vector<EFI_HANDLE> result;
  if (bs->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles) == EFI_SUCCESS) {
    result.assign(handles, handles + count);
    // The handle array is a pool allocation owned by the caller; the handles were copied out
    // above.
    bs->FreePool(handles);
  }
  return result;
}

EFI_FILE_PROTOCOL* StorageTest::OpenRoot(EFI_HANDLE handle) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fs = nullptr;
  EXPECT_EQ(bs->HandleProtocol(handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fs)), EFI_SUCCESS);
  if (!fs) return nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
  EXPECT_EQ(fs->OpenVolume(fs, &root), EFI_SUCCESS);
  return root;
}

EFI_STATUS WriteFile(EFI_FILE_PROTOCOL* root, const std::u16string& path, const std::vector<uint8_t>& bytes) {
  EFI_FILE_PROTOCOL* file = nullptr;
  EFI_STATUS status = root->Open(root, &file, path.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0);
  if (EFI_ERROR(status)) return status;
  UINTN size = bytes.size();
  status = file->Write(file, &size, const_cast<uint8_t*>(bytes.data()));
  file->Close(file);
  return status;
}

EFI_STATUS ReadFile(EFI_FILE_PROTOCOL* root, const std::u16string& path, std::vector<uint8_t>& bytes) {
  EFI_FILE_PROTOCOL* file = nullptr;
  EFI_STATUS status = root->Open(root, &file, path.c_str(), EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) return status;
  // Cleared only once the file is open, so a failed open leaves the caller's bytes untouched.
  bytes.clear();
  std::vector<uint8_t> chunk(1 << 16);
  for (;;) {
    // Read overwrites size with the count delivered, so it is set again on each pass. A 70000-byte
    // file arrives as 65536, then 4464, then 0, which ends the loop with a success status.
    UINTN size = chunk.size();
    status = file->Read(file, &size, chunk.data());
    if (EFI_ERROR(status) || size == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + size);
  }
  file->Close(file);
  return status;
}

EFI_STATUS MakeDirectory(EFI_FILE_PROTOCOL* root, const std::u16string& path) {
  EFI_FILE_PROTOCOL* dir = nullptr;
  EFI_STATUS status = root->Open(root, &dir, path.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                                 EFI_FILE_DIRECTORY);
  if (!EFI_ERROR(status)) dir->Close(dir);
  return status;
}

std::vector<std::u16string> ListDirectory(EFI_FILE_PROTOCOL* directory) {
  std::vector<std::u16string> names;
  // Directory reads continue from the handle's position, so rewinding lets the same handle be
  // listed repeatedly.
  directory->SetPosition(directory, 0);
  std::vector<uint8_t> buffer(1024);
  for (;;) {
    UINTN size = buffer.size();
    if (EFI_ERROR(directory->Read(directory, &size, buffer.data())) || size == 0) break;
    std::u16string name(reinterpret_cast<EFI_FILE_INFO*>(buffer.data())->FileName);
    if (name != u"." && name != u"..") names.push_back(name);
  }
  return names;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) out += char(c);
    else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      // Three-byte form: U+4E2D becomes E4 B8 AD.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace storage_test
