// Scenario "platform": the firmware's own protocols, called through our definitions of
// them. A wrong GUID fails the lookup; a wrong member order calls the wrong function,
// which shows as a failed check, a fault or a time-out.
#include "lib/ascii_string.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "tests/firmware/app/gop_pattern.h"
#include "tests/firmware/app/scenarios.h"
#include "tests/firmware/app/screenshot.h"
#include "uefi/protocol/graphics_output.h"
#include "uefi/protocol/pcd.h"
#include "uefi/protocol/smbios.h"
#include "uefi/protocol/unicode_collation.h"

namespace {

// Returns null when the protocol is not found. The cast relies on the caller to pair T with the
// GUID that belongs to it; the compiler cannot check this.
template <typename T> T* Locate(const EFI_GUID& Guid) {
  VOID* found = nullptr;
  return EFI_ERROR(gBS->LocateProtocol(&Guid, nullptr, &found)) ? nullptr : static_cast<T*>(found);
}

void CheckUnicodeCollation(CheckList& Check) {
  auto* collation = Locate<EFI_UNICODE_COLLATION_PROTOCOL>(EFI_UNICODE_COLLATION_PROTOCOL2_GUID);
  if (!Check(collation != nullptr, "unicode collation 2 is located")) return;
  // These are arrays rather than literals because the protocol's members take pointers to
  // non-const characters, and some of them change the text in place.
  CHAR16 mixed[] = u"Velk", upper[] = u"vELK", a[] = u"a", b[] = u"b";
  Check(collation->StriColl(collation, mixed, upper) == 0 && collation->StriColl(collation, a, b) < 0 &&
            collation->StriColl(collation, b, a) > 0,
        "StriColl ignores case and orders");
  // In the last pattern the question mark stands for the o and the set [l-n] for the m, so it fits
  // the first name. The upper-case *.MFT fits it only if case is ignored.
  CHAR16 name[] = u"recovery.mft", other[] = u"recovery.sig", pattern[] = u"*.MFT", range[] = u"rec?very.[l-n]ft";
  Check(collation->MetaiMatch(collation, name, pattern) && !collation->MetaiMatch(collation, other, pattern) &&
            collation->MetaiMatch(collation, name, range),
        "MetaiMatch wildcards, sets and case");
  CHAR16 text[] = u"Velk Rekuvo";
  collation->StrUpr(collation, text);
  // Has to be evaluated before StrLwr, which overwrites the same buffer.
  const bool upperOk = StrCmp(text, u"VELK REKUVO") == 0;
  collation->StrLwr(collation, text);
  Check(upperOk && StrCmp(text, u"velk rekuvo") == 0, "StrUpr and StrLwr");
  // Four characters without a NUL: the size passed to FatToStr is what limits the read.
  CHAR8 fat[4] = {'B', 'O', 'O', 'T'};
  CHAR16 fromFat[8] = {};
  collation->FatToStr(collation, sizeof fat, fat, fromFat);
  CHAR16 toConvert[] = u"BOOT";
  // The fifth byte stays zero and ends the string for AsciiStrCmp, as StrToFat is given room for
  // only the four characters.
  CHAR8 toFat[5] = {};
  const BOOLEAN substituted = collation->StrToFat(collation, toConvert, 4, toFat);
  Check(StrCmp(fromFat, u"BOOT") == 0 && !substituted && AsciiStrCmp(toFat, "BOOT") == 0,
        "FatToStr and StrToFat");
  Check(collation->SupportedLanguages != nullptr && collation->SupportedLanguages[0] != '\0',
        "SupportedLanguages is set");
  HarnessLog("collation languages: %a", collation->SupportedLanguages);
}

// Walks the whole table once to test its structure, then asks for one record by type to test the
// filter argument.
void CheckSmbios(CheckList& Check) {
  auto* smbios = Locate<EFI_SMBIOS_PROTOCOL>(EFI_SMBIOS_PROTOCOL_GUID);
  if (!Check(smbios != nullptr, "SMBIOS protocol is located")) return;
  HarnessLog("SMBIOS %d.%d", smbios->MajorVersion, smbios->MinorVersion);
  Check(smbios->MajorVersion >= 2, "SMBIOS major version");
  UINTN records = 0;
  bool headersConsistent = true, sawBios = false, sawSystem = false;
  // GetNext takes the previous handle and replaces it with the next one; this reserved value asks
  // for the first record.
  EFI_SMBIOS_HANDLE handle = SMBIOS_HANDLE_PI_RESERVED;
  EFI_SMBIOS_TABLE_HEADER* record = nullptr;
  // The limit of 1000 ends the walk even if GetNext never reports the end of the table.
  while (!EFI_ERROR(smbios->GetNext(smbios, &handle, nullptr, &record, nullptr)) && records < 1000) {
    ++records;
    // A record starts with a one-byte type, a one-byte length and a two-byte handle, so no valid
    // length is below 4. Once false, the flag stays false.
    headersConsistent = headersConsistent && record->Handle == handle && record->Length >= 4;
    sawBios = sawBios || record->Type == EFI_SMBIOS_TYPE_BIOS_INFORMATION;
    sawSystem = sawSystem || record->Type == EFI_SMBIOS_TYPE_SYSTEM_INFORMATION;
  }
  HarnessLog("SMBIOS records: %d", static_cast<int>(records));
  Check(records > 0 && headersConsistent, "SMBIOS walk: every record's handle and length");
  Check(sawBios && sawSystem, "SMBIOS has BIOS and system information records");
  EFI_SMBIOS_TYPE wanted = EFI_SMBIOS_TYPE_SYSTEM_INFORMATION;
  // After the walk the handle no longer stands for the start, so it is reset. Otherwise the search
  // would continue from the last record and miss earlier ones.
  handle = SMBIOS_HANDLE_PI_RESERVED;
  Check(!EFI_ERROR(smbios->GetNext(smbios, &handle, &wanted, &record, nullptr)) &&
            record->Type == EFI_SMBIOS_TYPE_SYSTEM_INFORMATION,
        "SMBIOS GetNext by type");
}

void CheckPcd(CheckList& Check) {
  auto* pcd = Locate<PCD_PROTOCOL>(PCD_PROTOCOL_GUID);
  auto* piPcd = Locate<EFI_PCD_PROTOCOL>(EFI_PCD_PROTOCOL_GUID);
  if (!Check(pcd != nullptr && piPcd != nullptr, "both PCD protocols are located")) return;
  // Both protocols walk the same database: their first default-space tokens agree.
  UINTN token = 0, piToken = 0;
  // The null GUID selects the default token space, and a token of 0 on input asks for its first
  // token. The call replaces it with the token found.
  const EFI_STATUS status = pcd->GetNextToken(nullptr, &token);
  const EFI_STATUS piStatus = piPcd->GetNextToken(nullptr, &piToken);
  HarnessLog("first PCD token: %r %d, PI: %r %d", status, static_cast<int>(token), piStatus,
             static_cast<int>(piToken));
  Check(!EFI_ERROR(status) && token != 0 && status == piStatus && token == piToken,
        "GetNextToken agrees between the two PCD protocols");
  const EFI_GUID* space = nullptr;
  const EFI_GUID* piSpace = nullptr;
  const EFI_STATUS spaceStatus = pcd->GetNextTokenSpace(&space);
  const EFI_STATUS piSpaceStatus = piPcd->GetNextTokenSpace(&piSpace);
  // Matching errors count as agreement, as when neither protocol has another token space to
  // report. The GUIDs are compared by value, and only after success, when the pointers have been
  // filled in.
  Check(spaceStatus == piSpaceStatus &&
            (EFI_ERROR(spaceStatus) || (space != nullptr && piSpace != nullptr && *space == *piSpace)),
        "GetNextTokenSpace agrees between the two PCD protocols");
}

void CheckGraphicsOutput(CheckList& Check) {
  auto* gop = Locate<EFI_GRAPHICS_OUTPUT_PROTOCOL>(EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID);
  if (!Check(gop != nullptr && gop->Mode != nullptr && gop->Mode->Info != nullptr, "GOP is located with a mode"))
    return;
  // Refers to the firmware's own structure, not a copy, so it describes the mode in use; nothing
  // in this function switches modes.
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION& current = *gop->Mode->Info;
  HarnessLog("GOP mode %d of %d: %d x %d, format %d", static_cast<int>(gop->Mode->Mode),
             static_cast<int>(gop->Mode->MaxMode), static_cast<int>(current.HorizontalResolution),
             static_cast<int>(current.VerticalResolution), static_cast<int>(current.PixelFormat));
  // QueryMode allocates this structure and the caller frees it. The check below reads it only once
  // the status has proved good.
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* queried = nullptr;
  UINTN size = 0;
  const EFI_STATUS status = gop->QueryMode(gop, gop->Mode->Mode, &size, &queried);
  Check(!EFI_ERROR(status) && size >= sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) &&
            queried->HorizontalResolution == current.HorizontalResolution &&
            queried->VerticalResolution == current.VerticalResolution,
        "QueryMode of the current mode");
  if (queried != nullptr) FreePool(queried);
  // Rows are spaced by PixelsPerScanLine, which can exceed the visible width. At 1024 pixels a
  // line, 768 lines and 4 bytes a pixel, the buffer needs at least 3145728 bytes. The cast widens
  // the product before it is formed.
  Check(gop->Mode->FrameBufferBase != 0 && gop->Mode->FrameBufferSize >= UINTN(current.PixelsPerScanLine) *
                                                                            current.VerticalResolution * 4,
        "frame buffer covers the screen");
  // The pattern is drawn at fixed coordinates without clipping, so a smaller screen would make the
  // Blt calls fail.
  if (!Check(current.HorizontalResolution >= GOP_PATTERN_WIDTH && current.VerticalResolution >= GOP_PATTERN_HEIGHT,
             "screen holds the test pattern"))
    return;
  Check(DrawAndVerifyGopPattern(gop), "Blt fill, buffer-to-video, video-to-video, read back");
  // The expected pixels are logged while the pattern is on the screen and before the wait, so the
  // runner has them when it compares its capture.
  LogGopPatternPixels();
  Check(AwaitScreenshot("platform", 60) == EFI_SUCCESS, "runner captured the screen");
}

}  // namespace

// Each check returns on its own when its protocol is missing, so the others still run.
void RunPlatformProtocolScenario(CheckList& Check) {
  CheckUnicodeCollation(Check);
  CheckSmbios(Check);
  CheckPcd(Check);
  CheckGraphicsOutput(Check);
}
