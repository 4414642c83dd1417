#include "tools/unic/uni_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <stdexcept>

#include "tools/common/source_error.h"
#include "tools/common/text_encoding.h"

namespace velk::tools {

namespace {

// U+FEFF counts as blank, so a byte order mark left in the decoded text does not stop the parser.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xFEFF; }
// Only ASCII passes, which lets Word() narrow each character to char without loss. The hyphen is
// needed for codes such as en-US.
bool IsWordChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '$';
}

// A cursor over a source file that knows its line.
class Scanner {
 public:
  // The text is held by reference and must outlive the scanner. A copied scanner gets its own
  // position and line over the same text, which is what makes lookahead by copying cheap.
  Scanner(const std::string& file, const std::u32string& text) : file_(file), text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      if (IsSpace(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
      } else if (text_[pos_] == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }
  bool AtEnd() { SkipBlanks(); return pos_ >= text_.size(); }
  // The "/=#" line some editors of UTF-16 string files put first.
  void SkipMarkerLine() {
    size_t at = 0;
    while (at < text_.size() && text_[at] == 0xFEFF) ++at;
    if (text_.compare(at, 3, U"/=#") != 0) return;
    pos_ = at;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }
  char32_t Peek() { SkipBlanks(); return pos_ < text_.size() ? text_[pos_] : 0; }

  std::string Word() {
    SkipBlanks();
    std::string w;
    while (pos_ < text_.size() && IsWordChar(text_[pos_])) w += static_cast<char>(text_[pos_++]);
    if (w.empty()) Fail("expected a name");
    return w;
  }
  std::string Directive() {  // "#string" -> "string"
    if (Peek() != '#') Fail("expected a #directive");
    ++pos_;
    return Word();
  }
  // One or more adjacent quoted literals, concatenated.
  std::u16string Literal() {
    if (Peek() != '"') Fail("expected a quoted string");
    std::u16string out;
    while (Peek() == '"') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
        char32_t c = text_[pos_++];
        if (c == '"') break;
        if (c == '\\') c = Escape();
        if (c > 0xFFFF) Fail("character U+" + Hex(c) + " is outside UCS-2");
        // A string block ends at its first NUL: one inside would leave the rest of the text
        // as a block of no known kind, and the whole package refused.
        if (c == 0) Fail("NUL character inside a string");
        out.push_back(static_cast<char16_t>(c));
      }
    }
    return out;
  }
  int Number() {
    std::string w = Word();
    try {
      size_t used = 0;
      long v = std::stol(w, &used, 0);
      if (used == w.size() && v >= 0 && v <= 0xFFFF) return static_cast<int>(v);
    } catch (const std::exception&) {
    }
    Fail("bad number '" + w + "'");
  }
  [[noreturn]] void Fail(const std::string& message) { throw SourceError(file_, line_, message); }
  int line() const { return line_; }

 private:
  static std::string Hex(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    return buf;
  }
  char32_t Escape() {
    if (pos_ >= text_.size()) Fail("unterminated string");
    char32_t c = text_[pos_++];
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case '\\': return '\\';
      case '"': return '"';
      case '0': return 0;
      case 'x':
      case 'u': {
        char32_t v = 0;
        int digits = 0;
        // Takes one to four digits, so \x41BC is the single character U+41BC, not U+0041 followed
        // by BC. Characters from 128 up are replaced by 0 because isxdigit is defined only for
        // unsigned char values and EOF.
        while (digits < 4 && pos_ < text_.size() && std::isxdigit(static_cast<int>(text_[pos_] < 128 ? text_[pos_] : 0))) {
          char32_t d = text_[pos_++];
          // Setting bit 0x20 lowercases a letter: B becomes b, and 'b' - 'a' + 10 is 11.
          v = v * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
          ++digits;
        }
        if (digits == 0) Fail("\\" + std::string(1, static_cast<char>(c)) + " needs hexadecimal digits");
        return v;
      }
      default: Fail("unknown escape \\" + EncodeUtf8(c));
    }
  }

  std::string file_;
  const std::u32string& text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// Returns the existing entry or appends one; file and line stay those of the first appearance. The
// reference points into a vector, so it is good only until the next string is added.
UniString& UniTable::StringNamed(const std::string& name, const std::string& file, int line) {
  auto it = index_.find(name);
  if (it != index_.end()) return strings_[it->second];
  index_[name] = strings_.size();
  strings_.push_back(UniString{name, std::nullopt, {}, file, line});
  return strings_.back();
}

void UniTable::Parse(const std::string& fileName, const std::u32string& text) {
  Scanner in(fileName, text);
  in.SkipMarkerLine();
  while (!in.AtEnd()) {
    int line = in.line();
    std::string directive = in.Directive();
    if (directive == "langdef") {
      std::string code = in.Word();
      std::u16string name;
      std::string nameString;
      if (in.Peek() == '"') name = in.Literal();
      else nameString = in.Word();
      bool known = false;
      for (auto& lang : languages_)
        if (lang.code == code) {
          if (lang.name != name || lang.nameString != nameString)
            throw SourceError(fileName, line, "language " + code + " defined again with another name");
          known = true;
        }
      if (!known) languages_.push_back({code, name, nameString, fileName, line});
    } else if (directive == "string") {
      std::string name = in.Word();
      if (name.rfind("STR_", 0) != 0) in.Fail("string name '" + name + "' must start with STR_");
      if (name == kLanguageNameConstant) in.Fail(name + " is reserved for the language name (string 1)");
      UniString& entry = StringNamed(name, fileName, line);
      while (in.Peek() == '#') {
        // Look ahead: another #string or #langdef ends this entry.
        Scanner probe = in;
        std::string next = probe.Directive();
        if (next == "id") {
          in.Directive();
          int id = in.Number();
          if (entry.pinnedId && *entry.pinnedId != id) in.Fail(name + " pinned to two ids");
          entry.pinnedId = id;
        } else if (next == "language") {
          in.Directive();
          const int at = in.line();  // the literal may run on to the next lines
          std::string code = in.Word();
          bool declared = false;
          for (auto& lang : languages_) declared |= lang.code == code;
          if (!declared) in.Fail("language " + code + " has no #langdef");
          std::u16string value = in.Literal();
          if (entry.text.count(code)) throw SourceError(fileName, at, name + " has two " + code + " texts");
          entry.text[code] = value;
        } else {
          break;
        }
      }
    } else {
      in.Fail("unknown directive #" + directive);
    }
  }
}

void UniTable::ParseFile(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  std::u32string text;
  try {
    text = DecodeSourceText(bytes);
  } catch (const std::exception& e) {
    throw SourceError(path, 0, e.what());
  }
  Parse(path, text);
}

void UniTable::AssignIds() {
  for (UniLanguage& lang : languages_) {
    if (lang.nameString.empty()) continue;
    auto it = index_.find(lang.nameString);
    if (it == index_.end() || !strings_[it->second].text.count(lang.code))
      throw SourceError(lang.file, lang.line, "language " + lang.code + " is named by " + lang.nameString +
                                                  ", which has no " + lang.code + " text");
    lang.name = strings_[it->second].text.at(lang.code);
  }
  ids_.assign(strings_.size(), 0);
  std::map<int, size_t> taken;
  for (size_t i = 0; i < strings_.size(); ++i) {
    const UniString& s = strings_[i];
    if (!s.pinnedId) continue;
    if (*s.pinnedId <= kLanguageNameStringId)
      throw SourceError(s.file, s.line, s.name + ": id " + std::to_string(*s.pinnedId) + " is reserved");
    auto [it, fresh] = taken.emplace(*s.pinnedId, i);
    if (!fresh)
      throw SourceError(s.file, s.line,
                        s.name + ": id " + std::to_string(*s.pinnedId) + " already pinned by " + strings_[it->second].name);
    ids_[i] = *s.pinnedId;
  }
  int next = kLanguageNameStringId + 1;
  for (size_t i = 0; i < strings_.size(); ++i) {
    if (ids_[i]) continue;
    while (taken.count(next)) ++next;
    if (next > 0xFFFF) throw SourceError(strings_[i].file, strings_[i].line, "too many strings");
    ids_[i] = next;
    taken.emplace(next, i);
    ++next;
  }
}

// Starts from the language name's id, so a table without strings still yields 1 and the package
// loop, which begins at 2, does nothing.
int UniTable::maxId() const {
  int m = kLanguageNameStringId;
  for (int id : ids_) m = std::max(m, id);
  return m;
}

}  // namespace velk::tools
