#include "platform/host/hii/string_package.h"

#include <algorithm>

namespace host::hii {
namespace {

constexpr size_t kLanguageOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, Language);
constexpr size_t kLanguageNameOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, LanguageName);
constexpr size_t kStringInfoOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, StringInfoOffset);
constexpr size_t kHdrSizeOffset = offsetof(EFI_HII_STRING_PACKAGE_HDR, HdrSize);

// SCSU in its initial state: single-byte mode, dynamic window 0 at U+0080. Text that
// uses tags (window changes, quoting, Unicode mode) is refused.
std::optional<std::u16string> DecodeDefaultScsu(const std::string& bytes) {
  std::u16string text;
  for (unsigned char c : bytes) {
    // Tab, line feed and carriage return are the only control codes that stand for themselves; the
    // other values below 0x20 are refused.
    const bool passThrough = c == 0x09 || c == 0x0A || c == 0x0D || c >= 0x20;
    if (!passThrough) return std::nullopt;
    text.push_back(static_cast<CHAR16>(c));  // 0x80..0xFF map to window 0, U+0080..U+00FF
  }
  return text;
}

// Moves `id` on by `count`, allowing it to land exactly one past 0xFFFF, where it wraps to 0 and
// means that the ids are used up. From 0xFFFE a count of 2 is accepted and gives 0, while 3 is
// refused. An `id` that is already 0 must be caught by the caller.
bool NextId(EFI_STRING_ID& id, size_t count = 1) {
  if (count > 0xFFFFu - id + 1u) return false;
  id = static_cast<EFI_STRING_ID>(id + count);
  return true;
}

void AppendUcs2(Bytes& out, const std::u16string& text) {
  for (CHAR16 c : text) AppendValue(out, c);
  AppendValue(out, CHAR16{0});
}

}  // namespace

// Lengths must agree too, so "en" does not equal "en-US". Folding only A to Z keeps the result
// independent of the C locale.
bool LanguagesEqual(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

EFI_STATUS StringPackage::Parse(std::span<const UINT8> package, StringPackage& out) {
  out = StringPackage{};
  // Makes sure that the fixed header fields and at least one byte of the language can be read
  // before any of them is touched.
  if (package.size() < kLanguageOffset + 1) return EFI_INVALID_PARAMETER;
  const UINT32 hdrSize = ReadUnaligned<UINT32>(package.data() + kHdrSizeOffset);
  const UINT32 infoOffset = ReadUnaligned<UINT32>(package.data() + kStringInfoOffset);
  // The header has to reach past the start of the language, and the blocks must begin at or after
  // its end, both within the package. An offset equal to the package size passes here and fails in
  // ParseBlocks, which finds no END block.
  if (hdrSize <= kLanguageOffset || hdrSize > package.size() || infoOffset < hdrSize || infoOffset > package.size())
    return EFI_INVALID_PARAMETER;
  const auto* language = package.data() + kLanguageOffset;
  // The search stops at the end of the header, so a terminator lying in the string blocks does not
  // count.
  const auto* languageEnd = std::find(language, package.data() + hdrSize, UINT8{0});
  if (languageEnd == package.data() + hdrSize) return EFI_INVALID_PARAMETER;
  out.header_.assign(package.begin(), package.begin() + hdrSize);
  out.languageField_.assign(language, languageEnd);
  // "en-US;fr" gives "en-US". Without a semicolon find returns npos and the whole field is taken.
  out.primaryLanguage_ = out.languageField_.substr(0, out.languageField_.find(';'));
  out.languageNameId_ = ReadUnaligned<EFI_STRING_ID>(package.data() + kLanguageNameOffset);
  const EFI_STATUS status = out.ParseBlocks(package, infoOffset);
  if (EFI_ERROR(status)) return status;
  // The bytes are stored only once the blocks have parsed. After an error from ParseBlocks `out`
  // holds a partial model with no encoded form and should be dropped.
  out.bytes_.assign(package.begin(), package.end());
  return EFI_SUCCESS;
}

EFI_STATUS StringPackage::ParseBlocks(std::span<const UINT8> package, size_t offset) {
  ByteReader reader(package, offset);
  EFI_STRING_ID id = 1;
  auto store = [&](std::optional<std::u16string> text, std::optional<UINT8> font) {
    if (!text || id == 0) return false;
    // Ids rise through the blocks: each string goes in at the map's end.
    strings_.insert_or_assign(strings_.end(), id, StringEntry{std::move(*text), font});
    highestId_ = id;
    id = static_cast<EFI_STRING_ID>(id + 1);  // wraps to 0 after 0xFFFF: no further string fits
    return true;
  };
  auto storeScsu = [&](std::optional<UINT8> font) -> EFI_STATUS {
    auto bytes = reader.ReadBytes();
    if (!bytes) return EFI_INVALID_PARAMETER;
    auto text = DecodeDefaultScsu(*bytes);
    if (!text) return EFI_UNSUPPORTED;
    return store(std::move(text), font) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  };
  while (true) {
    const auto type = reader.Read<UINT8>();
    if (!type) return EFI_INVALID_PARAMETER;  // no END block
    const bool withFont = *type == EFI_HII_SIBT_STRING_UCS2_FONT || *type == EFI_HII_SIBT_STRINGS_UCS2_FONT ||
                          *type == EFI_HII_SIBT_STRING_SCSU_FONT || *type == EFI_HII_SIBT_STRINGS_SCSU_FONT;
    std::optional<UINT8> font;
    if (withFont && !(font = reader.Read<UINT8>())) return EFI_INVALID_PARAMETER;
    switch (*type) {
      case EFI_HII_SIBT_END:
        return EFI_SUCCESS;
      case EFI_HII_SIBT_STRING_UCS2:
      case EFI_HII_SIBT_STRING_UCS2_FONT:
        if (!store(reader.ReadUcs2(), font)) return EFI_INVALID_PARAMETER;
        break;
      case EFI_HII_SIBT_STRINGS_UCS2:
      case EFI_HII_SIBT_STRINGS_UCS2_FONT: {
        const auto count = reader.Read<UINT16>();
        if (!count) return EFI_INVALID_PARAMETER;
        for (UINT16 i = 0; i < *count; ++i)
          if (!store(reader.ReadUcs2(), font)) return EFI_INVALID_PARAMETER;
        break;
      }
      case EFI_HII_SIBT_STRING_SCSU:
      case EFI_HII_SIBT_STRING_SCSU_FONT: {
        const EFI_STATUS status = storeScsu(font);
        if (EFI_ERROR(status)) return status;
        break;
      }
      case EFI_HII_SIBT_STRINGS_SCSU:
      case EFI_HII_SIBT_STRINGS_SCSU_FONT: {
        const auto count = reader.Read<UINT16>();
        if (!count) return EFI_INVALID_PARAMETER;
        for (UINT16 i = 0; i < *count; ++i) {
          const EFI_STATUS status = storeScsu(font);
          if (EFI_ERROR(status)) return status;
        }
        break;
      }
      case EFI_HII_SIBT_DUPLICATE: {
        const auto original = reader.Read<EFI_STRING_ID>();
        if (!original) return EFI_INVALID_PARAMETER;
        const StringEntry* entry = Find(*original);
        if (!entry || !store(entry->text, entry->fontId)) return EFI_INVALID_PARAMETER;
        break;
      }
      case EFI_HII_SIBT_SKIP1:
      case EFI_HII_SIBT_SKIP2: {
        size_t count = 0;
        if (*type == EFI_HII_SIBT_SKIP1) {
          const auto n = reader.Read<UINT8>();
          if (!n) return EFI_INVALID_PARAMETER;
          count = *n;
        } else {
          const auto n = reader.Read<UINT16>();
          if (!n) return EFI_INVALID_PARAMETER;
          count = *n;
        }
        if (count > 0) {
          if (id == 0 || !NextId(id, count)) return EFI_INVALID_PARAMETER;
          highestId_ = static_cast<EFI_STRING_ID>(id - 1);
        }
        break;
      }
      case EFI_HII_SIBT_EXT1:
      case EFI_HII_SIBT_EXT2:
      case EFI_HII_SIBT_EXT4: {
        const size_t start = reader.Offset() - 1;
        const auto type2 = reader.Read<UINT8>();
        std::optional<UINT32> length;
        if (*type == EFI_HII_SIBT_EXT1) {
          if (auto n = reader.Read<UINT8>()) length = *n;
        } else if (*type == EFI_HII_SIBT_EXT2) {
          if (auto n = reader.Read<UINT16>()) length = *n;
        } else {
          length = reader.Read<UINT32>();
        }
        const size_t headerSize = reader.Offset() - start;
        if (!type2 || !length || *length < headerSize || !reader.Skip(*length - headerSize))
          return EFI_INVALID_PARAMETER;
        std::span<const UINT8> block = package.subspan(start, *length);
        if (*type2 == EFI_HII_SIBT_FONT) {
          ByteReader font(block, headerSize);
          const auto fontId = font.Read<UINT8>();
          const auto size = font.Read<UINT16>();
          const auto style = font.Read<UINT32>();
          auto name = font.ReadUcs2();
          if (!fontId || !size || !style || !name) return EFI_INVALID_PARAMETER;
          fonts_[*fontId] = {*size, *style, std::move(*name)};
        } else {
          extensionBlocks_.emplace_back(block.begin(), block.end());
        }
        break;
      }
      default:
        return EFI_INVALID_PARAMETER;
    }
  }
}

// Builds a header of zeroed fixed fields, the language and its terminator, and leaves the sizes
// and offsets to Encode. For "en" it is kLanguageOffset + 3 bytes long, and the only block written
// is END.
StringPackage StringPackage::Create(const std::string& language) {
  StringPackage package;
  package.header_.assign(kLanguageOffset, 0);
  package.header_.insert(package.header_.end(), language.begin(), language.end());
  package.header_.push_back(0);
  package.languageField_ = language;
  package.primaryLanguage_ = language.substr(0, language.find(';'));
  package.Encode();
  return package;
}

std::vector<std::string> StringPackage::SecondaryLanguages() const {
  std::vector<std::string> languages;
  size_t start = languageField_.find(';');
  while (start != std::string::npos) {
    const size_t end = languageField_.find(';', start + 1);
    // For "en;fr;;de" this yields "fr" and "de": the empty entry is dropped, and the last one,
    // having no closing semicolon, runs to the end of the field.
    std::string language = languageField_.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (!language.empty()) languages.push_back(std::move(language));
    start = end;
  }
  return languages;
}

bool StringPackage::HasLanguage(const std::string& language) const {
  return LanguagesEqual(primaryLanguage_, language);
}

// Null for an id that is only reserved as well as for one that is unknown. The pointer leads into
// the map, so a later Put on the same id changes what it shows.
const StringEntry* StringPackage::Find(EFI_STRING_ID id) const {
  auto it = strings_.find(id);
  return it == strings_.end() ? nullptr : &it->second;
}

const FontDescription* StringPackage::Font(UINT8 fontId) const {
  auto it = fonts_.find(fontId);
  return it == fonts_.end() ? nullptr : &it->second;
}

EFI_STATUS StringPackage::Put(EFI_STRING_ID id, std::u16string text, const std::optional<FontDescription>& font) {
  std::optional<UINT8> fontId;
  if (font) {
    for (const auto& [known, description] : fonts_)
      if (description == *font) fontId = known;
    if (!fontId) {
      for (unsigned candidate = 0; candidate <= 0xFF && !fontId; ++candidate)
        if (!fonts_.contains(static_cast<UINT8>(candidate))) fontId = static_cast<UINT8>(candidate);
      if (!fontId) return EFI_OUT_OF_RESOURCES;
      fonts_[*fontId] = *font;
    }
  }
  strings_[id] = {std::move(text), fontId};
  highestId_ = std::max(highestId_, id);
  Changed();
  return EFI_SUCCESS;
}

void StringPackage::Reserve(EFI_STRING_ID id) {
  if (id <= highestId_) return;
  highestId_ = id;
  Changed();
}

void StringPackage::SetLanguageNameId(EFI_STRING_ID id) {
  languageNameId_ = id;
  Changed();
}

void StringPackage::Encode() const {
  Bytes out = header_;
  std::memcpy(out.data() + kLanguageNameOffset, &languageNameId_, sizeof(languageNameId_));
  const UINT32 hdrSize = static_cast<UINT32>(header_.size());
  std::memcpy(out.data() + kHdrSizeOffset, &hdrSize, sizeof(hdrSize));
  std::memcpy(out.data() + kStringInfoOffset, &hdrSize, sizeof(hdrSize));
  for (const auto& [fontId, font] : fonts_) {
    Bytes block;
    AppendValue(block, EFI_HII_SIBT_EXT2);
    AppendValue(block, EFI_HII_SIBT_FONT);
    AppendValue(block, UINT16{0});  // length, filled in below
    AppendValue(block, fontId);
    AppendValue(block, font.size);
    AppendValue(block, font.style);
    AppendUcs2(block, font.name);
    const auto length = static_cast<UINT16>(block.size());
    std::memcpy(block.data() + 2, &length, sizeof(length));
    out.insert(out.end(), block.begin(), block.end());
  }
  for (const Bytes& block : extensionBlocks_) out.insert(out.end(), block.begin(), block.end());
  auto skip = [&out](unsigned count) {
    while (count > 0) {
      if (count <= 0xFF) {
        AppendValue(out, EFI_HII_SIBT_SKIP1);
        AppendValue(out, static_cast<UINT8>(count));
        return;
      }
      const unsigned step = std::min(count, 0xFFFFu);
      AppendValue(out, EFI_HII_SIBT_SKIP2);
      AppendValue(out, static_cast<UINT16>(step));
      count -= step;
    }
  };
  unsigned next = 1;
  for (const auto& [id, entry] : strings_) {
    skip(id - next);
    if (entry.fontId) {
      AppendValue(out, EFI_HII_SIBT_STRING_UCS2_FONT);
      AppendValue(out, *entry.fontId);
    } else {
      AppendValue(out, EFI_HII_SIBT_STRING_UCS2);
    }
    AppendUcs2(out, entry.text);
    next = id + 1u;
  }
  if (highestId_ >= next) skip(highestId_ + 1u - next);
  AppendValue(out, EFI_HII_SIBT_END);
  WritePackageHeader(out.data(), EFI_HII_PACKAGE_STRINGS, static_cast<UINT32>(out.size()));
  bytes_ = std::move(out);
  stale_ = false;
}

}  // namespace host::hii
