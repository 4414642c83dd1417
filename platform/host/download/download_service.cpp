#include "platform/host/download/download_service.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/host/core/trace.h"
#include "velk/os_recovery.h"

namespace host {
namespace {

std::unique_ptr<NetworkDownload> gDownload;

// These two predicates decide how a setting's untyped pointer is read and written: as a terminated
// string here, as a single byte in the next one. A new id must be put in the right group.
bool IsStringSetting(UINT32 id) {
  return id == NetworkSettingDnsServers || id == NetworkSettingStaticAddress || id == NetworkSettingStaticMask ||
         id == NetworkSettingStaticGateway;
}
bool IsByteSetting(UINT32 id) { return id == NetworkSettingUseDhcpDns || id == NetworkSettingStaticIp; }

struct Transfer {
  std::vector<uint8_t> bytes;
  std::optional<UINT64> expected;
  UINT64 limit;
  bool tooLarge = false;
  NETWORK_DOWNLOAD_PROGRESS progress;
  UINT64 bytesPerSecond = 0;
  UINTN lastDone = ~UINTN(0);
  UINT64 pendingTime = 0;  // bytes x 100 ns units not yet taken from the clock
};

// The virtual time a received chunk takes on the link.
void TakeLinkTime(Transfer& transfer, size_t bytes) {
  if (transfer.bytesPerSecond == 0) return;
  transfer.pendingTime += static_cast<UINT64>(bytes) * 10'000'000;
  const UINT64 ticks = transfer.pendingTime / transfer.bytesPerSecond;
  transfer.pendingTime %= transfer.bytesPerSecond;
  if (ticks != 0) Platform::Current().AdvanceTime(ticks);
}

size_t Receive(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t n = size * count;
  const UINT64 limit = transfer->expected ? std::min(*transfer->expected, transfer->limit) : transfer->limit;
  if (transfer->bytes.size() + n > limit) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->bytes.insert(transfer->bytes.end(), data, data + n);
  TakeLinkTime(*transfer, n);
  return n;
}

int Progress(void* context, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(context);
  // The expected size takes precedence over curl's total, which is 0 while the length is unknown.
  const UINTN reportedTotal = transfer->expected ? static_cast<UINTN>(*transfer->expected) : static_cast<UINTN>(total);
  const UINTN reportedDone = static_cast<UINTN>(done);
  // Completion is reported once, after the transfer; here only data as it arrives.
  if (transfer->progress != nullptr && reportedDone != transfer->lastDone &&
      (reportedTotal == 0 || reportedDone < reportedTotal)) {
    // Curl also calls back when nothing new has arrived; remembering the last count drops those
    // repeats. For a total of 1000, counts of 400 and 800 are passed on, while 1000 is left to
    // Download.
    transfer->lastDone = reportedDone;
    transfer->progress(reportedTotal, reportedDone);
  }
  // Any other value could make curl abort the transfer.
  return 0;
}

void InitCurlOnce() {
  static std::once_flag once;
  // The global setup has to precede the first easy handle, and call_once keeps it to a single run
  // even if threads race here.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EFI_STATUS EFIAPI StatusTextThunk(UINT64 status, CHAR16** text) {
  return CurrentNetworkDownload().StatusText(status, text);
}
EFI_STATUS EFIAPI ReservedThunk(NETWORK_DOWNLOAD_PROTOCOL*) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI DownloadThunk(NETWORK_DOWNLOAD_PROTOCOL*, CHAR8* url, VOID** buffer, UINTN* size,
                                NETWORK_DOWNLOAD_PROGRESS progress) {
  return CurrentNetworkDownload().Download(url, buffer, size, progress);
}
EFI_STATUS EFIAPI SetSettingThunk(NETWORK_DOWNLOAD_PROTOCOL*, UINT32 id, VOID* value) {
  return CurrentNetworkDownload().SetSetting(id, value);
}
EFI_STATUS EFIAPI GetSettingThunk(NETWORK_DOWNLOAD_PROTOCOL*, UINT32 id, VOID* out) {
  return CurrentNetworkDownload().GetSetting(id, out);
}

// Filled by position; the reserved entries keep the later functions in their proper slots.
NETWORK_DOWNLOAD_PROTOCOL gProtocol = {StatusTextThunk, ReservedThunk,  DownloadThunk, ReservedThunk,
                                       ReservedThunk,   ReservedThunk, SetSettingThunk, GetSettingThunk};

// The URL as the tests see it: a password in its user part is masked.
std::string WithoutPassword(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t hostStart = scheme + 3;
  const size_t at = url.find('@', hostStart);
  const size_t slash = url.find('/', hostStart);
  // An '@' after the first slash belongs to the path, so such a URL has no user part to mask.
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return url;
  const size_t colon = url.find(':', hostStart);
  // A colon behind the '@' introduces a port, which means a user name without a password.
  if (colon == std::string::npos || colon > at) return url;
  // Keeps the user name and everything from the '@' on: "user:pw@host/f" becomes
  // "user:***@host/f".
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

VOID* AllocateFirmwarePool(size_t size) {
  VOID* buffer = nullptr;
  // Asks for at least one byte, so that an empty download still yields a real buffer and null can
  // only mean failure. The memory is pool of the current platform, which the caller frees.
  if (EFI_ERROR(Platform::Current().BootServices()->AllocatePool(EfiBootServicesData, size != 0 ? size : 1, &buffer)))
    return nullptr;
  return buffer;
}

// Returns null for codes without a fixed sentence; StatusText then builds a numeric message.
const char16_t* KnownStatusText(UINT64 status) {
  switch (status) {
    case NETWORK_STATUS_BAD_ADDRESS_TEXT: return u"A network address setting is not a valid IPv4 address.";
    case NETWORK_STATUS_GATEWAY_OTHER_NET: return u"The gateway is not on the local subnet.";
    case NETWORK_STATUS_BAD_HOST_ADDRESS: return u"The static IPv4 address is not valid.";
    case NETWORK_STATUS_BAD_MASK: return u"The subnet mask is not valid.";
    case NETWORK_STATUS_BAD_GATEWAY: return u"The gateway address is not valid.";
    case NETWORK_STATUS_NO_INTERFACE: return u"No network interface was found.";
    case NETWORK_STATUS_NO_USABLE_INTERFACE: return u"No network interface could be used.";
    default: return nullptr;
  }
}

}  // namespace

EFI_STATUS NetworkDownload::Download(const CHAR8* url, VOID** buffer, UINTN* size, NETWORK_DOWNLOAD_PROGRESS progress) {
  if (url == nullptr || buffer == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  requests_.push_back({WithoutPassword(url), expectedSize_});
  UINTN received = 0;
  const EFI_STATUS status = Fetch(url, buffer, size, progress, &received);
  // The last report of every transfer has done == total, a failed one included, so the caller's
  // progress window knows the transfer is over.
  if (EFI_ERROR(status) && progress != nullptr) progress(received, received);
  Platform::Current().NoteWorkDone();  // a transfer, done or failed, is no wait for input
  char outcome[64];
  if (EFI_ERROR(status))
    std::snprintf(outcome, sizeof(outcome), " failed 0x%llX", static_cast<unsigned long long>(status));
  else
    std::snprintf(outcome, sizeof(outcome), " %llu bytes", static_cast<unsigned long long>(*size));
  Platform::Current().TraceLog().Line("download", requests_.back().url + outcome);
  return status;
}

EFI_STATUS NetworkDownload::Fetch(const CHAR8* url, VOID** buffer, UINTN* size, NETWORK_DOWNLOAD_PROGRESS progress,
                                  UINTN* received) {
  InitCurlOnce();
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return EFI_OUT_OF_RESOURCES;
  Transfer transfer{{}, expectedSize_, options_.maxTransferSize, false, progress, options_.bytesPerSecond};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url);
  // URLs come from outside: only these schemes, and redirects never to a local file.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "file,http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(c);
  *received = transfer.bytes.size();
  if (transfer.tooLarge) return RECOVERY_FILE_SIZE_BAD;
  if (code == CURLE_OPERATION_TIMEDOUT) return RECOVERY_TRANSFER_TIMEOUT;
  if (code != CURLE_OK) return RECOVERY_DOWNLOAD_FAILED;
  if (transfer.expected && transfer.bytes.size() != *transfer.expected) return RECOVERY_FILE_SIZE_BAD;

  VOID* pool = AllocateFirmwarePool(transfer.bytes.size());
  if (pool == nullptr) return EFI_OUT_OF_RESOURCES;
  if (!transfer.bytes.empty()) std::memcpy(pool, transfer.bytes.data(), transfer.bytes.size());
  *buffer = pool;
  *size = transfer.bytes.size();
  if (progress != nullptr) progress(*size, *size);
  return EFI_SUCCESS;
}

// A null value removes the setting. Download reads only the expected size; the address and DNS
// values do not alter its transfer.
EFI_STATUS NetworkDownload::SetSetting(UINT32 id, const VOID* value) {
  if (id == NetworkSettingExpectedSize) {
    expectedSize_ = value ? std::optional<UINT64>(*static_cast<const UINT64*>(value)) : std::nullopt;
  } else if (IsStringSetting(id)) {
    if (value) strings_[id] = static_cast<const char*>(value); else strings_.erase(id);
  } else if (IsByteSetting(id)) {
    if (value) bytes_[id] = *static_cast<const UINT8*>(value); else bytes_.erase(id);
  } else {
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

// What is written depends on the id: a UINT64, a byte, or a pointer to a fresh pool copy of the
// string that the caller must free. A setting that is not set gives EFI_NOT_FOUND and leaves the
// output alone.
EFI_STATUS NetworkDownload::GetSetting(UINT32 id, VOID* out) const {
  if (out == nullptr) return EFI_INVALID_PARAMETER;
  if (id == NetworkSettingExpectedSize) {
    if (!expectedSize_) return EFI_NOT_FOUND;
    *static_cast<UINT64*>(out) = *expectedSize_;
  } else if (IsStringSetting(id)) {
    auto found = strings_.find(id);
    if (found == strings_.end()) return EFI_NOT_FOUND;
    auto* copy = static_cast<CHAR8*>(AllocateFirmwarePool(found->second.size() + 1));
    if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
    std::memcpy(copy, found->second.c_str(), found->second.size() + 1);
    *static_cast<CHAR8**>(out) = copy;
  } else if (IsByteSetting(id)) {
    auto found = bytes_.find(id);
    if (found == bytes_.end()) return EFI_NOT_FOUND;
    *static_cast<UINT8*>(out) = found->second;
  } else {
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

EFI_STATUS NetworkDownload::StatusText(UINT64 status, CHAR16** text) const {
  if (text == nullptr) return EFI_INVALID_PARAMETER;
  // Compares with the whole mask, so a status carrying only part of it is not taken for a network
  // code.
  if ((status & NETWORK_STATUS_BIT) != NETWORK_STATUS_BIT) return EFI_NOT_FOUND;
  std::u16string message;
  if (const char16_t* known = KnownStatusText(status)) {
    message = known;
  } else {
    char line[64];
    // Shows the low 16 bits only, so the text is at most 21 characters long and fits the buffer.
    std::snprintf(line, sizeof(line), "Network error 0x%llX.", static_cast<unsigned long long>(status & 0xFFFF));
    // The line is plain ASCII, so widening each character gives correct UTF-16.
    for (const char* c = line; *c; ++c) message += static_cast<char16_t>(*c);
  }
  auto* copy = static_cast<CHAR16*>(AllocateFirmwarePool((message.size() + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  // The extra unit copies the terminator; sizes are in bytes, two per character.
  std::memcpy(copy, message.c_str(), (message.size() + 1) * sizeof(CHAR16));
  *text = copy;
  return EFI_SUCCESS;
}

NetworkDownload* InstallNetworkDownload(Platform& platform, const NetworkDownloadOptions& options) {
  if (!options.install) return nullptr;
  // Set before the protocol is installed, so the thunks have a target from the start. A second
  // installation destroys the earlier object and leaves pointers to it dangling.
  gDownload = std::make_unique<NetworkDownload>(options);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &NETWORK_DOWNLOAD_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the network download service (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  // Ownership stays with gDownload; the caller must not delete the result.
  return gDownload.get();
}

NetworkDownload& CurrentNetworkDownload() {
  if (!gDownload) {
    std::fprintf(stderr, "velk: no network download service installed (host::InstallNetworkDownload)\n");
    std::abort();
  }
  return *gDownload;
}

}  // namespace host
