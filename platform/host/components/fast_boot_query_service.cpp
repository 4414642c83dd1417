/*
 * Answers fast-boot queries from a replaceable model. The static table leads to Query, which asks
 * the FastBootQuery installed last, so SetFastBootPath or a new model changes the answer without
 * touching the table. A query made before InstallFastBootQuery aborts.
 */
#include "platform/host/components/fast_boot_query_service.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "velk/fast_boot.h"

namespace host {
namespace {

std::unique_ptr<FastBootQuery> gQuery;

EFI_STATUS EFIAPI Query(UINT32* inOut) { return CurrentFastBootQuery().Answer(inOut); }

FAST_BOOT_QUERY_PROTOCOL gProtocol = {Query};

}  // namespace

EFI_STATUS FastBootQuery::Answer(UINT32* inOut) const {
  if (inOut == nullptr) return EFI_INVALID_PARAMETER;
  // The argument carries the question in and the answer out. After a successful call it holds 1 or
  // 0 instead of 5, so a caller must set it again before asking once more.
  if (*inOut != FAST_BOOT_QUERY_BOOT_PATH) return EFI_UNSUPPORTED;
  *inOut = fastBootPath_ ? FAST_BOOT_QUERY_IN_FORCE : 0;
  return EFI_SUCCESS;
}

FastBootQuery& InstallFastBootQuery(Platform& platform, bool fastBootPath) {
  gQuery = std::make_unique<FastBootQuery>(fastBootPath);
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status = platform.BootServices()->InstallProtocolInterface(
      &handle, &FAST_BOOT_QUERY_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &gProtocol);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the fast-boot query protocol (status 0x%llx)\n",
                 static_cast<unsigned long long>(status));
    std::abort();
  }
  return *gQuery;
}

FastBootQuery& CurrentFastBootQuery() {
  if (!gQuery) {
    std::fprintf(stderr, "velk: no fast-boot query installed (host::InstallFastBootQuery)\n");
    std::abort();
  }
  return *gQuery;
}

}  // namespace host
