// HII package formats: package lists, package headers, string packages and string blocks,
// and the form package header. Byte-exact as the UEFI specification lays them out.
#pragma once
#include "uefi/base.h"

typedef VOID* EFI_HII_HANDLE;
typedef UINT16 EFI_STRING_ID;
typedef UINT16 EFI_FORM_ID;
typedef UINT16 EFI_QUESTION_ID;
typedef UINT16 EFI_VARSTORE_ID;
typedef UINT16 EFI_IMAGE_ID;
typedef UINT16 EFI_DEFAULT_ID;
typedef CHAR16* EFI_STRING;

#pragma pack(push, 1)
struct EFI_HII_PACKAGE_LIST_HEADER {
  EFI_GUID PackageListGuid;
  UINT32 PackageLength;
};
static_assert(sizeof(EFI_HII_PACKAGE_LIST_HEADER) == 20);

// Length (24 bits, header included) and Type (8 bits).
struct EFI_HII_PACKAGE_HEADER {
  UINT32 Length : 24;
  UINT32 Type : 8;
};
static_assert(sizeof(EFI_HII_PACKAGE_HEADER) == 4);

constexpr UINT8 EFI_HII_PACKAGE_TYPE_ALL = 0x00;
constexpr UINT8 EFI_HII_PACKAGE_TYPE_GUID = 0x01;
constexpr UINT8 EFI_HII_PACKAGE_FORMS = 0x02;
constexpr UINT8 EFI_HII_PACKAGE_STRINGS = 0x04;
constexpr UINT8 EFI_HII_PACKAGE_FONTS = 0x05;
constexpr UINT8 EFI_HII_PACKAGE_IMAGES = 0x06;
constexpr UINT8 EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07;
constexpr UINT8 EFI_HII_PACKAGE_DEVICE_PATH = 0x08;
constexpr UINT8 EFI_HII_PACKAGE_KEYBOARD_LAYOUT = 0x09;
constexpr UINT8 EFI_HII_PACKAGE_ANIMATIONS = 0x0A;
constexpr UINT8 EFI_HII_PACKAGE_END = 0xDF;
constexpr UINT8 EFI_HII_PACKAGE_TYPE_SYSTEM_BEGIN = 0xE0;
constexpr UINT8 EFI_HII_PACKAGE_TYPE_SYSTEM_END = 0xFF;

// String package: header, then string blocks ending with EFI_HII_SIBT_END.
struct EFI_HII_STRING_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  UINT32 HdrSize;
  UINT32 StringInfoOffset;
  CHAR16 LanguageWindow[16];
  EFI_STRING_ID LanguageName;
  CHAR8 Language[1];  // ASCII language code, NUL-terminated; HdrSize covers it
};
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageName) == 44);
static_assert(offsetof(EFI_HII_STRING_PACKAGE_HDR, Language) == 46);

struct EFI_HII_STRING_BLOCK {
  UINT8 BlockType;
};

constexpr UINT8 EFI_HII_SIBT_END = 0x00;
constexpr UINT8 EFI_HII_SIBT_STRING_SCSU = 0x10;
constexpr UINT8 EFI_HII_SIBT_STRING_SCSU_FONT = 0x11;
constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU = 0x12;
constexpr UINT8 EFI_HII_SIBT_STRINGS_SCSU_FONT = 0x13;
constexpr UINT8 EFI_HII_SIBT_STRING_UCS2 = 0x14;
constexpr UINT8 EFI_HII_SIBT_STRING_UCS2_FONT = 0x15;
constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2 = 0x16;
constexpr UINT8 EFI_HII_SIBT_STRINGS_UCS2_FONT = 0x17;
constexpr UINT8 EFI_HII_SIBT_DUPLICATE = 0x20;
constexpr UINT8 EFI_HII_SIBT_SKIP2 = 0x21;
constexpr UINT8 EFI_HII_SIBT_SKIP1 = 0x22;
constexpr UINT8 EFI_HII_SIBT_EXT1 = 0x30;
constexpr UINT8 EFI_HII_SIBT_EXT2 = 0x31;
constexpr UINT8 EFI_HII_SIBT_EXT4 = 0x32;
constexpr UINT8 EFI_HII_SIBT_FONT = 0x40;

struct EFI_HII_SIBT_STRING_UCS2_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  CHAR16 StringText[1];
};
struct EFI_HII_SIBT_STRINGS_UCS2_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT16 StringCount;
  CHAR16 StringText[1];
};
struct EFI_HII_SIBT_SKIP1_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 SkipCount;
};
struct EFI_HII_SIBT_SKIP2_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT16 SkipCount;
};
struct EFI_HII_SIBT_DUPLICATE_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  EFI_STRING_ID StringId;
};
struct EFI_HII_SIBT_EXT1_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 BlockType2;
  UINT8 Length;
};
struct EFI_HII_SIBT_EXT2_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 BlockType2;
  UINT16 Length;
};
struct EFI_HII_SIBT_EXT4_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 BlockType2;
  UINT32 Length;
};

struct EFI_HII_SIBT_STRING_UCS2_FONT_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 FontIdentifier;
  CHAR16 StringText[1];
};
struct EFI_HII_SIBT_STRINGS_UCS2_FONT_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 FontIdentifier;
  UINT16 StringCount;
  CHAR16 StringText[1];
};
struct EFI_HII_SIBT_STRING_SCSU_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 StringText[1];
};
struct EFI_HII_SIBT_STRING_SCSU_FONT_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 FontIdentifier;
  UINT8 StringText[1];
};
struct EFI_HII_SIBT_STRINGS_SCSU_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT16 StringCount;
  UINT8 StringText[1];
};
struct EFI_HII_SIBT_STRINGS_SCSU_FONT_BLOCK {
  EFI_HII_STRING_BLOCK Header;
  UINT8 FontIdentifier;
  UINT16 StringCount;
  UINT8 StringText[1];
};
// An EXT2 block of BlockType2 EFI_HII_SIBT_FONT: names the font that later
// *_FONT blocks refer to by FontIdentifier. The style is an EFI_HII_FONT_STYLE.
struct EFI_HII_SIBT_FONT_BLOCK {
  EFI_HII_SIBT_EXT2_BLOCK Header;
  UINT8 FontId;
  UINT16 FontSize;
  UINT32 FontStyle;
  CHAR16 FontName[1];
};
static_assert(offsetof(EFI_HII_SIBT_FONT_BLOCK, FontName) == 11);

// Image package: header, image blocks from ImageInfoOffset (ending with EFI_HII_IIBT_END),
// palettes from PaletteInfoOffset; both offsets count from the package start, 0 = none.
struct EFI_HII_IMAGE_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  UINT32 ImageInfoOffset;
  UINT32 PaletteInfoOffset;
};
static_assert(sizeof(EFI_HII_IMAGE_PACKAGE_HDR) == 12);

constexpr UINT8 EFI_HII_IIBT_END = 0x00;
constexpr UINT8 EFI_HII_IIBT_EXT1 = 0x01;
constexpr UINT8 EFI_HII_IIBT_EXT2 = 0x02;
constexpr UINT8 EFI_HII_IIBT_EXT4 = 0x03;
constexpr UINT8 EFI_HII_IIBT_IMAGE_1BIT = 0x10;
constexpr UINT8 EFI_HII_IIBT_IMAGE_1BIT_TRANS = 0x11;
constexpr UINT8 EFI_HII_IIBT_IMAGE_4BIT = 0x12;
constexpr UINT8 EFI_HII_IIBT_IMAGE_4BIT_TRANS = 0x13;
constexpr UINT8 EFI_HII_IIBT_IMAGE_8BIT = 0x14;
constexpr UINT8 EFI_HII_IIBT_IMAGE_8BIT_TRANS = 0x15;
constexpr UINT8 EFI_HII_IIBT_IMAGE_24BIT = 0x16;
constexpr UINT8 EFI_HII_IIBT_IMAGE_24BIT_TRANS = 0x17;
constexpr UINT8 EFI_HII_IIBT_IMAGE_JPEG = 0x18;
constexpr UINT8 EFI_HII_IIBT_IMAGE_PNG = 0x19;
constexpr UINT8 EFI_HII_IIBT_DUPLICATE = 0x20;
constexpr UINT8 EFI_HII_IIBT_SKIP2 = 0x21;
constexpr UINT8 EFI_HII_IIBT_SKIP1 = 0x22;

struct EFI_HII_RGB_PIXEL {
  UINT8 b;
  UINT8 g;
  UINT8 r;
};
static_assert(sizeof(EFI_HII_RGB_PIXEL) == 3);

// Palette information: PaletteCount, then that many palettes, each a UINT16 PaletteSize
// (bytes of the colours that follow) and the colours. Palette indexes count from 1.
struct EFI_HII_IMAGE_PALETTE_INFO_HEADER {
  UINT16 PaletteCount;
};

// Forms package: header, then IFR opcodes (see uefi/ifr.h).
struct EFI_HII_FORM_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
};

// GUID package: header, the GUID that names the format, then the data.
struct EFI_HII_GUID_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
  EFI_GUID Guid;
};
static_assert(sizeof(EFI_HII_GUID_PACKAGE_HDR) == 20);

// Device-path package: header, then the device path of the driver handle the package
// list was registered with, ending with the end node.
struct EFI_HII_DEVICE_PATH_PACKAGE_HDR {
  EFI_HII_PACKAGE_HEADER Header;
};

// The package that ends every package list.
struct EFI_HII_PACKAGE_END_HDR {
  EFI_HII_PACKAGE_HEADER Header;
};
#pragma pack(pop)

constexpr UINT8 EFI_HII_PACKAGE_TYPE(UINT32 HeaderWord) { return static_cast<UINT8>(HeaderWord >> 24); }
constexpr UINT32 EFI_HII_PACKAGE_LENGTH(UINT32 HeaderWord) { return HeaderWord & 0x00FFFFFF; }
