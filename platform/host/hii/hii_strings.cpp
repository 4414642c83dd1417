/*
 * Implements creating, reading and changing strings, and listing languages, on top of the
 * database's string packages. Each operation finds the package list by handle, then picks its
 * string packages by language. String ids are shared by the whole list, so a new id is taken above
 * the highest in any language and reserved in all of them. Functions that fill a caller's buffer
 * write the needed size first and copy only if the offered size suffices.
 */
#include "platform/host/hii/hii_strings.h"

#include <algorithm>
#include <string>

namespace host::hii {
namespace {

// Looks across all languages, and gives 0 for a list without string packages, so its first new
// string gets id 1.
EFI_STRING_ID HighestIdOf(const PackageListRecord& record) {
  EFI_STRING_ID highest = 0;
  for (const auto* strings : record.StringPackages()) highest = std::max(highest, strings->HighestId());
  return highest;
}

// `Package` is const StringPackage for read-only callers, matching the const overload of
// StringPackages. Results keep list order, which callers rely on when they take the front one.
template <typename Package, typename Record>
std::vector<Package*> PackagesOfLanguage(Record& record, const std::string& language) {
  std::vector<Package*> found;
  for (auto* strings : record.StringPackages())
    if (strings->HasLanguage(language)) found.push_back(strings);
  return found;
}

// Copies `text` with its terminator to a caller's byte-sized buffer.
EFI_STATUS CopyOut(const std::string& text, CHAR8* buffer, UINTN* size) {
  const UINTN needed = text.size() + 1;
  const UINTN offered = *size;
  *size = needed;
  if (offered < needed) return EFI_BUFFER_TOO_SMALL;
  std::copy(text.c_str(), text.c_str() + needed, buffer);
  return EFI_SUCCESS;
}

// Two entries "en-US" and "fr-FR" become "en-US;fr-FR"; an empty vector gives an empty string.
std::string Join(const std::vector<std::string>& languages) {
  std::string joined;
  for (const std::string& language : languages) {
    if (!joined.empty()) joined += ';';
    joined += language;
  }
  return joined;
}

}  // namespace

std::optional<FontDescription> FontFromInfo(const EFI_FONT_INFO* info) {
  if (info == nullptr) return std::nullopt;
  // Copies the name up to its terminator, so the result does not depend on the caller's structure.
  return FontDescription{info->FontSize, info->FontStyle, std::u16string(info->FontName)};
}

// Adds a string under a fresh id, creating a package when the list has none for the language.
// `languageName` is used only in that case and takes a second id: with 7 as the highest, the
// string gets 8 and the language name 9.
EFI_STATUS NewString(HiiDatabase& database, EFI_HII_HANDLE handle, EFI_STRING_ID* stringId, const CHAR8* language,
                     const CHAR16* languageName, const CHAR16* string, const EFI_FONT_INFO* fontInfo) {
  if (stringId == nullptr || language == nullptr || string == nullptr) return EFI_INVALID_PARAMETER;
  PackageListRecord* record = database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  const EFI_STRING_ID highest = HighestIdOf(*record);
  const bool createPackage = PackagesOfLanguage<StringPackage>(*record, language).empty();
  const unsigned idsNeeded = (createPackage && languageName) ? 2 : 1;
  // Ids are 16 bits wide. From 0xFFFE one more id fits, but two would reach 0x10000 and are
  // refused. The sum is computed in unsigned, so it cannot wrap before the comparison.
  if (highest + idsNeeded > 0xFFFFu) return EFI_OUT_OF_RESOURCES;
  const auto newId = static_cast<EFI_STRING_ID>(highest + 1);
  const auto lastId = static_cast<EFI_STRING_ID>(highest + idsNeeded);

  if (createPackage) {
    StringPackage created = StringPackage::Create(language);
    EFI_STATUS status = created.Put(newId, string, FontFromInfo(fontInfo));
    // The new package is not in the database yet, so failing here leaves the list unchanged.
    if (EFI_ERROR(status)) return status;
    if (languageName) {
      created.Put(lastId, languageName, std::nullopt);
      created.SetLanguageNameId(lastId);
    }
    // The package is added complete, so ADD_PACK watchers see the string and the language name in
    // its bytes.
    database.AddPackage(*record, std::make_unique<StoredPackage>(std::move(created)));
    // A watcher may have removed the list, which would leave `record` dangling for the reservation
    // below.
    if (!(record = database.Find(handle))) return EFI_NOT_FOUND;
  } else {
    StringPackage* target = PackagesOfLanguage<StringPackage>(*record, language).front();
    const EFI_STATUS status = target->Put(newId, string, FontFromInfo(fontInfo));
    if (EFI_ERROR(status)) return status;
  }
  // The id belongs to the whole package list: other languages keep it free for SetString.
  for (auto* strings : record->StringPackages()) strings->Reserve(lastId);
  *stringId = newId;
  return EFI_SUCCESS;
}

EFI_STATUS GetString(const HiiDatabase& database, const CHAR8* language, EFI_HII_HANDLE handle,
                     EFI_STRING_ID stringId, EFI_STRING string, UINTN* stringSize,
                     std::optional<FontDescription>* font) {
  if (language == nullptr || stringSize == nullptr || stringId == 0) return EFI_INVALID_PARAMETER;
  if (*stringSize > 0 && string == nullptr) return EFI_INVALID_PARAMETER;
  const PackageListRecord* record = database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  const auto packages = PackagesOfLanguage<const StringPackage>(*record, language);
  // An unknown language is told apart from a known language that lacks the id, which ends in
  // EFI_NOT_FOUND.
  if (packages.empty()) return EFI_INVALID_LANGUAGE;
  for (const StringPackage* strings : packages) {
    const StringEntry* entry = strings->Find(stringId);
    if (!entry) continue;
    // In bytes with the terminator: "OK" needs (2 + 1) * 2 = 6. *stringSize is left alone unless
    // the string is found.
    const UINTN needed = (entry->text.size() + 1) * sizeof(CHAR16);
    const UINTN offered = *stringSize;
    *stringSize = needed;
    if (offered < needed) return EFI_BUFFER_TOO_SMALL;
    std::copy(entry->text.c_str(), entry->text.c_str() + entry->text.size() + 1, string);
    if (font) {
      const FontDescription* description = entry->fontId ? strings->Font(*entry->fontId) : nullptr;
      *font = description ? std::optional(*description) : std::nullopt;
    }
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS SetString(HiiDatabase& database, EFI_HII_HANDLE handle, EFI_STRING_ID stringId, const CHAR8* language,
                     const CHAR16* string, const EFI_FONT_INFO* fontInfo) {
  if (language == nullptr || string == nullptr || stringId == 0) return EFI_INVALID_PARAMETER;
  PackageListRecord* record = database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  const auto packages = PackagesOfLanguage<StringPackage>(*record, language);
  // An id above the list's highest was not handed out by NewString, so it is refused. One that
  // another language already uses is accepted, which is how translations are filled in.
  if (packages.empty() || stringId > HighestIdOf(*record)) return EFI_NOT_FOUND;
  // The front package is the fallback for an id that has no text in this language yet.
  StringPackage* target = packages.front();
  for (StringPackage* strings : packages)
    if (strings->Find(stringId)) target = strings;
  // The font is copied out before Put, because the entry it comes from is the one about to be
  // replaced.
  std::optional<FontDescription> font = FontFromInfo(fontInfo);
  if (!font) {  // no font given: the string keeps the one it has
    const StringEntry* old = target->Find(stringId);
    if (old && old->fontId)
      if (const FontDescription* kept = target->Font(*old->fontId)) font = *kept;
  }
  return target->Put(stringId, string, font);
}

EFI_STATUS GetLanguages(const HiiDatabase& database, EFI_HII_HANDLE handle, CHAR8* languages, UINTN* size) {
  if (size == nullptr || (*size > 0 && languages == nullptr)) return EFI_INVALID_PARAMETER;
  const PackageListRecord* record = database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  std::vector<std::string> found;
  for (const auto* strings : record->StringPackages()) {
    const std::string& language = strings->PrimaryLanguage();
    // Several packages can carry the same language; it is listed once, at its first position.
    if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return LanguagesEqual(f, language); }))
      found.push_back(language);
  }
  if (found.empty()) return EFI_NOT_FOUND;
  return CopyOut(Join(found), languages, size);
}

EFI_STATUS GetSecondaryLanguages(const HiiDatabase& database, EFI_HII_HANDLE handle, const CHAR8* primary,
                                 CHAR8* languages, UINTN* size) {
  if (primary == nullptr || size == nullptr || (*size > 0 && languages == nullptr)) return EFI_INVALID_PARAMETER;
  const PackageListRecord* record = database.Find(handle);
  if (!record) return EFI_NOT_FOUND;
  const auto packages = PackagesOfLanguage<const StringPackage>(*record, primary);
  if (packages.empty()) return EFI_INVALID_LANGUAGE;
  std::vector<std::string> secondary;
  for (const StringPackage* strings : packages)
    for (std::string& language : strings->SecondaryLanguages()) secondary.push_back(std::move(language));
  // Packages without secondary languages still succeed, giving an empty string and a size of 1 for
  // the terminator.
  return CopyOut(Join(secondary), languages, size);
}

}  // namespace host::hii
