// The form browser's copy of a variable store, read and written as configuration strings
// through EFI_FORM_BROWSER2_PROTOCOL.BrowserCallback and converted with config routing.
#include "lib/hii.h"
#include "lib/hii_protocols.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "lib/unicode_string.h"

namespace {

// BrowserCallback exchanges strings without routing information; the conversions need a
// header, so a placeholder one is put in front.
constexpr const CHAR16* kPlaceholderHeader = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00";

// Asks twice: a call with size 0 must fail with EFI_BUFFER_TOO_SMALL and report the size, then the
// second call fetches the string. Another status from the first call means there is nothing to
// fetch. The caller owns the result.
EFI_STRING RetrieveBrowserResults(EFI_FORM_BROWSER2_PROTOCOL* browser, const EFI_GUID* guid, const CHAR16* name) {
  CHAR16 probe;
  UINTN size = 0;
  if (browser->BrowserCallback(browser, &size, &probe, TRUE, guid, name) != EFI_BUFFER_TOO_SMALL) return nullptr;
  // The extra zeroed character keeps the string terminated even if the browser fills all of the
  // reported size.
  PoolPtr<CHAR16> results(static_cast<CHAR16*>(AllocateZeroPool(size + sizeof(CHAR16))));
  if (!results || EFI_ERROR(browser->BrowserCallback(browser, &size, results.Get(), TRUE, guid, name)))
    return nullptr;
  return results.Release();
}

}  // namespace

BOOLEAN HiiGetBrowserData(const EFI_GUID* VariableGuid, const CHAR16* VariableName, UINTN BufferSize,
                          UINT8* Buffer) {
  auto* browser = FormBrowser2();
  auto* routing = HiiConfigRouting();
  if (Buffer == nullptr || browser == nullptr || routing == nullptr) return FALSE;
  PoolPtr<CHAR16> results(RetrieveBrowserResults(browser, VariableGuid, VariableName));
  if (!results) return FALSE;
  // The results do not start with '&', so the format supplies it between header and body.
  // ConfigToBlock then writes the values into Buffer at the offsets the string names.
  PoolPtr<CHAR16> response(CatSPrint(nullptr, u"%s&%s", kPlaceholderHeader, results.Get()));
  if (!response) return FALSE;
  UINTN size = BufferSize;
  EFI_STRING progress = nullptr;
  return !EFI_ERROR(routing->ConfigToBlock(routing, response.Get(), Buffer, &size, &progress));
}

BOOLEAN HiiSetBrowserData(const EFI_GUID* VariableGuid, const CHAR16* VariableName, UINTN BufferSize,
                          const UINT8* Buffer, const CHAR16* RequestElement) {
  auto* browser = FormBrowser2();
  auto* routing = HiiConfigRouting();
  if (Buffer == nullptr || browser == nullptr || routing == nullptr) return FALSE;
  // RequestElement brings its own leading '&', so none is added here. Without it the request
  // covers the whole buffer: a BufferSize of 32 gives "&OFFSET=0&WIDTH=0000000000000020".
  PoolPtr<CHAR16> request(RequestElement != nullptr
                              ? CatSPrint(nullptr, u"%s%s", kPlaceholderHeader, RequestElement)
                              : CatSPrint(nullptr, u"%s&OFFSET=0&WIDTH=%016LX", kPlaceholderHeader,
                                          static_cast<UINT64>(BufferSize)));
  if (!request) return FALSE;
  PoolPtr<CHAR16> config;
  EFI_STRING progress = nullptr;
  if (EFI_ERROR(routing->BlockToConfig(routing, request.Get(), Buffer, BufferSize, config.OutParam(), &progress)) ||
      !config)
    return FALSE;
  // The browser takes the body: everything after the header and its '&'.
  CHAR16* body = StrStr(config.Get(), u"&OFFSET=");
  if (body == nullptr) return FALSE;
  ++body;
  // Size in bytes including the terminator, as the browser counts the string.
  UINTN size = StrSize(body);
  return !EFI_ERROR(browser->BrowserCallback(browser, &size, body, FALSE, VariableGuid, VariableName));
}
