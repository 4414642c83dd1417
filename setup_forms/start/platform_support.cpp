#include "setup_forms/start/platform_support.h"

#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/variables.h"
#include "setup_forms/start/display_flags.h"
#include "setup_forms/services/feature_codes.h"
#include "setup_forms/services/platform_queries.h"
#include "setup_forms/services/smm_messages.h"
#include "velk/platform_variables.h"

namespace {

struct InfoCopy {
  UINT8 supportByte;
  UINT8 infoByte;
};

// Where the platform information bytes go in "PlatformSupport". Byte 31 is filled only at
// end of DXE, when the platform knows it.
constexpr InfoCopy kInfoCopies[] = {
    {0, 6},   {1, 7},   {7, 8},   {8, 0},   {9, 1},   {11, 2},  {12, 3},  {14, 4},  {15, 5},
    {16, 9},  {18, 11}, {19, 12}, {20, 13}, {21, 14}, {22, 15}, {23, 16}, {24, 17}, {25, 18},
    {26, 19}, {28, 20}, {29, 21}, {30, 22}, {32, 24}, {33, 25}, {34, 26}, {35, 28}, {36, 29},
    {37, 30},
};

constexpr UINTN kAndroidSupportByte = 17;
constexpr UINTN kAndroidCapableInfoByte = 10;
constexpr UINTN kPlatformFlagsByte = 27;
constexpr UINTN kPlatformFlagsReplyByte = 1;
constexpr UINTN kLastByte = 38;
// End-of-DXE refresh.
constexpr UINTN kLateSupportByte = 31;
constexpr UINTN kLateInfoByte = 23;
constexpr UINTN kRefreshedSupportByte = 36;
constexpr UINTN kRefreshedInfoByte = 29;

// Built once; the driver keeps it for its life.
UINT8 mPlatformSupport[PLATFORM_SUPPORT_SIZE];

// "cq" rules Android support out; "qV" does so when the user turned it off ("AndroidSupport" 1).
UINT8 AndroidSupportFlag(const PLATFORM_INFO_RECORD& info) {
  if (info.Bytes[kAndroidCapableInfoByte] == 0 || FactoryFeatureCodePresent(u"cq")) return 0;
  UINT8* androidSupport = nullptr;
  UINTN size = 0;
  UINT8 setting = 0;
  if (!EFI_ERROR(GetVariable2(u"AndroidSupport", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&androidSupport),
                              &size)) &&
      size >= 1)
    setting = androidSupport[0];
  FreePool(androidSupport);
  if (FactoryFeatureCodePresent(u"qV") && setting == 1) return 0;
  return 1;
}

VOID WriteSupportVariable(VOID* image) {
  SetSetupVolatileVariable(u"PlatformSupport", PLATFORM_SUPPORT_SIZE, image);
}

}  // namespace

VOID WritePlatformSupport() {
  ZeroMem(mPlatformSupport, sizeof(mPlatformSupport));
  PLATFORM_INFO_RECORD info = {};
  if (!EFI_ERROR(GetPlatformInfoRecord(&info))) {
    for (const InfoCopy& copy : kInfoCopies) mPlatformSupport[copy.supportByte] = info.Bytes[copy.infoByte];
    mPlatformSupport[kAndroidSupportByte] = AndroidSupportFlag(info);
    UINT8 reply[PLATFORM_FLAGS_MESSAGE_LENGTH];
    if (!EFI_ERROR(SendPlatformFlagsMessage(reply)))
      mPlatformSupport[kPlatformFlagsByte] = reply[kPlatformFlagsReplyByte];
    mPlatformSupport[kLastByte] = 0;
  }
  WriteSupportVariable(mPlatformSupport);
}

VOID EFIAPI RefreshPlatformSupportAtEndOfDxe(EFI_EVENT Event, VOID* /*Context*/) {
  UINT8* support = nullptr;
  UINTN size = 0;
  const EFI_STATUS readStatus =
      GetVariable2(u"PlatformSupport", &PLATFORM_VARIABLE_GUID, reinterpret_cast<VOID**>(&support), &size);
  if (!EFI_ERROR(readStatus) && size == PLATFORM_SUPPORT_SIZE) {
    PLATFORM_INFO_RECORD info = {};
    if (!EFI_ERROR(GetPlatformInfoRecord(&info))) {
      support[kLateSupportByte] = info.Bytes[kLateInfoByte];
      support[kRefreshedSupportByte] = info.Bytes[kRefreshedInfoByte];
      WriteSupportVariable(support);
    }
  }
  FreePool(support);
  gBS->CloseEvent(Event);
}
