// A driver for scenario tests of velk-sim's hii commands: at entry it publishes one package
// list with an English and a German string package (string 1 names the language, string 2
// is a greeting).
#include "lib/driver_entry.h"
#include "uefi/hii_package.h"
#include "uefi/protocol/hii_database.h"

namespace {

constexpr EFI_GUID kPackageListGuid = {
    0x7d3c5a10, 0x94e2, 0x4b7f, {0xa1, 0x3d, 0x2c, 0x6e, 0x80, 0x51, 0x9f, 0x45}};

// Builds the package list in a fixed buffer, little-endian as the firmware reads it.
class PackageWriter {
 public:
  UINT8* Data() { return bytes_; }
  UINTN Size() const { return size_; }
  void U8(UINT8 v) { bytes_[size_++] = v; }
  void U16(UINT16 v) { U8(static_cast<UINT8>(v)), U8(static_cast<UINT8>(v >> 8)); }
  void U32(UINT32 v) { U16(static_cast<UINT16>(v)), U16(static_cast<UINT16>(v >> 16)); }
  void Guid(const EFI_GUID& g) {
    U32(g.Data1), U16(g.Data2), U16(g.Data3);
    for (UINT8 b : g.Data4) U8(b);
  }
  void Text16(const CHAR16* s) {
    do U16(*s); while (*s++);
  }
  void Ascii(const char* s) {
    do U8(static_cast<UINT8>(*s)); while (*s++);
  }
  // Patches a package header (24-bit length, type) at `at`.
  void PackageHeader(UINTN at, UINT8 type) {
    const UINT32 word = static_cast<UINT32>(size_ - at) | (static_cast<UINT32>(type) << 24);
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<UINT8>(word >> (8 * i));
  }
  void PatchU32(UINTN at, UINT32 v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<UINT8>(v >> (8 * i));
  }

 private:
  UINT8 bytes_[512];
  UINTN size_ = 0;
};

void StringPackage(PackageWriter& w, const char* language, const CHAR16* languageName, const CHAR16* greeting) {
  const UINTN start = w.Size();
  w.U32(0);  // header, patched below
  const UINTN hdrSizeAt = w.Size();
  w.U32(0);
  w.U32(0);
  for (int i = 0; i < 16; ++i) w.U16(0);  // language window
  w.U16(1);                               // string 1 names the language
  w.Ascii(language);
  const UINT32 hdrSize = static_cast<UINT32>(w.Size() - start);
  w.PatchU32(hdrSizeAt, hdrSize);
  w.PatchU32(hdrSizeAt + 4, hdrSize);
  w.U8(EFI_HII_SIBT_STRING_UCS2);
  w.Text16(languageName);
  w.U8(EFI_HII_SIBT_STRING_UCS2);
  w.Text16(greeting);
  w.U8(EFI_HII_SIBT_END);
  w.PackageHeader(start, EFI_HII_PACKAGE_STRINGS);
}

PackageWriter gList;

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE imageHandle, EFI_SYSTEM_TABLE* st) {
  EFI_HII_DATABASE_PROTOCOL* hii = nullptr;
  EFI_STATUS status =
      st->BootServices->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID**>(&hii));
  if (EFI_ERROR(status)) return status;

  gList.Guid(kPackageListGuid);
  gList.U32(0);  // list length, patched below
  StringPackage(gList, "en-US", u"English", u"Hello from the string package driver");
  StringPackage(gList, "de-DE", u"Deutsch", u"Hallo vom Stringpaket-Treiber");
  const UINTN end = gList.Size();
  gList.U32(0);
  gList.PackageHeader(end, EFI_HII_PACKAGE_END);
  gList.PatchU32(sizeof(EFI_GUID), static_cast<UINT32>(gList.Size()));

  EFI_HII_HANDLE handle = nullptr;
  return hii->NewPackageList(hii, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER*>(gList.Data()), imageHandle,
                             &handle);
}
