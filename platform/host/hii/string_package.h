// One HII string package: its language, its strings by id and the fonts its blocks name.
// A package read from a package list keeps its original bytes until a string changes;
// then it is written again from the model in the standard block form.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/hii/package_list.h"

namespace host::hii {

struct FontDescription {
  UINT16 size = 0;
  UINT32 style = 0;
  std::u16string name;
  bool operator==(const FontDescription&) const = default;
};

struct StringEntry {
  std::u16string text;
  std::optional<UINT8> fontId;
};

class StringPackage {
 public:
  // EFI_INVALID_PARAMETER for a malformed package, EFI_UNSUPPORTED for SCSU text that
  // uses more than the single-byte default window.
  static EFI_STATUS Parse(std::span<const UINT8> package, StringPackage& out);
  // A new, empty package for `language` (its Language field).
  static StringPackage Create(const std::string& language);

  const std::string& PrimaryLanguage() const { return primaryLanguage_; }
  std::vector<std::string> SecondaryLanguages() const;
  bool HasLanguage(const std::string& language) const;  // the primary one, ignoring case

  EFI_STRING_ID HighestId() const { return highestId_; }
  EFI_STRING_ID LanguageNameId() const { return languageNameId_; }
  const std::map<EFI_STRING_ID, StringEntry>& Strings() const { return strings_; }
  const StringEntry* Find(EFI_STRING_ID id) const;
  const FontDescription* Font(UINT8 fontId) const;

  // Stores `text` under `id` with the given font (nullopt: none); `id` becomes reserved.
  // EFI_OUT_OF_RESOURCES when the package has no free font id left.
  EFI_STATUS Put(EFI_STRING_ID id, std::u16string text, const std::optional<FontDescription>& font);
  void Reserve(EFI_STRING_ID id);  // ids up to `id` exist, possibly without a string
  void SetLanguageNameId(EFI_STRING_ID id);

  // The package's bytes; written again from the model when asked after a change, so that a
  // run of changes costs one writing.
  const Bytes& Encoded() const {
    if (stale_) Encode();
    return bytes_;
  }

 private:
  EFI_STATUS ParseBlocks(std::span<const UINT8> package, size_t offset);
  void Encode() const;
  void Changed() { stale_ = true; }

  Bytes header_;  // the package header up to HdrSize, as read
  std::string languageField_;
  std::string primaryLanguage_;
  EFI_STRING_ID languageNameId_ = 0;
  EFI_STRING_ID highestId_ = 0;
  std::map<EFI_STRING_ID, StringEntry> strings_;
  std::map<UINT8, FontDescription> fonts_;
  std::vector<Bytes> extensionBlocks_;  // extended blocks other than fonts, kept as they are
  mutable Bytes bytes_;
  mutable bool stale_ = false;  // the model changed since bytes_ were written
};

bool LanguagesEqual(const std::string& a, const std::string& b);  // ASCII, ignoring case

}  // namespace host::hii
