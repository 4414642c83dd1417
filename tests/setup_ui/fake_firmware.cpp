/*
 * Stands in for the boot services that the drawing code calls, backed by malloc and a few globals.
 * Allocations are recorded in a set, which lets a test count what was not freed and lets the free
 * call refuse unknown pointers. LocateProtocol serves the font currently installed and a string
 * protocol with a single package list. InstallFakeFirmware has to run first, since it hands these
 * tables to the library. Installing or removing a font also unloads the one already loaded, so
 * that the drawing code does not go on using old glyphs.
 */
#include "fake_firmware.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "lib/globals.h"
#include "uefi/protocol/hii_string.h"
#include "setup_ui/draw/font.h"

// Declared at global scope on purpose: inside the namespace it would name a different variable.
extern UINT8* mBlendTable;

namespace drawtest {
namespace {
std::set<void*> gLive;
// Empty means no failure is planned; otherwise the number of allocations that still succeed before
// one fails.
std::optional<size_t> gFailAfter;
BITMAP_FONT_PROTOCOL* gFont = nullptr;
// The installed font's data, kept until the next one is installed.
std::vector<UINT8> gFontRecords;
// The installed protocol points at these globals, so they must outlive the TestFont they were
// copied from.
BITMAP_FONT_HEADER gFontHeader;
BITMAP_FONT_PROTOCOL gFontProtocol;

EFI_STATUS EFIAPI FakeAllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID** buffer) {
  // With a count of 2, two allocations succeed, the third fails and the fourth succeeds again,
  // because the failure clears the counter.
  if (gFailAfter) {
    if (*gFailAfter == 0) {
      gFailAfter.reset();
      return EFI_OUT_OF_RESOURCES;
    }
    --*gFailAfter;
  }
  // A request for 0 bytes still gets a byte of its own, so every live block has a distinct address
  // to record.
  void* p = std::malloc(size == 0 ? 1 : size);
  std::memset(p, 0xA5, size);  // callers must not rely on pool memory being cleared
  gLive.insert(p);
  *buffer = p;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFreePool(VOID* buffer) {
  // A pointer that is unknown or already freed is refused before it reaches std::free.
  if (gLive.erase(buffer) == 0) return EFI_INVALID_PARAMETER;
  std::free(buffer);
  return EFI_SUCCESS;
}

// One package list with one language, enough for fetching strings.
std::map<EFI_STRING_ID, std::u16string> gStrings;
// Only the address matters; it serves as the handle of the package list.
int gPackageList;
constexpr char kLanguages[] = "en-US";

EFI_STATUS EFIAPI FakeGetString(const EFI_HII_STRING_PROTOCOL*, const CHAR8*, EFI_HII_HANDLE list, EFI_STRING_ID id,
                                EFI_STRING string, UINTN* size, EFI_FONT_INFO**) {
  auto found = gStrings.find(id);
  if (list != &gPackageList || found == gStrings.end()) return EFI_NOT_FOUND;
  // Sizes are in bytes and include the terminator: "OK" needs (2 + 1) * 2 = 6.
  const UINTN needed = (found->second.size() + 1) * sizeof(CHAR16);
  // A caller may pass size 0 first to learn the size it needs, then call again with a large enough
  // buffer.
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(string, found->second.c_str(), needed);
  *size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeGetLanguages(const EFI_HII_STRING_PROTOCOL*, EFI_HII_HANDLE list, CHAR8* languages,
                                   UINTN* size) {
  if (list != &gPackageList) return EFI_NOT_FOUND;
  if (*size < sizeof(kLanguages)) {
    *size = sizeof(kLanguages);
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(languages, kLanguages, sizeof(kLanguages));
  *size = sizeof(kLanguages);
  return EFI_SUCCESS;
}

// The null members are not served; calling through one would crash the test.
EFI_HII_STRING_PROTOCOL gHiiString = {nullptr, FakeGetString, nullptr, FakeGetLanguages, nullptr};

EFI_STATUS EFIAPI FakeLocateProtocol(const EFI_GUID* guid, VOID*, VOID** interface) {
  if (*guid == BITMAP_FONT_PROTOCOL_GUID && gFont != nullptr) {
    *interface = gFont;
    return EFI_SUCCESS;
  }
  if (*guid == EFI_HII_STRING_PROTOCOL_GUID) {
    *interface = &gHiiString;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_BOOT_SERVICES gBootServices;
EFI_SYSTEM_TABLE gSystemTable;

}  // namespace

TestFont::TestFont(UINT8 defaultAdvance, UINT8 lineHeight, INT8 margin, INT8 baselineAdjust)
    : header_{defaultAdvance, lineHeight, margin, baselineAdjust} {}

TestFont& TestFont::Glyph(CHAR16 code, UINT8 advance, INT8 offsetX, INT8 offsetY,
                          std::initializer_list<std::string> rows) {
  // The width comes from the first row and sizes the bytes of each row, so the other rows must not
  // be longer.
  const UINT8 width = rows.size() ? static_cast<UINT8>(rows.begin()->size()) : 0;
  // Rounds up to whole bytes: 9 columns take 2. The leftmost column is the top bit, so column 9
  // becomes 0x40 in the second byte.
  const UINT8 rowBytes = (width + 7) / 8;
  records_.push_back(static_cast<UINT8>(code));
  records_.push_back(static_cast<UINT8>(code >> 8));
  records_.insert(records_.end(), {advance, width, static_cast<UINT8>(rows.size()), static_cast<UINT8>(offsetX),
                                   static_cast<UINT8>(offsetY)});
  for (const std::string& row : rows) {
    std::vector<UINT8> bytes(rowBytes);
    for (size_t c = 0; c < row.size(); ++c)
      if (row[c] == '#') bytes[c / 8] |= 0x80 >> (c % 8);
    records_.insert(records_.end(), bytes.begin(), bytes.end());
  }
  return *this;
}

void TestFont::Install() const {
  gFontRecords = records_;
  // Seven zero bytes are one fixed record part, 2 for the code and 5 for the metrics; its code 0
  // ends the list.
  gFontRecords.insert(gFontRecords.end(), {0, 0, 0, 0, 0, 0, 0});
  gFontHeader = header_;
  // The data pointer is taken only after the insert above, which may move the vector's storage.
  gFontProtocol = {reinterpret_cast<const BITMAP_FONT_GLYPH*>(gFontRecords.data()), &gFontHeader};
  gFont = &gFontProtocol;
  UiUnloadFont();
}

TestFont& TestFont::Record(const BITMAP_FONT_GLYPH& glyph, const std::vector<UINT8>& bitmap) {
  const auto* fixed = reinterpret_cast<const UINT8*>(&glyph);
  records_.insert(records_.end(), fixed, fixed + sizeof(glyph));
  records_.insert(records_.end(), bitmap.begin(), bitmap.end());
  return *this;
}

void InstallFakeFirmware() {
  gBootServices = {};
  gBootServices.AllocatePool = FakeAllocatePool;
  gBootServices.FreePool = FakeFreePool;
  gBootServices.LocateProtocol = FakeLocateProtocol;
  gSystemTable = {};
  gSystemTable.BootServices = &gBootServices;
  VelkLibInit(reinterpret_cast<EFI_HANDLE>(1), &gSystemTable);
  // gLive is deliberately not reset with the rest: the blend table survives from test to test and
  // must remain known as a live block.
  gFailAfter.reset();
  gStrings.clear();
  RemoveFont();
}

void FailAllocationAfter(size_t n) { gFailAfter = n; }

size_t LeakedAllocations() {
  // Subtracts the table only if it is in the set, so the unsigned result cannot wrap below zero.
  const size_t kept = mBlendTable != nullptr && gLive.count(mBlendTable) ? 1 : 0;
  return gLive.size() - kept;
}

void SetHiiString(EFI_STRING_ID id, const std::u16string& text) {
  if (text.empty()) {
    gStrings.erase(id);
  } else {
    gStrings[id] = text;
  }
}

EFI_HII_HANDLE FakeHiiHandle() { return &gPackageList; }

void InstallPackedFont(const UINT8* font) {
  // Nothing is copied and no end record is added, so the caller's data must stay valid while
  // installed and carry its own closing code 0.
  gFontProtocol = {reinterpret_cast<const BITMAP_FONT_GLYPH*>(font + sizeof(BITMAP_FONT_HEADER)),
                   reinterpret_cast<const BITMAP_FONT_HEADER*>(font)};
  gFont = &gFontProtocol;
  UiUnloadFont();
}

void RemoveFont() {
  gFont = nullptr;
  UiUnloadFont();
}

}  // namespace drawtest
