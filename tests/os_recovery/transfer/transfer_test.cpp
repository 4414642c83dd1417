// Fetching single files: URLs of the network source, the expected size around a download,
// and refused sources and paths.
#include <gtest/gtest.h>

#include "lib/pool.h"
#include "os_recovery/transfer/transfer.h"
#include "tests/os_recovery/transfer/transfer_fixture.h"
#include "velk/os_recovery.h"

namespace {

using transfer_test::Bytes;
using transfer_test::TransferTest;

class FetchTest : public TransferTest {};

TEST_F(FetchTest, UrlsJoinBaseAndPathWithOneSlashAndEscapeThePath) {
  const struct {
    const char16_t* base;
    const char16_t* path;
    const char* url;  // nullptr: refused
  } cases[] = {
      {u"http://srv/rec", u"recovery.mft", "http://srv/rec/recovery.mft"},
      {u"http://srv/rec/", u"recovery.mft", "http://srv/rec/recovery.mft"},
      {u"http://srv/rec\\", u"\\efi\\boot\\bootx64.efi", "http://srv/rec//efi/boot/bootx64.efi"},
      {u"http://srv/rec", u"/a.bin", "http://srv/rec/a.bin"},
      {nullptr, u"recovery.mft", "recovery.mft"},
      {u"http://srv", u"a%2e%2e/b?c#d", "http://srv/a%252e%252e/b%3Fc%23d"},
      {u"http://srv", u"\u00e9t\u00e9.txt", "http://srv/%C3%A9t%C3%A9.txt"},
      {u"http://s\u00e9rv", u"a", nullptr},
  };
  for (const auto& c : cases) {
    CHAR8* url = nullptr;
    const EFI_STATUS status = BuildRecoveryFileUrl(c.base, c.path, &url);
    if (c.url == nullptr) {
      EXPECT_EQ(status, EFI_INVALID_PARAMETER) << storage_test::Utf8(c.path);
      continue;
    }
    ASSERT_EQ(status, EFI_SUCCESS) << c.url;
    EXPECT_STREQ(url, c.url);
    FreePool(url);
  }
}

TEST_F(FetchTest, OnlyTheThreeSourcesAndSafePathsAreFetched) {
  VOID* buffer = nullptr;
  UINTN size = 0;
  EXPECT_EQ(FetchRecoveryFile(2, u"recovery.mft", &buffer, &size), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FetchRecoveryFile(RecoverySourceLocalDrive, u"../recovery.mft", &buffer, &size), EFI_SECURITY_VIOLATION);
  EXPECT_EQ(FetchRecoveryFile(RecoverySourceLocalDrive, u"recovery.mft", &buffer, &size), RECOVERY_FILE_DIGEST_BAD);
  EXPECT_EQ(buffer, nullptr);
  // A failed fetch still ends with its final report, so the next window is drawn whole.
  EXPECT_EQ(fake_steps::Steps().progress, (std::vector<std::pair<UINTN, UINTN>>{{100, 5}, {100, 100}}));
}

TEST_F(FetchTest, ANetworkFetchNamesItsFileAndLeavesNoExpectedSizeBehind) {
  storage_test::WriteHostFile(temp / "x.bin", Bytes("12345"));
  std::u16string base = u"file://" + transfer_test::Wide(temp.Path().string());
  for (char16_t& c : base) c = c == u'\\' ? u'/' : c;
  mRecoveryRun.NetworkBaseUrl = base.data();
  VOID* buffer = nullptr;
  UINTN size = 5;
  ASSERT_EQ(FetchRecoveryFile(RecoverySourceNetwork, u"x.bin", &buffer, &size), EFI_SUCCESS);
  EXPECT_EQ(std::string(static_cast<char*>(buffer), size), "12345");
  FreePool(buffer);
  EXPECT_EQ(std::u16string(mRecoveryRun.CurrentFile), u"x.bin");
  EXPECT_EQ(mRecoveryRun.ProgressSource, UINT32(RecoverySourceNetwork));
  EXPECT_EQ(download->Requests().back().expectedSize, std::optional<UINT64>(5));
  EXPECT_EQ(download->ExpectedSize(), std::nullopt);

  size = 4;  // the service enforces the expected size; its status is passed on
  EXPECT_EQ(FetchRecoveryFile(RecoverySourceNetwork, u"x.bin", &buffer, &size), RECOVERY_FILE_SIZE_BAD);
  EXPECT_EQ(download->ExpectedSize(), std::nullopt);
}

}  // namespace
