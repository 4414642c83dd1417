// Scenario "kit_services": the platform kit's own services on the real firmware. The runner
// gives QEMU SMBIOS values (system firmware release 3.7, processor maker "GenuineIntel")
// that the platform information record must carry, and a password set through the password
// service must be in the firmware's variable store after the commit.
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/unicode_string.h"
#include "tests/firmware/app/image_loader.h"
#include "tests/firmware/app/scenarios.h"
#include "velk/password_services.h"
#include "velk/setup_forms_platform.h"

namespace {

void CheckPlatformRecord(CheckList& Check) {
  VOID* found = nullptr;
  if (!Check(!EFI_ERROR(gBS->LocateProtocol(&PLATFORM_INFO_PROTOCOL_GUID, nullptr, &found)),
             "the platform information protocol is installed"))
    return;
  PLATFORM_INFO_RECORD record = {};
  const EFI_STATUS status = static_cast<PLATFORM_INFO_PROTOCOL*>(found)->GetRecord(&record);
  const UINT8* b = record.Bytes;
  HarnessLog("platform record: %r %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x",
             status, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
             b[15]);
  HarnessLog("platform record: %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x %02x",
             b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26], b[27], b[28], b[29], b[30],
             b[31]);
  if (!Check(status == EFI_SUCCESS, "GetRecord succeeds")) return;
  const UINT32 memoryMiB = b[11] | b[12] << 8 | b[13] << 16 | static_cast<UINT32>(b[14]) << 24;
  Check(b[0] == 3 && b[1] == 7, "the record carries the system firmware release given to QEMU");
  Check(b[6] == 1 && b[7] == 1 && b[8] == 1, "one populated socket, one core, the processor maker given to QEMU");
  Check(b[9] >= 1 && memoryMiB == 512, "the memory devices add up to the guest's 512 MiB");
}

void CheckPasswords(CheckList& Check) {
  VOID* found = nullptr;
  if (!Check(!EFI_ERROR(gBS->LocateProtocol(&PASSWORD_SERVICES_PROTOCOL_GUID, nullptr, &found)),
             "the password service is installed"))
    return;
  auto* passwords = static_cast<PASSWORD_SERVICES_PROTOCOL*>(found);
  EFI_STATUS status = passwords->SetNewPassword(ADMIN_PASSWORD_NAME, u"Velk-Fw1", nullptr);
  if (!EFI_ERROR(status)) status = passwords->CommitPasswords(PASSWORD_COMMIT);
  HarnessLog("set and commit AdminPW: %r", status);
  if (!Check(status == EFI_SUCCESS, "a password is set and committed")) return;
  UINT8 stored[128] = {};
  UINTN size = sizeof stored;
  status = gRT->GetVariable(const_cast<CHAR16*>(PASSWORD_STORE_VARIABLE), const_cast<EFI_GUID*>(&PASSWORD_STORE_GUID),
                            nullptr, &size, stored);
  HarnessLog("password store: %r, %d bytes", status, static_cast<int>(size));
  Check(!EFI_ERROR(status) && size == 2 + 14 + 16 + 32 && stored[0] == 7 &&
            CompareMem(stored + 2, u"AdminPW", 14) == 0,
        "the firmware's variable store holds the salted hash under the password's name");
  UINT8 record[PASSWORD_RECORD_SIZE] = {};
  UINTN recordSize = sizeof record, installed = 0;
  status = passwords->GetPasswordRecord(ADMIN_PASSWORD_NAME, nullptr, &recordSize, record, &installed);
  Check(status == EFI_SUCCESS && installed == 1 &&
            passwords->VerifyPassword(record, 0, 0, u"Velk-Fw1", StrLen(u"Velk-Fw1") * 2) &&
            !passwords->VerifyPassword(record, 0, 0, u"Velk-Fw2", StrLen(u"Velk-Fw2") * 2),
        "the password checks against the stored hash and another one does not");
}

}  // namespace

void RunKitServicesScenario(CheckList& Check) {
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = LoadDriverFromOwnVolume(u"\\velk\\VelkPlatformKitDxe.efi", &image);
  if (!EFI_ERROR(status)) status = StartDriver(image);
  HarnessLog("VelkPlatformKitDxe: %r", status);
  if (!Check(status == EFI_SUCCESS, "the platform kit loads and its entry returns success")) return;
  CheckPlatformRecord(Check);
  CheckPasswords(Check);
}
