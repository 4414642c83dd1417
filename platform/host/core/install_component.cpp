/*
 * Installs through the boot services table with a null handle, so that the call creates one;
 * callers need not check the result, because an error ends the process.
 */
#include "platform/host/core/install_component.h"

#include <cstdio>
#include <cstdlib>

namespace host {

EFI_HANDLE InstallComponentOrAbort(Platform& platform, const EFI_GUID& guid, VOID* interface, const char* what) {
  EFI_HANDLE handle = nullptr;
  const EFI_STATUS status =
      platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface);
  if (EFI_ERROR(status)) {
    std::fprintf(stderr, "velk: cannot install the %s (status 0x%llx)\n", what, static_cast<unsigned long long>(status));
    std::abort();
  }
  return handle;
}

}  // namespace host
