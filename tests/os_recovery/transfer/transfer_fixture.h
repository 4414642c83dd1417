// A platform with the storage stack, the crypto, regular-expression and download services,
// FAT volumes made by mkfs.fat, and recovery content signed with the build's test key.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/download/download_service.h"
#include "tests/os_recovery/transfer/fake_run_steps.h"
#include "tests/storage/fat_image.h"
#include "tests/storage/storage_test_support.h"

namespace transfer_test {

using Files = std::map<std::string, std::vector<uint8_t>>;  // path with "/" -> content

std::vector<uint8_t> Bytes(const std::string& text);
std::u16string Wide(const std::string& text);

class TransferTest : public storage_test::StorageTest {
 protected:
  TransferTest();
  ~TransferTest() override;

  struct VolumeRecipe {
    std::string label;            // empty: none
    UINT8 pciDevice = 0x17;
    bool excluded = false;        // carries the excluded-volume marker
  };
  // A fresh FAT16 volume; returns its file-system handle.
  EFI_HANDLE AddVolume(const VolumeRecipe& recipe);
  void PutFiles(EFI_HANDLE volume, const Files& files);
  std::optional<std::vector<uint8_t>> GetFile(EFI_HANDLE volume, const std::string& path);
  std::vector<std::u16string> List(EFI_HANDLE volume, const std::string& directory = "");

  // Files signed into a directory of their own: the files, recovery.mft and recovery.sig.
  std::filesystem::path MakeContent(const Files& files, std::optional<unsigned> agentVersion = std::nullopt);
  Files ContentFiles(const std::filesystem::path& dir);  // everything in the directory
  // Replaces the manifest of a directory made by MakeContent with Manifest, signed.
  void ResignManifest(const std::filesystem::path& dir, const std::string& manifest);

  storage_test::TempDir temp;
  host::NetworkDownload* download = nullptr;
  std::vector<uint8_t> publicKey;

 private:
  int volumes_ = 0;
  int contents_ = 0;
};

}  // namespace transfer_test
