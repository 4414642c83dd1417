// The host components behind the recovery's transfers: the crypto service, the regular-
// expression service, the download service (file:// and a local HTTP server) and velk-sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lib/device_path.h"
#include "lib/pool.h"
#include "platform/host/crypto/crypto_service.h"
#include "platform/host/download/download_service.h"
#include "platform/host/embedded_device/embedded_device_service.h"
#include "platform/host/regex/regex_service.h"
#include "tests/os_recovery/transfer/http_test_server.h"
#include "tests/storage/fat_image.h"
#include "tests/storage/storage_test_support.h"
#include "tools/sign/recovery_signing.h"
#include "uefi/protocol/regular_expression.h"
#include "velk/crypto_services.h"
#include "velk/embedded_device.h"
#include "velk/os_recovery.h"

namespace {

using storage_test::StorageTest;

template <typename Protocol> Protocol* Locate(EFI_BOOT_SERVICES* bs, const EFI_GUID& guid) {
  Protocol* protocol = nullptr;
  EXPECT_EQ(bs->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID**>(&protocol)), EFI_SUCCESS);
  return protocol;
}

class CryptoServiceTest : public StorageTest {
 protected:
  CryptoServiceTest() {
    host::InstallCryptoServices(*platform);
    crypto = Locate<CRYPTO_SERVICES_PROTOCOL>(bs, CRYPTO_SERVICES_PROTOCOL_GUID);
  }
  CRYPTO_SERVICES_PROTOCOL* crypto;
};

TEST_F(CryptoServiceTest, HashesWithSha256) {
  UINT8 digest[32];
  UINTN size = sizeof(digest);
  char abc[] = "abc";
  ASSERT_EQ(crypto->Hash(CRYPTO_HASH_SHA256, abc, 3, digest, &size), EFI_SUCCESS);
  const UINT8 expected[4] = {0xba, 0x78, 0x16, 0xbf};  // the published test vector's first bytes
  EXPECT_EQ(std::memcmp(digest, expected, 4), 0);
  EXPECT_EQ(digest[31], 0xad);
  size = 31;
  EXPECT_EQ(crypto->Hash(CRYPTO_HASH_SHA256, abc, 3, digest, &size), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(crypto->Hash(1, abc, 3, digest, &size), EFI_UNSUPPORTED);
}

TEST_F(CryptoServiceTest, VerifiesSignaturesOverAllPieces) {
  std::vector<uint8_t> key = recovery_signing::PublicKeyBlock(VELK_TEST_SIGNING_KEY);
  const std::string text = "first piece, second piece";
  std::vector<uint8_t> signature = recovery_signing::Sign({text.begin(), text.end()}, VELK_TEST_SIGNING_KEY);
  VOID* pieces[2] = {const_cast<char*>(text.data()), const_cast<char*>(text.data() + 12)};
  UINTN sizes[2] = {12, text.size() - 12};
  auto verify = [&](UINTN count, UINTN keySize, UINT32 algorithm) {
    return crypto->VerifySignature(pieces, sizes, count, key.data(), keySize, signature.data(), signature.size(),
                                   algorithm);
  };
  EXPECT_EQ(verify(2, 256, CRYPTO_HASH_SHA256), EFI_SUCCESS);
  EXPECT_EQ(verify(1, 256, CRYPTO_HASH_SHA256), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(verify(2, 128, CRYPTO_HASH_SHA256), EFI_INVALID_PARAMETER);
  EXPECT_EQ(verify(2, 256, 1), EFI_UNSUPPORTED);
  std::reverse(signature.begin(), signature.end());
  EXPECT_EQ(verify(2, 256, CRYPTO_HASH_SHA256), EFI_SECURITY_VIOLATION);
}

class RegexServiceTest : public StorageTest {
 protected:
  RegexServiceTest() {
    host::InstallRegexService(*platform);
    regex = Locate<EFI_REGULAR_EXPRESSION_PROTOCOL>(bs, EFI_REGULAR_EXPRESSION_PROTOCOL_GUID);
  }
  // Matches and returns the captures as strings (empty when no match).
  std::vector<std::u16string> Match(std::u16string text, std::u16string pattern,
                                    EFI_REGEX_SYNTAX_TYPE syntax = EFI_REGEX_SYNTAX_TYPE_PERL_GUID,
                                    EFI_STATUS expected = EFI_SUCCESS) {
    BOOLEAN matched = FALSE;
    EFI_REGEX_CAPTURE* captures = nullptr;
    UINTN count = 0;
    EXPECT_EQ(regex->MatchString(regex, text.data(), pattern.data(), &syntax, &matched, &captures, &count), expected);
    std::vector<std::u16string> result;
    for (UINTN i = 0; matched && i < count; ++i) {
      EXPECT_TRUE(captures[i].CapturePtr >= text.data() && captures[i].CapturePtr <= text.data() + text.size());
      result.emplace_back(captures[i].CapturePtr, captures[i].Length);
    }
    FreePool(captures);
    return result;
  }
  EFI_REGULAR_EXPRESSION_PROTOCOL* regex;
};

TEST_F(RegexServiceTest, FindsTheFirstMatchWithItsCaptures) {
  const std::u16string pattern = u"([[:xdigit:]]+)[[:blank:]]+([[:alnum:][:punct:]~+]+)[[:blank:]]+([[:digit:]]+)";
  EXPECT_EQ(Match(u"header\nAb01 efi/x.bin 12\n", pattern),
            (std::vector<std::u16string>{u"Ab01 efi/x.bin 12", u"Ab01", u"efi/x.bin", u"12"}));
  EXPECT_TRUE(Match(u"no entry here", pattern).empty());
  EXPECT_EQ(Match(u"aaa-b", u"(a+)-(b|c)", EFI_REGEX_SYNTAX_TYPE_POSIX_EXTENDED_GUID),
            (std::vector<std::u16string>{u"aaa-b", u"aaa", u"b"}));
  Match(u"x", u"x", EFI_REGEX_SYNTAX_TYPE_ECMA_262_GUID, EFI_UNSUPPORTED);
  Match(u"x", u"(", EFI_REGEX_SYNTAX_TYPE_PERL_GUID, EFI_INVALID_PARAMETER);
}

TEST_F(RegexServiceTest, LongRunsDoNotExhaustTheStack) {
  const std::u16string digits(2'000'000, u'f');
  const auto captures = Match(digits + u" x 1", u"([[:xdigit:]]+)[[:blank:]]+");
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[1].size(), digits.size());
}

class DownloadServiceTest : public StorageTest {
 protected:
  DownloadServiceTest() {
    host::NetworkDownloadOptions options;
    options.stallTimeoutSeconds = 1;
    service = host::InstallNetworkDownload(*platform, options);
    protocol = Locate<NETWORK_DOWNLOAD_PROTOCOL>(bs, NETWORK_DOWNLOAD_PROTOCOL_GUID);
    gProgress.clear();
  }
  EFI_STATUS Get(const std::string& url, std::string* body = nullptr) {
    VOID* buffer = nullptr;
    UINTN size = 0;
    const EFI_STATUS status =
        protocol->Download(protocol, const_cast<CHAR8*>(url.c_str()), &buffer, &size, RecordProgress);
    if (status == EFI_SUCCESS && body != nullptr) *body = std::string(static_cast<char*>(buffer), size);
    FreePool(buffer);
    return status;
  }
  VOID SetExpected(std::optional<UINT64> size) {
    ASSERT_EQ(protocol->SetSetting(protocol, NetworkSettingExpectedSize, size ? &*size : nullptr), EFI_SUCCESS);
  }
  static VOID EFIAPI RecordProgress(UINTN total, UINTN done) { gProgress.emplace_back(total, done); }
  static inline std::vector<std::pair<UINTN, UINTN>> gProgress;

  host::NetworkDownload* service;
  NETWORK_DOWNLOAD_PROTOCOL* protocol;
  storage_test::TempDir temp;
};

TEST_F(DownloadServiceTest, FileUrlsDownloadIntoPoolWithProgress) {
  const std::vector<uint8_t> bytes = storage_test::Pattern(100'000, 9);
  storage_test::WriteHostFile(temp / "f.bin", bytes);
  std::string body;
  const UINT64 start = platform->Now();
  ASSERT_EQ(Get("file://" + (temp / "f.bin").string(), &body), EFI_SUCCESS);
  EXPECT_EQ(body, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(platform->Now() - start, 80'000u) << "100,000 bytes take 8 ms of virtual time on the 100 Mbit/s link";
  ASSERT_FALSE(gProgress.empty());
  EXPECT_EQ(gProgress.back(), (std::pair<UINTN, UINTN>{100'000, 100'000}));
  EXPECT_EQ(Get("file://" + (temp / "missing").string()), RECOVERY_DOWNLOAD_FAILED);
  EXPECT_EQ(gProgress.back(), (std::pair<UINTN, UINTN>{0, 0})) << "a failed transfer ends with done == total";
  EXPECT_EQ(platform->OutstandingPoolAllocations(), 0u);
}

TEST_F(DownloadServiceTest, TheExpectedSizeIsEnforced) {
  storage_test::WriteHostFile(temp / "f.bin", storage_test::Pattern(1000, 1));
  const std::string url = "file://" + (temp / "f.bin").string();
  const struct {
    std::optional<UINT64> expected;
    EFI_STATUS status;
  } cases[] = {{1000, EFI_SUCCESS}, {999, RECOVERY_FILE_SIZE_BAD}, {1001, RECOVERY_FILE_SIZE_BAD}, {{}, EFI_SUCCESS}};
  for (const auto& c : cases) {
    SetExpected(c.expected);
    EXPECT_EQ(Get(url), c.status) << (c.expected ? std::to_string(*c.expected) : "none");
  }
  UINT64 value = 0;
  EXPECT_EQ(protocol->GetSetting(protocol, NetworkSettingExpectedSize, &value), EFI_NOT_FOUND);
}

TEST_F(DownloadServiceTest, HttpTransfersAndTheirFailures) {
  transfer_test::HttpTestServer server;
  server.Serve("/ok.txt", {200, "served over http"});
  server.Serve("/moved", {302, "", server.Url("/ok.txt")});
  server.Serve("/to-file", {302, "", "file:///etc/passwd"});
  server.Serve("/stalls", {200, std::string(100, 'x'), "", 3});
  std::string body;
  ASSERT_EQ(Get(server.Url("/ok.txt"), &body), EFI_SUCCESS);
  EXPECT_EQ(body, "served over http");
  ASSERT_EQ(Get(server.Url("/moved"), &body), EFI_SUCCESS);
  EXPECT_EQ(body, "served over http");
  EXPECT_EQ(Get(server.Url("/absent")), RECOVERY_DOWNLOAD_FAILED);
  EXPECT_EQ(Get(server.Url("/to-file")), RECOVERY_DOWNLOAD_FAILED);  // redirects never reach local files
  EXPECT_EQ(Get("dict://127.0.0.1/x"), RECOVERY_DOWNLOAD_FAILED);     // nor other schemes
  std::string withUser = server.Url("/ok.txt");
  withUser.insert(withUser.find("//") + 2, "agent:secret@");
  ASSERT_EQ(Get(withUser, &body), EFI_SUCCESS);
  EXPECT_EQ(service->Requests().back().url.find("secret"), std::string::npos);  // never kept
  gProgress.clear();
  EXPECT_EQ(Get(server.Url("/stalls")), RECOVERY_TRANSFER_TIMEOUT);  // last: the server stays busy
  ASSERT_FALSE(gProgress.empty());
  EXPECT_EQ(gProgress.back().first, gProgress.back().second) << "broken off, the transfer still reports its end";
  EXPECT_EQ(service->Requests().size(), 7u);
}

TEST_F(DownloadServiceTest, SettingsAndStatusTexts) {
  CHAR8 dns[] = "10.0.0.1,10.0.0.2";
  ASSERT_EQ(protocol->SetSetting(protocol, NetworkSettingDnsServers, dns), EFI_SUCCESS);
  CHAR8* copy = nullptr;
  ASSERT_EQ(protocol->GetSetting(protocol, NetworkSettingDnsServers, &copy), EFI_SUCCESS);
  EXPECT_STREQ(copy, dns);
  FreePool(copy);
  UINT8 flag = 0;
  EXPECT_EQ(protocol->GetSetting(protocol, NetworkSettingStaticIp, &flag), EFI_NOT_FOUND);
  EXPECT_EQ(protocol->SetSetting(protocol, 99, &flag), EFI_UNSUPPORTED);

  CHAR16* text = nullptr;
  ASSERT_EQ(protocol->GetStatusText(NETWORK_STATUS_NO_INTERFACE, &text), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"No network interface was found.");
  FreePool(text);
  EXPECT_EQ(protocol->GetStatusText(EFI_NOT_FOUND, &text), EFI_NOT_FOUND);
}

class EmbeddedDeviceTest : public StorageTest {};

TEST_F(EmbeddedDeviceTest, AnswersItsSlots) {
  host::EmbeddedDeviceOptions options;
  options.pciDevice = 0x1C;
  options.pciFunction = 2;
  options.mayUpdate = false;
  host::EmbeddedDevice& model = host::InstallEmbeddedDevice(*platform, options);
  auto* device = Locate<EMBEDDED_DEVICE_PROTOCOL>(bs, EMBEDDED_DEVICE_PROTOCOL_GUID);
  auto* path = Locate<EMBEDDED_DEVICE_PATH_PROTOCOL>(bs, EMBEDDED_DEVICE_PATH_PROTOCOL_GUID);
  EXPECT_FALSE(device->MayUpdate());
  UINT8 info[EMBEDDED_DEVICE_INFO_SIZE] = {};
  ASSERT_EQ(device->GetLocation(info), EFI_SUCCESS);
  EXPECT_EQ(info[EMBEDDED_DEVICE_INFO_PCI_DEVICE], 0x1C);
  EXPECT_EQ(info[EMBEDDED_DEVICE_INFO_PCI_FUNCTION], 2);
  device->Prepare();
  EXPECT_EQ(model.PrepareCalls(), 1);
  EXPECT_EQ(device->Reserved1(), EFI_UNSUPPORTED);
  EFI_DEVICE_PATH_PROTOCOL* devicePath = nullptr;
  ASSERT_EQ(path->GetDevicePath(&devicePath), EFI_SUCCESS);
  CHAR16* text = ConvertDevicePathToText(devicePath, FALSE, FALSE);
  EXPECT_EQ(std::u16string(text), u"PciRoot(0x0)/Pci(0x1C,0x2)");
  FreePool(text);

  // Its storage is served on its path.
  storage_test::TempDir temp;
  const auto image = storage_test::MakeFatImage(temp, {"embedded", 16, 16, "-n EMB"});
  ASSERT_EQ(host::AttachEmbeddedDeviceImage(*stack, options, image), EFI_SUCCESS);
  ASSERT_FALSE(FileSystems().empty());
  EXPECT_TRUE(DevicePathStartsWith(DevicePathFromHandle(FileSystems().back()), devicePath));
}

TEST(SigningTool, SignsADirectoryThatTheServiceAccepts) {
  storage_test::TempDir temp;
  std::filesystem::create_directories(temp / "content/efi/boot");
  storage_test::WriteHostFile(temp / "content/efi/boot/bootx64.efi", {'a', 'b', 'c'});
  const std::string tool = VELK_SIGN_TOOL;
  const auto keyed = storage_test::RunCommand(tool + " genkey " + (temp / "key.pem").string() + " && " + tool +
                                              " sign " + (temp / "content").string() + " " +
                                              (temp / "key.pem").string() + " 12 && " + tool + " pubkey " +
                                              (temp / "key.pem").string() + " " + (temp / "key.bin").string());
  ASSERT_EQ(keyed.exitCode, 0) << keyed.output;
  const std::vector<uint8_t> manifest = storage_test::ReadHostFile(temp / "content/recovery.mft");
  EXPECT_EQ(std::string(manifest.begin(), manifest.end()),
            "recovery manifest agent_version=12\n"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad efi/boot/bootx64.efi 3\n");
  const std::vector<uint8_t> key = storage_test::ReadHostFile(temp / "key.bin");
  const std::vector<uint8_t> signature = storage_test::ReadHostFile(temp / "content/recovery.sig");
  ASSERT_EQ(key.size(), 256u);
  EXPECT_TRUE(host::VerifyRsa2048Sha256({{manifest.data(), manifest.size()}}, key.data(), signature.data()));
  EXPECT_NE(storage_test::RunCommand(tool + " sign " + (temp / "absent").string() + " " +
                                     (temp / "key.pem").string()).exitCode, 0);
  // A name the firmware would refuse is refused here already.
  storage_test::WriteHostFile(temp / "content/efi/fs0:x", {'x'});
  const auto refused = storage_test::RunCommand(tool + " sign " + (temp / "content").string() + " " +
                                                (temp / "key.pem").string());
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.output.find("efi/fs0:x"), std::string::npos) << refused.output;
}

}  // namespace
