#include "tests/os_recovery/transfer/transfer_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/host/crypto/crypto_service.h"
#include "platform/host/regex/regex_service.h"
#include "os_recovery/transfer/volume_files.h"
#include "tools/sign/recovery_signing.h"

namespace transfer_test {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  for (char c : text) wide += c == '/' ? u'\\' : static_cast<char16_t>(c);
  return wide;
}

TransferTest::TransferTest() {
  fake_steps::Reset();
  host::InstallCryptoServices(*platform);
  host::InstallRegexService(*platform);
  download = host::InstallNetworkDownload(*platform);
  publicKey = recovery_signing::PublicKeyBlock(VELK_TEST_SIGNING_KEY);
  std::memcpy(mRecoveryRun.SigningKey, publicKey.data(), sizeof(mRecoveryRun.SigningKey));
  mRecoveryRun.SigningKeyPresent = TRUE;
}

TransferTest::~TransferTest() { fake_steps::Reset(); }

EFI_HANDLE TransferTest::AddVolume(const VolumeRecipe& recipe) {
  const std::string name = "volume" + std::to_string(++volumes_);
  const std::string options = recipe.label.empty() ? "" : "-n " + recipe.label;
  const std::filesystem::path image = storage_test::MakeFatImage(temp, {name.c_str(), 16, 16, options});
  const std::vector<EFI_HANDLE> before = FileSystems();
  host::ImageAttachment attachment;
  attachment.file = image;
  attachment.pciDevice = recipe.pciDevice;
  EXPECT_EQ(stack->AttachImage(attachment), EFI_SUCCESS);
  const std::vector<EFI_HANDLE> after = FileSystems();
  EXPECT_EQ(after.size(), before.size() + 1);
  EFI_HANDLE volume = after.back();
  if (recipe.excluded) {
    EXPECT_EQ(bs->InstallProtocolInterface(&volume, &RECOVERY_EXCLUDED_VOLUME_GUID, EFI_NATIVE_INTERFACE, nullptr),
              EFI_SUCCESS);
  }
  return volume;
}

void TransferTest::PutFiles(EFI_HANDLE volume, const Files& files) {
  EFI_FILE_PROTOCOL* root = OpenRoot(volume);
  for (const auto& [path, bytes] : files) {
    const std::u16string wide = Wide(path);
    for (size_t at = wide.find(u'\\'); at != std::u16string::npos; at = wide.find(u'\\', at + 1)) {
      storage_test::MakeDirectory(root, wide.substr(0, at));
    }
    EFI_FILE_PROTOCOL* existing = nullptr;  // replaced whole, not overwritten in place
    if (root->Open(root, &existing, wide.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0) == EFI_SUCCESS)
      existing->Delete(existing);
    EXPECT_EQ(storage_test::WriteFile(root, wide, bytes), EFI_SUCCESS) << path;
  }
  root->Close(root);
}

std::optional<std::vector<uint8_t>> TransferTest::GetFile(EFI_HANDLE volume, const std::string& path) {
  EFI_FILE_PROTOCOL* root = OpenRoot(volume);
  std::vector<uint8_t> bytes;
  const EFI_STATUS status = storage_test::ReadFile(root, Wide(path), bytes);
  root->Close(root);
  if (EFI_ERROR(status)) return std::nullopt;
  return bytes;
}

std::vector<std::u16string> TransferTest::List(EFI_HANDLE volume, const std::string& directory) {
  EFI_FILE_PROTOCOL* root = OpenRoot(volume);
  EFI_FILE_PROTOCOL* dir = root;
  if (!directory.empty() && EFI_ERROR(root->Open(root, &dir, Wide(directory).c_str(), EFI_FILE_MODE_READ, 0))) {
    root->Close(root);
    return {};
  }
  std::vector<std::u16string> names = storage_test::ListDirectory(dir);
  std::sort(names.begin(), names.end());
  if (dir != root) dir->Close(dir);
  root->Close(root);
  return names;
}

std::filesystem::path TransferTest::MakeContent(const Files& files, std::optional<unsigned> agentVersion) {
  const std::filesystem::path dir = temp / ("content" + std::to_string(++contents_));
  for (const auto& [path, bytes] : files) {
    std::filesystem::create_directories((dir / path).parent_path());
    storage_test::WriteHostFile(dir / path, bytes);
  }
  std::filesystem::create_directories(dir);
  recovery_signing::SignDirectory(dir, VELK_TEST_SIGNING_KEY, agentVersion);
  return dir;
}

Files TransferTest::ContentFiles(const std::filesystem::path& dir) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(dir).generic_string()] = storage_test::ReadHostFile(entry.path());
  }
  return files;
}

void TransferTest::ResignManifest(const std::filesystem::path& dir, const std::string& manifest) {
  const std::vector<uint8_t> bytes = Bytes(manifest);
  storage_test::WriteHostFile(dir / "recovery.mft", bytes);
  storage_test::WriteHostFile(dir / "recovery.sig", recovery_signing::Sign(bytes, VELK_TEST_SIGNING_KEY));
}

}  // namespace transfer_test
