// A host platform with the PCD service, lib/ pointed at it, and stand-ins for what the
// configuration and network steps need from the other groups of the recovery driver
// (run state, retry dialog, log) and from the download service's settings.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "velk/recovery_network.h"

namespace recovery_test {

// What the other groups' functions were asked to do during a test.
struct GroupCalls {
  std::vector<UINT32> retryDialogDelays;
  std::vector<UINT8> logErrors;
};
GroupCalls& Calls();

// NETWORK_DOWNLOAD_PROTOCOL settings as a map: strings for the string ids, one byte for
// the byte ids. A setting that is absent answers EFI_NOT_FOUND.
class DownloadSettings {
 public:
  std::map<UINT32, std::string> strings;
  std::map<UINT32, UINT8> bytes;
  std::vector<UINT32> setCalls;
  // Settings the service hands out as "no string" (success with NULL).
  std::vector<UINT32> nullStrings;
};
DownloadSettings& InstallDownloadSettings(host::Platform& platform);

// While alive, notes every pool buffer freed whose first bytes are Prefix: a secret that
// reaches FreePool without being zeroed. Prefix must be no longer than the smallest buffer
// freed meanwhile.
class FreedSecretWatch {
 public:
  FreedSecretWatch(host::Platform& platform, std::vector<UINT8> prefix);
  ~FreedSecretWatch();
  unsigned Hits() const { return hits_; }

 private:
  static EFI_STATUS EFIAPI WatchedFreePool(VOID* buffer);
  EFI_BOOT_SERVICES* bs_;
  EFI_FREE_POOL original_;
  std::vector<UINT8> prefix_;
  unsigned hits_ = 0;
};

class RecoveryTest : public ::testing::Test {
 protected:
  RecoveryTest();
  ~RecoveryTest() override;
  // A fresh platform, run state and record of calls.
  void Restart();

  // A UEFI variable's bytes; nullopt when absent.
  std::optional<std::vector<UINT8>> Variable(const std::u16string& name, const EFI_GUID& guid);
  void SetVariable(const std::u16string& name, const EFI_GUID& guid, UINT32 attributes, std::vector<UINT8> bytes);
  std::optional<UINT64> Pcd(UINTN token, bool boolean);

  std::unique_ptr<host::Platform> platform;
};

}  // namespace recovery_test
