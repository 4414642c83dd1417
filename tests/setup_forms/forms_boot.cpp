/*
 * Builds the host platform that the setup forms tests run on and gives them access to its
 * variables. The constructor installs the services chosen in the options, and Start then runs the
 * driver entry as a separate step, so a test can store variables in between that the start-up will
 * read. The variable helpers go through the global gRT rather than through `platform`, and they
 * work before Start too.
 */
#include "forms_boot.h"

#include <gtest/gtest.h>

#include <cstring>

#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "platform/host/cpu/cpu_model.h"
#include "platform/host/hii/hii_services.h"
#include "tests/support/handle_list.h"
#include "velk/platform_variables.h"

FormsBoot::FormsBoot(const FormsBootOptions& options) : platform(std::make_unique<host::Platform>()) {
  VelkLibInit(platform->FirmwareImageHandle(), platform->SystemTable());
  host::InstallHiiServices(*platform);
  host::InstallCpuAccess(*platform);
  if (options.platformInfo) host::InstallPlatformInfo(*platform, *options.platformInfo);
  if (options.specialMode) host::InstallPlatformModeQuery(*platform, *options.specialMode);
  if (options.reportGate) host::InstallReportGate(*platform, true);
  // The message handlers are installed only together with the management-mode model, so
  // `smmHandlers` has no effect when `smm` is nullopt.
  if (options.smm) {
    host::InstallSmm(*platform, *options.smm);
    host::InstallSetupSmmHandlers(*platform, options.smmHandlers);
  }
  stringUpdate = &host::InstallStringUpdate(*platform, options.stringUpdate);
}

EFI_STATUS FormsBoot::Start() { return DriverMain(platform->FirmwareImageHandle(), platform->SystemTable()); }

std::vector<EFI_HANDLE> FormsBoot::HandlesWith(const EFI_GUID& protocol) { return LocateHandles(&protocol); }

void FormsBoot::SetVariable(const std::u16string& name, const std::vector<UINT8>& data, UINT32 attributes,
                            const EFI_GUID* guid) {
  // The const_casts only satisfy the non-const UEFI prototype. A failed ASSERT leaves this helper
  // but not the calling test, which carries on.
  ASSERT_EQ(gRT->SetVariable(const_cast<CHAR16*>(name.c_str()), guid ? guid : &PLATFORM_VARIABLE_GUID, attributes,
                             data.size(), const_cast<UINT8*>(data.data())),
            EFI_SUCCESS);
}

std::optional<std::vector<UINT8>> FormsBoot::Variable(const std::u16string& name, const EFI_GUID* guid,
                                                      UINT32* attributes) {
  UINTN size = 0;
  CHAR16* n = const_cast<CHAR16*>(name.c_str());
  const EFI_GUID* g = guid ? guid : &PLATFORM_VARIABLE_GUID;
  // The first call offers no buffer, so an existing variable answers "too small" and reports its
  // size. Any other status gives nullopt. `attributes` is passed only to the second call and is
  // left alone when this one ends the function.
  if (gRT->GetVariable(n, g, nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return std::nullopt;
  std::vector<UINT8> data(size);
  if (EFI_ERROR(gRT->GetVariable(n, g, attributes, &size, data.data()))) return std::nullopt;
  return data;
}

std::vector<UINT8> FactoryConfigImage(const std::u16string& text, size_t size) {
  std::vector<UINT8> image(size, 0);
  // Text longer than `size` is cut, shorter text leaves zeros behind it: "abcqzz" fills 12 of 500
  // bytes. With nothing to copy, memcpy is skipped, since an empty vector may have a null data
  // pointer.
  const size_t bytes = std::min(size, text.size() * sizeof(char16_t));
  if (bytes != 0) std::memcpy(image.data(), text.data(), bytes);
  return image;
}
