// A whole local recovery as the recovery driver runs it once a source is chosen: the
// "RK_AED" volume holds the files, a manifest naming them and its signature (made here with
// a key generated once per process, whose public half is the configured signing key); the
// manifest is fetched and verified, becomes the candidate, and its files are installed onto
// the RAM-disk volume (paths checked, directories made, digests and sizes checked, a boot
// store repaired from its backup).
// Input: the manifest's header line (up to the first newline), then per file: a length
// byte and the path, a 16-bit content length and the content, and a byte added to the size
// the manifest states; whatever follows the last file is appended to the manifest as text.
#include <openssl/sha.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "fuzz/support/volume_walk.h"
#include "lib/globals.h"
#include "os_recovery/manifest/manifest.h"
#include "os_recovery/run/recovery_state.h"
#include "os_recovery/run/recovery_steps.h"
#include "platform/host/crypto/crypto_service.h"
#include "platform/host/regex/regex_service.h"
#include "platform/host/storage/storage_stack.h"
#include "tools/sign/recovery_signing.h"
#include "uefi/protocol/simple_file_system.h"

namespace {

struct Setup {
  std::filesystem::path dir;
  std::filesystem::path key;
  std::vector<uint8_t> publicKey;
  std::filesystem::path localTemplate, ramTemplate;
};

// Made once: the key and two empty FAT12 images, the local one labelled "RK_AED".
const Setup& Once() {
  static const Setup setup = [] {
    Setup s;
    s.dir = std::filesystem::temp_directory_path() / ("velk-fuzz-install-" + std::to_string(getpid()));
    std::filesystem::create_directories(s.dir);
    s.key = s.dir / "key.pem";
    recovery_signing::GenerateKey(s.key);
    s.publicKey = recovery_signing::PublicKeyBlock(s.key);
    s.localTemplate = s.dir / "local.tmpl";
    s.ramTemplate = s.dir / "ram.tmpl";
    const std::string make = "truncate -s 2M " + s.localTemplate.string() + " " + s.ramTemplate.string() +
                             " && mkfs.fat -F 12 -n RK_AED " + s.localTemplate.string() + " >/dev/null" +
                             " && mkfs.fat -F 12 " + s.ramTemplate.string() + " >/dev/null";
    if (std::system(make.c_str()) != 0) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Once().dir, ignored);
    });
    return s;
  }();
  return setup;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) hex += {digits[b >> 4], digits[b & 15]};
  return hex;
}

EFI_FILE_PROTOCOL* Root(EFI_HANDLE volume) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fileSystem = nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
  if (gBS->HandleProtocol(volume, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fileSystem)) ==
      EFI_SUCCESS)
    fileSystem->OpenVolume(fileSystem, &root);
  return root;
}

// Writes Path (with "\" separators, directories made on the way) on the volume; failures
// leave the file out, as a volume that lacks it.
void PutFile(EFI_FILE_PROTOCOL* root, std::u16string path, const std::vector<uint8_t>& bytes) {
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  for (size_t at = path.find(u'\\', 1); at != std::u16string::npos; at = path.find(u'\\', at + 1)) {
    EFI_FILE_PROTOCOL* directory = nullptr;
    if (root->Open(root, &directory, path.substr(0, at).c_str(),
                   EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, EFI_FILE_DIRECTORY) == EFI_SUCCESS)
      directory->Close(directory);
  }
  EFI_FILE_PROTOCOL* file = nullptr;
  if (root->Open(root, &file, path.c_str(), EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0) !=
      EFI_SUCCESS)
    return;
  UINTN size = bytes.size();
  file->Write(file, &size, const_cast<uint8_t*>(bytes.data()));
  file->Close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const Setup& setup = Once();
  fuzz::InputReader input(data, size);
  std::string manifest;
  while (input.Left() > 0) {
    const char c = static_cast<char>(input.Byte());
    if (c == '\n' || c == 0) break;
    manifest += c;
  }
  manifest += '\n';
  struct File {
    std::string path;
    std::vector<uint8_t> bytes;
  };
  std::vector<File> files;
  while (input.Left() > 3 && files.size() < 8) {
    File file;
    const std::vector<uint8_t> name = input.Take(input.Byte());
    file.path.assign(name.begin(), name.end());
    file.bytes = input.Take(input.U16() % 4096);
    const unsigned extra = input.Byte();
    manifest += Hex(file.bytes) + " " + file.path + " " + std::to_string(file.bytes.size() + extra % 3) + "\n";
    files.push_back(file);
  }
  const std::vector<uint8_t> rest = input.Rest();
  manifest.append(rest.begin(), rest.end());
  const std::vector<uint8_t> manifestBytes(manifest.begin(), manifest.end());

  const std::filesystem::path local = setup.dir / "local.img";
  const std::filesystem::path ram = setup.dir / "ram.img";
  std::filesystem::copy_file(setup.localTemplate, local, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(setup.ramTemplate, ram, std::filesystem::copy_options::overwrite_existing);

  fuzz::FuzzPlatform platform;
  host::InstallRegexService(*platform);
  host::InstallCryptoServices(*platform);
  std::unique_ptr<host::StorageStack> stack = host::InstallStorageStack(*platform);
  host::ImageAttachment localDisk;
  localDisk.file = local;
  host::ImageAttachment ramDisk;
  ramDisk.file = ram;
  ramDisk.pciDevice = 0x18;
  if (stack->AttachImage(localDisk) != EFI_SUCCESS) std::abort();
  const std::vector<EFI_HANDLE> before = fuzz::FileSystemHandles();
  if (stack->AttachImage(ramDisk) != EFI_SUCCESS) std::abort();
  const std::vector<EFI_HANDLE> after = fuzz::FileSystemHandles();
  if (before.size() != 1 || after.size() != 2) std::abort();
  EFI_HANDLE localVolume = before[0];
  EFI_HANDLE ramVolume = after[0] == localVolume ? after[1] : after[0];

  EFI_FILE_PROTOCOL* root = Root(localVolume);
  for (const File& file : files) PutFile(root, std::u16string(file.path.begin(), file.path.end()), file.bytes);
  PutFile(root, u"recovery.mft", manifestBytes);
  PutFile(root, u"recovery.sig", recovery_signing::Sign(manifestBytes, setup.key));
  root->Close(root);

  ResetRecoveryDriverState();
  std::copy(setup.publicKey.begin(), setup.publicKey.end(), mRecoveryRun.SigningKey);
  mRecoveryRun.SigningKeyPresent = TRUE;
  if (!EFI_ERROR(FetchAndVerifySource(RecoverySourceLocalDrive)) && FirstRecoveryCandidate() != nullptr) {
    InstallRecoveryCandidate(ramVolume, FirstRecoveryCandidate(), RecoveryTriggerUser);
    fuzz::ExerciseVolume(ramVolume, false);
  }
  FreeRecoveryCandidates();
  ResetRecoveryDriverState();
  stack.reset();
  return 0;
}
