// Reading .uni string sources (UTF-8, or UTF-16 with its byte-order mark, maybe opened by the
// "/=#" marker line): #langdef CODE "Name" (or CODE STR_NAME), #string STR_NAME [#id N] followed by
// #language CODE "text" lines. Several files merge into one string table.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velk::tools {

struct UniLanguage {
  std::string code;     // "en-US"
  std::u16string name;  // "English"
  // `#langdef en-US STR_NAME`: the name is that string's text in this language, found once
  // every file is read.
  std::string nameString;
  std::string file;
  int line = 0;
};

struct UniString {
  std::string name;                            // STR_...
  std::optional<int> pinnedId;                 // from #id
  std::map<std::string, std::u16string> text;  // language code -> text
  std::string file;
  int line = 0;
};

class UniTable {
 public:
  // Adds the definitions of one source file; throws SourceError with file:line.
  void Parse(const std::string& fileName, const std::u32string& text);
  void ParseFile(const std::string& path);
  // Gives every string its id: pinned ones keep theirs, the others take free ids in order of
  // first appearance after the language name (id 1). Throws SourceError on conflicts.
  void AssignIds();

  const std::vector<UniLanguage>& languages() const { return languages_; }
  const std::vector<UniString>& strings() const { return strings_; }
  const std::vector<int>& ids() const { return ids_; }  // parallel to strings() after AssignIds
  int maxId() const;

 private:
  UniString& StringNamed(const std::string& name, const std::string& file, int line);
  std::vector<UniLanguage> languages_;
  std::vector<UniString> strings_;
  std::map<std::string, size_t> index_;
  std::vector<int> ids_;
};

constexpr int kLanguageNameStringId = 1;
constexpr const char* kLanguageNameConstant = "STR_LANGUAGE_NAME";

}  // namespace velk::tools
