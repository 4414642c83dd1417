// The platform kit's password store as it is read at start: the "VelkPasswordStore" bytes
// loaded into the service, the records and "PwDisplay" it answers, and a commit that clears
// one password, whose store loads again. *Checks* that "PwDisplay" agrees with the records,
// and that a store the service wrote loads back with the other password as it was.
// Input: the variable's bytes.
#include <cstdlib>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "platform/kit/kit.h"
#include "velk/password_services.h"
#include "velk/platform_variables.h"

namespace {

PASSWORD_SERVICES_PROTOCOL* Start() {
  if (EFI_ERROR(InstallKitPasswordServices())) return nullptr;
  VOID* found = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID*>(&PASSWORD_SERVICES_PROTOCOL_GUID), nullptr, &found)))
    return nullptr;
  return static_cast<PASSWORD_SERVICES_PROTOCOL*>(found);
}

// The record of a set password; empty when there is none.
std::vector<UINT8> Record(PASSWORD_SERVICES_PROTOCOL* Pw, const CHAR16* Name) {
  std::vector<UINT8> record(PASSWORD_RECORD_SIZE);
  UINTN size = record.size(), installed = 0;
  if (Pw->GetPasswordRecord(Name, nullptr, &size, record.data(), &installed) != EFI_SUCCESS || installed != 1) return {};
  return record;
}

std::vector<UINT8> Display() {
  UINT8 bytes[2] = {0xEE, 0xEE};
  UINTN size = sizeof bytes;
  if (EFI_ERROR(gRT->GetVariable(const_cast<CHAR16*>(u"PwDisplay"), const_cast<EFI_GUID*>(&PLATFORM_VARIABLE_GUID),
                                 nullptr, &size, bytes)) ||
      size != 2)
    std::abort();
  return {bytes[0], bytes[1]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  fuzz::FuzzPlatform platform;
  if (EFI_ERROR(gRT->SetVariable(const_cast<CHAR16*>(PASSWORD_STORE_VARIABLE), const_cast<EFI_GUID*>(&PASSWORD_STORE_GUID),
                                 EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, size,
                                 const_cast<uint8_t*>(data))))
    return 0;
  PASSWORD_SERVICES_PROTOCOL* pw = Start();
  if (pw == nullptr) std::abort();
  std::vector<UINT8> admin = Record(pw, ADMIN_PASSWORD_NAME);
  const std::vector<UINT8> powerOn = Record(pw, POWER_ON_PASSWORD_NAME);
  if (Display() != std::vector<UINT8>{static_cast<UINT8>(!admin.empty()), static_cast<UINT8>(!powerOn.empty())})
    std::abort();
  if (admin.empty()) return 0;

  // The service writes the store without the administrator password; the next start reads it.
  if (!pw->ClearPassword(admin.data()) || EFI_ERROR(pw->CommitPasswords(PASSWORD_COMMIT))) std::abort();
  pw = Start();
  if (pw == nullptr || !Record(pw, ADMIN_PASSWORD_NAME).empty() || Record(pw, POWER_ON_PASSWORD_NAME) != powerOn)
    std::abort();
  return 0;
}
