// Installing a candidate's files onto the RAM-disk volume: digests, refused paths, the end
// of the file list, the boot-store repair from the "RK_AED" volume, and network installs
// with the expected size set around each download.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/pool.h"
#include "os_recovery/manifest/manifest.h"
#include "os_recovery/transfer/errors.h"
#include "platform/host/crypto/crypto_service.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"

namespace {

using transfer_test::Bytes;
using transfer_test::Files;
using transfer_test::TransferTest;

std::string DigestHex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : host::Sha256(bytes.data(), bytes.size())) {
    hex += digits[b >> 4];
    hex += digits[b & 0xF];
  }
  return hex;
}

std::string EntryLine(const std::string& path, const std::vector<uint8_t>& bytes) {
  return DigestHex(bytes) + " " + path + " " + std::to_string(bytes.size()) + "\n";
}

class InstallTest : public TransferTest {
 protected:
  InstallTest() : ramDisk(AddVolume({})) {}
  ~InstallTest() override { FreeRecoveryCandidates(); }

  // Adds the manifest text as the only candidate of Source and installs it.
  EFI_STATUS Install(UINT32 source, const std::string& manifest, UINT32 trigger = RecoveryTriggerUser) {
    FreeRecoveryCandidates();
    auto* bytes = static_cast<UINT8*>(AllocatePool(manifest.size()));
    std::memcpy(bytes, manifest.data(), manifest.size());
    auto* signature = static_cast<UINT8*>(AllocatePool(3));
    std::memcpy(signature, "sig", 3);
    EXPECT_EQ(AddRecoveryCandidate(source, bytes, manifest.size(), signature, 3, 1), EFI_SUCCESS);
    return InstallRecoveryCandidate(ramDisk, FirstRecoveryCandidate(), trigger);
  }

  EFI_HANDLE ramDisk;
};

TEST_F(InstallTest, LocalFilesAreInstalledWithTheManifestAndSignature) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  const std::vector<uint8_t> agent = storage_test::Pattern(200'000, 3);
  const Files files = {{"efi/boot/bootx64.efi", agent}, {"sources/empty.cfg", {}}, {"readme.txt", Bytes("hi")}};
  PutFiles(local, files);
  std::string manifest = "header agent_version=1\n";
  for (const auto& [path, bytes] : files) manifest += EntryLine(path, bytes);
  manifest += "not an entry\n" + EntryLine("after/the/end.txt", Bytes("x"));  // the list ends before it

  ASSERT_EQ(Install(RecoverySourceLocalDrive, manifest), EFI_SUCCESS);
  for (const auto& [path, bytes] : files) EXPECT_EQ(GetFile(ramDisk, path), bytes) << path;
  EXPECT_EQ(GetFile(ramDisk, "recovery.mft"), Bytes(manifest));
  EXPECT_EQ(GetFile(ramDisk, "recovery.sig"), Bytes("sig"));
  EXPECT_EQ(List(ramDisk, "after"), std::vector<std::u16string>{});
  // Each local file shows the copy window at 5 % and at 100 %.
  EXPECT_EQ(fake_steps::Steps().progress.size(), 2 * files.size());
  EXPECT_EQ(std::u16string(mRecoveryRun.CurrentFile), u"sources/empty.cfg");
  EXPECT_EQ(mRecoveryRun.ProgressSource, UINT32(RecoverySourceLocalDrive));
  EXPECT_TRUE(fake_steps::Steps().logErrors.empty());
  FreeRecoveryCandidates();
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

TEST_F(InstallTest, EveryEntryOfALongManifestIsInstalled) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  Files files;
  for (int i = 0; i < 400; ++i) {
    files["dir" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".bin"] = storage_test::Pattern(64 + i, i);
  }
  PutFiles(local, files);
  std::string manifest = "header agent_version=2\n";
  for (const auto& [path, bytes] : files) manifest += EntryLine(path, bytes);
  ASSERT_EQ(Install(RecoverySourceLocalDrive, manifest), EFI_SUCCESS);
  size_t installed = 0;
  for (int d = 0; d < 4; ++d) installed += List(ramDisk, "dir" + std::to_string(d)).size();
  EXPECT_EQ(installed, files.size());
  EXPECT_EQ(GetFile(ramDisk, "dir3/file399.bin"), files["dir3/file399.bin"]);
}

TEST_F(InstallTest, BadEntriesStopTheInstallWithTheirStatus) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  PutFiles(local, {{"a.bin", Bytes("good")}, {"efi/velk/devfw/x.bin", Bytes("fw")}});
  const std::string header = "header agent_version=1\n";
  const struct {
    const char* name;
    std::string manifest;
    EFI_STATUS status;
  } cases[] = {
      {"digest mismatch", header + EntryLine("a.bin", Bytes("bad!")), RECOVERY_FILE_DIGEST_BAD},
      {"file larger than its entry", header + DigestHex(Bytes("good")) + " a.bin 3\n", RECOVERY_FILE_DIGEST_BAD},
      {"missing file", header + EntryLine("b.bin", Bytes("b")), RECOVERY_FILE_DIGEST_BAD},
      {"protected path", header + EntryLine("EFI\\VELK\\DEVFW\\x.bin", Bytes("fw")), EFI_SECURITY_VIOLATION},
      {"leading part of it", header + EntryLine("efi/velk", Bytes("fw")), EFI_SECURITY_VIOLATION},
      {"path leaving the volume", header + EntryLine("../a.bin", Bytes("good")), EFI_SECURITY_VIOLATION},
      {"drive name", header + EntryLine("fs0:a.bin", Bytes("good")), EFI_SECURITY_VIOLATION},
      {"header only", header, EFI_NOT_FOUND},
      {"no line feed", "header agent_version=1 without end", EFI_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_steps::Steps().logErrors.clear();
    EXPECT_EQ(Install(RecoverySourceLocalDrive, c.manifest), c.status);
    EXPECT_EQ(fake_steps::Steps().logErrors, std::vector<UINT8>{RECOVERY_LOG_ERROR_INSTALL});
    FreeRecoveryCandidates();
    EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);  // failures free what they took
  }
  EXPECT_EQ(GetFile(ramDisk, "efi/velk/devfw/x.bin"), std::nullopt);
}

TEST_F(InstallTest, ADamagedLocalBootStoreIsRepairedFromItsBackup) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  const std::vector<uint8_t> good = storage_test::Pattern(5000, 11), damaged = storage_test::Pattern(5000, 12);
  PutFiles(local, {{"efi/microsoft/boot/BCD", damaged}, {"efi/microsoft/boot/velk_bcd", good}});
  const std::string manifest = "header agent_version=1\n" + EntryLine("efi/microsoft/boot/bcd", good);

  ASSERT_EQ(Install(RecoverySourceLocalDrive, manifest), EFI_SUCCESS);
  EXPECT_EQ(GetFile(ramDisk, "efi/microsoft/boot/bcd"), good);
  EXPECT_EQ(GetFile(local, "efi/microsoft/boot/BCD"), good);  // the local copy is mended too

  // A backup that does not match the manifest leaves the failure standing.
  PutFiles(local, {{"efi/microsoft/boot/BCD", damaged}, {"efi/microsoft/boot/velk_bcd", damaged}});
  EXPECT_EQ(Install(RecoverySourceLocalDrive, manifest), RECOVERY_FILE_DIGEST_BAD);
  // Only the local source is repaired, and never into the firmware-image store.
  PutFiles(local, {{"efi/microsoft/boot/velk_bcd", good}});
  EXPECT_EQ(Install(RecoverySourceEmbedded, manifest), RECOVERY_FILE_DIGEST_BAD);
  EXPECT_EQ(Install(RecoverySourceLocalDrive, "header\n" + EntryLine("efi/velk/devfw/BCD", good)),
            EFI_SECURITY_VIOLATION);
  EXPECT_EQ(GetFile(local, "efi/velk/devfw/BCD"), std::nullopt);
}

TEST_F(InstallTest, WithoutThePlatformServicesNothingIsAccepted) {
  Restart();  // a platform without the crypto and regular-expression services
  ramDisk = AddVolume({});
  EFI_HANDLE local = AddVolume({"RK_AED"});
  const std::filesystem::path content = MakeContent({{"a.bin", Bytes("a")}}, 1);
  PutFiles(local, ContentFiles(content));
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), RECOVERY_SIGNATURE_INVALID);
  const std::vector<uint8_t> manifest = storage_test::ReadHostFile(content / "recovery.mft");
  EXPECT_EQ(Install(RecoverySourceLocalDrive, std::string(manifest.begin(), manifest.end())), EFI_NOT_FOUND);
}

class NetworkInstallTest : public InstallTest {
 protected:
  NetworkInstallTest() {
    server = MakeContent({{"efi/boot/bootx64.efi", storage_test::Pattern(70'000, 5)}, {"a%b#.txt", Bytes("odd")}});
  }
  void UseBaseUrl(const std::string& url) {
    baseUrl = std::u16string(url.begin(), url.end());
    mRecoveryRun.NetworkBaseUrl = baseUrl.data();
  }
  std::string Manifest() {
    return "header\n" + EntryLine("efi/boot/bootx64.efi", storage_test::ReadHostFile(server / "efi/boot/bootx64.efi"));
  }
  std::filesystem::path server;
  std::u16string baseUrl;
};

TEST_F(NetworkInstallTest, FilesAreDownloadedWithTheirExpectedSize) {
  UseBaseUrl("file://" + server.string());
  const UINT64 previous = 77;
  ASSERT_EQ(download->SetSetting(NetworkSettingExpectedSize, &previous), EFI_SUCCESS);
  ASSERT_EQ(Install(RecoverySourceNetwork, Manifest()), EFI_SUCCESS);
  EXPECT_EQ(GetFile(ramDisk, "efi/boot/bootx64.efi"), storage_test::ReadHostFile(server / "efi/boot/bootx64.efi"));
  ASSERT_EQ(download->Requests().size(), 1u);
  EXPECT_EQ(download->Requests()[0].url, "file://" + server.string() + "/efi/boot/bootx64.efi");
  EXPECT_EQ(download->Requests()[0].expectedSize, std::optional<UINT64>(70'000));
  EXPECT_EQ(download->ExpectedSize(), std::optional<UINT64>(previous));  // put back as it was
  EXPECT_EQ(fake_steps::Steps().bringUps, (std::vector<BOOLEAN>{TRUE, FALSE}));
  EXPECT_EQ(fake_steps::Steps().retryPolicyRuns, 0);
  EXPECT_EQ(fake_steps::Steps().progress.back(), (std::pair<UINTN, UINTN>{70'000, 70'000}));
  FreeRecoveryCandidates();
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

TEST_F(NetworkInstallTest, AdministratorRunsRetryFailedDownloadsUnderThePolicy) {
  UseBaseUrl("file://" + server.string() + "/missing/");
  EXPECT_EQ(Install(RecoverySourceNetwork, Manifest(), RecoveryTriggerApplication), RECOVERY_NETWORK_ATTEMPTS_EXHAUSTED);
  EXPECT_EQ(fake_steps::Steps().retryPolicyRuns, 1);
  EXPECT_EQ(download->Requests().size(), 3u);
  EXPECT_EQ(download->ExpectedSize(), std::nullopt);  // no value before, none after
  EXPECT_EQ(fake_steps::Steps().bringUps, (std::vector<BOOLEAN>{TRUE, FALSE}));

  fake_steps::Steps().retryAttempts = 1;
  EXPECT_EQ(Install(RecoverySourceNetwork, Manifest(), RecoveryTriggerUser), RECOVERY_DOWNLOAD_FAILED);
  EXPECT_EQ(fake_steps::Steps().retryPolicyRuns, 1);  // other triggers make one attempt
  FreeRecoveryCandidates();
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

TEST_F(NetworkInstallTest, ManifestPathsCannotChangeWhatTheUrlNames) {
  UseBaseUrl("file://" + server.string());
  const std::string manifest = "header\n" + EntryLine("a b%.txt", Bytes("odd"));
  // A blank ends the path capture, so this entry line does not match at all.
  EXPECT_EQ(Install(RecoverySourceNetwork, manifest), EFI_NOT_FOUND);
  EXPECT_EQ(Install(RecoverySourceNetwork, "header\n" + EntryLine("a%b#.txt", Bytes("odd"))), EFI_SUCCESS);
  EXPECT_EQ(download->Requests().back().url, "file://" + server.string() + "/a%25b%23.txt");
}

TEST_F(NetworkInstallTest, TheNetworkSourceIsBroughtUpAroundItsManifestFetch) {
  UseBaseUrl("file://" + server.string() + "\\");
  ASSERT_EQ(FetchAndVerifySource(RecoverySourceNetwork), EFI_SUCCESS);
  EXPECT_EQ(fake_steps::Steps().bringUps, (std::vector<BOOLEAN>{TRUE, FALSE}));
  EXPECT_EQ(download->Requests().at(0).url, "file://" + server.string() + "/recovery.mft");
  EXPECT_EQ(download->Requests().at(0).expectedSize, std::nullopt);

  fake_steps::Steps().bringUps.clear();
  fake_steps::Steps().bringUpResult = EFI_NO_MEDIA;
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceNetwork), EFI_NO_MEDIA);
  EXPECT_EQ(fake_steps::Steps().bringUps, (std::vector<BOOLEAN>{TRUE, FALSE}));
  EXPECT_EQ(fake_steps::Steps().failures.back(), (std::pair<UINT32, EFI_STATUS>{0, EFI_NO_MEDIA}));
}

}  // namespace
