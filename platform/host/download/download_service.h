// NETWORK_DOWNLOAD_PROTOCOL on the host: real transfers with libcurl (file://, http://,
// https:// only, with the certificate checks of https left on; redirects only to http(s)),
// the progress callback as data arrives, the settings the recovery driver reads and
// writes, and texts for network-service statuses. Each transfer is a "download" trace line
// (URL with a password masked, then the size or the failure).
//
// Setting 4 (the expected size) is enforced: a transfer that delivers more or fewer bytes
// fails with 0xC30000000000000C. Other failures: 0xC30000000000000D for a transfer that
// stalls past the timeout, 0xC30000000000000B for anything else (no such file, HTTP
// errors, refused schemes, no connection).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/platform.h"
#include "velk/recovery_network.h"

namespace host {

struct NetworkDownloadOptions {
  bool install = true;            // false: the platform has no download service
  long stallTimeoutSeconds = 30;  // a transfer receiving nothing for this long fails
  long connectTimeoutSeconds = 10;
  UINT64 maxTransferSize = 4ull << 30;  // larger transfers are refused whatever the expected size
  // The link's rate: each received chunk advances the platform clock by the time it takes
  // (100 Mbit/s by default), so timers and frame dumps run during a transfer. 0 takes none.
  UINT64 bytesPerSecond = 12'500'000;
  // The settings the service holds at start (the platform's network settings for the
  // recovery: static IPv4, DNS servers), by id: the string ones and the byte ones.
  std::map<UINT32, std::string> stringSettings;
  std::map<UINT32, UINT8> byteSettings;
};

class NetworkDownload {
 public:
  explicit NetworkDownload(const NetworkDownloadOptions& options)
      : options_(options), strings_(options.stringSettings), bytes_(options.byteSettings) {}

  EFI_STATUS Download(const CHAR8* url, VOID** buffer, UINTN* size, NETWORK_DOWNLOAD_PROGRESS progress);
  EFI_STATUS SetSetting(UINT32 id, const VOID* value);
  EFI_STATUS GetSetting(UINT32 id, VOID* out) const;
  EFI_STATUS StatusText(UINT64 status, CHAR16** text) const;

  // What the tests look at: each URL asked for (a password in it masked as "***"), with the
  // expected size then in force.
  struct Request {
    std::string url;
    std::optional<UINT64> expectedSize;
  };
  const std::vector<Request>& Requests() const { return requests_; }
  std::optional<UINT64> ExpectedSize() const { return expectedSize_; }

 private:
  // *received: the bytes that arrived, also when the transfer failed.
  EFI_STATUS Fetch(const CHAR8* url, VOID** buffer, UINTN* size, NETWORK_DOWNLOAD_PROGRESS progress, UINTN* received);

  NetworkDownloadOptions options_;
  std::optional<UINT64> expectedSize_;
  std::map<UINT32, std::string> strings_;
  std::map<UINT32, UINT8> bytes_;
  std::vector<Request> requests_;
};

// Installs the protocol on a handle of its own; replaces the model of an earlier platform.
// NULL when options.install is false.
NetworkDownload* InstallNetworkDownload(Platform& platform, const NetworkDownloadOptions& options = {});
// The model installed last; aborts when none is.
NetworkDownload& CurrentNetworkDownload();

}  // namespace host
