// A driver for scenario tests of velk-sim: at entry it writes a line to ConOut, records
// that it ran in a non-volatile variable, then waits for a key on ConIn. Enter resets the
// machine cold; any other key lets the boot go on.
#include "lib/driver_entry.h"

namespace {

constexpr EFI_GUID kTestDriverVariableGuid = {
    0x7d3c5a10, 0x94e2, 0x4b7f, {0xa1, 0x3d, 0x2c, 0x6e, 0x80, 0x51, 0x9f, 0x44}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE* st) {
  st->ConOut->OutputString(st->ConOut, u"Key wait driver: Enter resets, other keys continue\r\n");
  const CHAR16 ran[] = u"yes";
  EFI_STATUS status =
      st->RuntimeServices->SetVariable(u"KeyWaitDriverRan", &kTestDriverVariableGuid, kNvBsRt, sizeof(ran), ran);
  if (EFI_ERROR(status)) return status;

  for (;;) {
    UINTN index = 0;
    status = st->BootServices->WaitForEvent(1, &st->ConIn->WaitForKey, &index);
    if (EFI_ERROR(status)) return status;
    EFI_INPUT_KEY key{};
    if (st->ConIn->ReadKeyStroke(st->ConIn, &key) != EFI_SUCCESS) continue;
    if (key.UnicodeChar == CHAR_CARRIAGE_RETURN) {
      st->ConOut->OutputString(st->ConOut, u"Enter: resetting\r\n");
      st->RuntimeServices->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
    }
    st->ConOut->OutputString(st->ConOut, u"Key wait driver: continuing\r\n");
    return EFI_SUCCESS;
  }
}
