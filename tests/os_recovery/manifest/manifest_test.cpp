// Manifest entries, agent versions, the candidate order, the four signature byte orders,
// and fetching and verifying a source's manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lib/pool.h"
#include "os_recovery/manifest/manifest.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"
#include "tools/sign/recovery_signing.h"
#include "velk/os_recovery.h"

namespace {

using transfer_test::Bytes;
using transfer_test::TransferTest;

class ManifestTest : public TransferTest {
 protected:
  ~ManifestTest() override { FreeRecoveryCandidates(); }

  std::vector<std::pair<UINT32, UINT32>> Candidates() {  // (source, version) in order
    std::vector<std::pair<UINT32, UINT32>> list;
    for (RECOVERY_CANDIDATE* c = FirstRecoveryCandidate(); c != nullptr; c = NextRecoveryCandidate(c))
      list.emplace_back(RecoveryCandidateSource(c), RecoveryCandidateAgentVersion(c));
    return list;
  }
  static UINT8* Pool(const std::string& text) {
    auto* copy = static_cast<UINT8*>(AllocatePool(text.size()));
    std::memcpy(copy, text.data(), text.size());
    return copy;
  }
};

TEST_F(ManifestTest, EntryLinesDecodeDigestPathAndSize) {
  const std::string digest64(64, 'A');
  const struct {
    const char* name;
    std::string text;
    EFI_STATUS status;
    std::vector<uint8_t> digestStart;  // leading bytes expected; the rest is zero
    std::u16string path;
    UINT64 size;
  } cases[] = {
      {"full digest", digest64 + "  efi/boot/bootx64.efi\t1234\r\nnext", EFI_SUCCESS, std::vector<uint8_t>(32, 0xAA),
       u"efi/boot/bootx64.efi", 1234},
      {"short digest fills the leading bytes", "0aBc a\\b 7\n", EFI_SUCCESS, {0x0A, 0xBC}, u"a\\b", 7},
      {"size beyond 64 bits", "ff x 99999999999999999999999\n", EFI_SUCCESS, {0xFF}, u"x", ~0ull},
      {"65 digits", std::string(65, '1') + " x 1\n", EFI_BUFFER_TOO_SMALL, {}, u"", 0},
      {"no size", "ff x\n", EFI_NOT_FOUND, {}, u"", 0},
      {"not at the start", "header line\nff x 1\n", EFI_NOT_FOUND, {}, u"", 0},
      {"empty", "", EFI_NOT_FOUND, {}, u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text(c.text.begin(), c.text.end());
    RECOVERY_FILE_ENTRY entry = {};
    ASSERT_EQ(ParseManifestEntry(text.c_str(), &entry), c.status);
    if (c.status != EFI_SUCCESS) continue;
    std::vector<uint8_t> expected = c.digestStart;
    expected.resize(RECOVERY_DIGEST_SIZE, 0);
    EXPECT_EQ(std::vector<uint8_t>(entry.Digest, entry.Digest + RECOVERY_DIGEST_SIZE), expected);
    EXPECT_EQ(std::u16string(entry.Path), c.path);
    EXPECT_EQ(entry.Size, c.size);
    FreeManifestEntry(&entry);
  }
}

TEST_F(ManifestTest, TheFirstEntryLineTakesTheBlanksUpToTheNextLine) {
  const std::u16string text = u"ab x 1\r\n\r\n  cd y 2\n";
  RECOVERY_FILE_ENTRY entry = {};
  ASSERT_EQ(ParseManifestEntry(text.c_str(), &entry), EFI_SUCCESS);
  EXPECT_EQ(entry.MatchLength, text.find(u"cd"));
  FreeManifestEntry(&entry);
}

TEST(AgentVersion, IsReadFromTheTagAndTruncatedTo16Bits) {
  const struct {
    std::string manifest;
    EFI_STATUS status;
    UINT16 version;
  } cases[] = {
      {"header agent_version=42\nab x 1\n", EFI_SUCCESS, 42},
      {"header without a version\n", EFI_SUCCESS, 0},
      {"header agent_version=70000\n", EFI_SUCCESS, 70000 - 65536},
      {"agent_version=", EFI_INVALID_PARAMETER, 0},  // 14 bytes
      {"agent_version=7", EFI_INVALID_PARAMETER, 0},  // 15 bytes
  };
  for (const auto& c : cases) {
    UINT16 version = 0xFFFF;
    EXPECT_EQ(ReadAgentVersion(reinterpret_cast<const UINT8*>(c.manifest.data()), c.manifest.size(), &version),
              c.status)
        << c.manifest;
    if (c.status == EFI_SUCCESS) {
      EXPECT_EQ(version, c.version) << c.manifest;
    }
  }
}

TEST_F(ManifestTest, CandidatesAreOrderedByVersionAndKeepArrivalOrderOnTies) {
  const struct {
    UINT32 source;
    UINT16 version;
  } arrivals[] = {{RecoverySourceNetwork, 2}, {RecoverySourceEmbedded, 0}, {RecoverySourceLocalDrive, 5},
                  {RecoverySourceEmbedded, 2}};
  for (const auto& a : arrivals) {
    ASSERT_EQ(AddRecoveryCandidate(a.source, Pool("m"), 1, Pool("s"), 1, a.version), EFI_SUCCESS);
  }
  EXPECT_EQ(Candidates(), (std::vector<std::pair<UINT32, UINT32>>{{3, 5}, {0, 2}, {1, 2}, {1, 0}}));
  EXPECT_EQ(AddRecoveryCandidate(RecoverySourceNetwork, Pool("m"), 1, Pool("s"), 1, 9), EFI_OUT_OF_RESOURCES);
  FreeRecoveryCandidates();
  EXPECT_EQ(FirstRecoveryCandidate(), nullptr);
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

TEST_F(ManifestTest, SignaturesVerifyInAnyOfTheFourByteOrders) {
  const std::vector<uint8_t> manifest = Bytes("recovery manifest agent_version=3\n");
  const std::vector<uint8_t> signature = recovery_signing::Sign(manifest, VELK_TEST_SIGNING_KEY);
  for (bool reverseKey : {false, true}) {
    for (bool reverseSignature : {false, true}) {
      SCOPED_TRACE(std::string(reverseKey ? "reversed" : "stored") + " key, " +
                   (reverseSignature ? "reversed" : "stored") + " signature");
      std::vector<uint8_t> key = publicKey, sig = signature;
      if (reverseKey) std::reverse(key.begin(), key.end());
      if (reverseSignature) std::reverse(sig.begin(), sig.end());
      EXPECT_EQ(VerifyManifestSignature(manifest.data(), manifest.size(), sig.data(), sig.size(), key.data()),
                EFI_SUCCESS);
    }
  }
  std::vector<uint8_t> tampered = manifest;
  tampered[0] ^= 1;
  EXPECT_EQ(VerifyManifestSignature(tampered.data(), tampered.size(), signature.data(), signature.size(),
                                    publicKey.data()),
            RECOVERY_SIGNATURE_INVALID);
  EXPECT_EQ(VerifyManifestSignature(manifest.data(), manifest.size(), nullptr, 0, publicKey.data()),
            EFI_INVALID_PARAMETER);
}

TEST_F(ManifestTest, LocalAndEmbeddedSourcesBecomeCandidates) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  EFI_HANDLE embedded = AddVolume({"EMB", 0x1A});
  host::EmbeddedDeviceOptions device;
  device.pciDevice = 0x1A;
  host::InstallEmbeddedDevice(*platform, device);
  PutFiles(local, ContentFiles(MakeContent({{"a.bin", Bytes("a")}}, 4)));
  // The embedded copy carries its signature byte-reversed.
  transfer_test::Files files = ContentFiles(MakeContent({{"a.bin", Bytes("a")}}, 7));
  std::reverse(files["recovery.sig"].begin(), files["recovery.sig"].end());
  PutFiles(embedded, files);

  EXPECT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), EFI_SUCCESS);
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceEmbedded), EFI_SUCCESS);
  EXPECT_EQ(Candidates(), (std::vector<std::pair<UINT32, UINT32>>{{1, 7}, {3, 4}}));
  EXPECT_TRUE(fake_steps::Steps().failures.empty());
  EXPECT_TRUE(fake_steps::Steps().bringUps.empty());  // no network for local sources
}

TEST_F(ManifestTest, FailuresAreReportedWithTheSourceAndAddNothing) {
  EFI_HANDLE local = AddVolume({"RK_AED"});
  const std::filesystem::path dir = MakeContent({{"a.bin", Bytes("a")}}, 4);
  transfer_test::Files files = ContentFiles(dir);
  files["recovery.mft"].push_back('\n');  // no longer what was signed
  PutFiles(local, files);
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), RECOVERY_SIGNATURE_INVALID);

  mRecoveryRun.SigningKeyPresent = FALSE;
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), EFI_INVALID_PARAMETER);
  mRecoveryRun.SigningKeyPresent = TRUE;
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceEmbedded), EFI_INVALID_PARAMETER);  // nothing to fetch

  ResignManifest(dir, "too short");  // signed, but no room for a header and an entry
  PutFiles(local, ContentFiles(dir));
  EXPECT_EQ(FetchAndVerifySource(RecoverySourceLocalDrive), EFI_INVALID_PARAMETER);

  EXPECT_EQ(FirstRecoveryCandidate(), nullptr);
  EXPECT_EQ(fake_steps::Steps().failures,
            (std::vector<std::pair<UINT32, EFI_STATUS>>{{3, RECOVERY_SIGNATURE_INVALID},
                                                        {3, EFI_INVALID_PARAMETER},
                                                        {1, EFI_INVALID_PARAMETER},
                                                        {3, EFI_INVALID_PARAMETER}}));
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

}  // namespace
