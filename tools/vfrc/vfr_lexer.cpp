#include "tools/vfrc/vfr_lexer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "tools/common/source_error.h"
#include "tools/common/text_encoding.h"

namespace velk::tools {

namespace {

// Lex takes the first entry that matches, so longer marks must stand before their own beginnings:
// with "<" ahead of "<<", a shift would be read as two tokens.
const char* const kPunctuation[] = {"==", "!=", ">=", "<=", "<<", ">>", "&&", "||", "{", "}", "(", ")", "[", "]",
                                    ",", ";", "=", "|", "&", "<", ">", "+", "-", "*", "/", "%", "~", ".", ":", "!"};

// State shared by a source and the files it includes.
struct LexContext {
  // Shared by reference, so a macro defined in an included file stays known to the file that
  // includes it.
  std::map<std::string, std::vector<Token>> macros;
  std::vector<std::string> includeDirs;
  std::set<std::string> onceFiles;  // files with #pragma once already read
  int depth = 0;
};

class Lexer {
 public:
  Lexer(const std::string& file, const std::string& text, LexContext& context)
      : file_(file), text_(text), context_(context), macros_(context.macros) {}

  // Appends the file's tokens to `out` (without an end token).
  void Run(std::vector<Token>& out) {
    for (;;) {
      SkipBlanks(true);
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == '#') {
        Directive(out);
        continue;
      }
      if (!Active()) {  // a line the preprocessor leaves out
        RestOfLine();
        continue;
      }
      Emit(out, Lex());
    }
    if (!conditionals_.empty()) throw SourceError(file_, conditionals_.back().line, "#if without #endif");
  }

 private:
  // With newlines false it stops at a line end, which is how a directive finds its end. A
  // backslash before the newline, or a block comment that spans lines, carries the directive on to
  // the next line.
  void SkipBlanks(bool newlines) {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == '\n') {
        if (!newlines) return;
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        pos_ += 2;  // line continuation
        ++line_;
      } else if (text_.compare(pos_, 2, "//") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (text_.compare(pos_, 2, "/*") == 0) {
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string::npos) throw SourceError(file_, line_, "unterminated comment");
        for (size_t i = pos_; i < end; ++i) line_ += text_[i] == '\n';
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }

  // Expects pos_ on the first character of a token, so callers skip blanks first.
  Token Lex() {
    Token t{TokenKind::Punct, "", 0, file_, line_};
    char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      t.kind = TokenKind::Identifier;
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        t.text += text_[pos_++];
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      t.kind = TokenKind::Number;
      // Takes the whole run of letters and digits before deciding what it is, so 0x1F and 10UL
      // each arrive as one piece.
      size_t start = pos_;
      while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      std::string digits = t.text;
      while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' ||
                                 digits.back() == 'L'))
        digits.pop_back();
      try {
        size_t used = 0;
        // Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. For "4E28CA50" stoull
        // stops after the 4, so used is 1 instead of 8 and the run becomes an identifier.
        t.value = std::stoull(digits, &used, 0);
        if (used != digits.size()) throw std::invalid_argument("trailing");
      } catch (const std::out_of_range&) {
        throw SourceError(file_, line_, "number '" + t.text + "' does not fit 64 bits");
      } catch (const std::exception&) {
        // Not a number: a name that starts with a digit, such as a variable named by eight
        // hexadecimal digits ("4E28CA50").
        t.kind = TokenKind::Identifier;
        // stoull may already have stored the leading digits here, such as 4 for "4E28CA50".
        t.value = 0;
      }
      return t;
    }
    if (c == '"') {
      t.kind = TokenKind::String;
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\n') break;
        // A backslash is dropped and the character after it is taken as it stands, so an escaped
        // quote does not end the string.
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        t.text += text_[pos_++];
      }
      if (pos_ >= text_.size() || text_[pos_] != '"') throw SourceError(file_, line_, "unterminated string");
      ++pos_;
      return t;
    }
    for (const char* p : kPunctuation) {
      if (text_.compare(pos_, std::char_traits<char>::length(p), p) == 0) {
        t.text = p;
        pos_ += t.text.size();
        return t;
      }
    }
    throw SourceError(file_, line_, std::string("unexpected character '") + c + "'");
  }

  // Appends a token, expanding macros (a macro's own tokens may use earlier macros).
  void Emit(std::vector<Token>& out, const Token& t, int depth = 0) {
    if (t.kind == TokenKind::Identifier) {
      auto it = macros_.find(t.text);
      if (it != macros_.end()) {
        // Stops macros that lead back to themselves: after "#define A A" the body is A itself, and
        // using it would recurse without end. An empty body adds no token at all.
        if (depth > 16) throw SourceError(file_, t.line, "macro " + t.text + " expands too deeply");
        for (Token m : it->second) {
          m.line = t.line;
          Emit(out, m, depth + 1);
        }
        return;
      }
    }
    out.push_back(t);
  }

  // Returns raw characters and stays on the newline, so that Run still counts the line.
  std::string RestOfLine() {
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // #if/#ifdef/#ifndef ... #elif/#else ... #endif, as C headers shared with driver code use them.
  struct Conditional {
    bool active;     // this branch is read
    bool taken;      // some branch of this chain was read
    bool outerActive;
    bool sawElse;
    int line;
  };
  bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

  // The expressions of #if/#elif: a number, a macro (its number; undefined: 0), defined(NAME)
  // or defined NAME, each maybe negated with '!', joined by && or ||.
  bool Condition(const std::string& text, int line) {
    size_t at = 0;
    auto blanks = [&] {
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    };
    auto name = [&] {
      blanks();
      std::string n;
      while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) n += text[at++];
      if (n.empty()) throw SourceError(file_, line, "#if: cannot read '" + text + "'");
      return n;
    };
    auto term = [&]() -> bool {
      blanks();
      bool negate = false;
      while (at < text.size() && text[at] == '!') {
        negate = !negate;
        ++at;
        blanks();
      }
      bool value;
      std::string word = name();
      if (word == "defined") {
        blanks();
        bool paren = at < text.size() && text[at] == '(';
        if (paren) ++at;
        value = macros_.count(name()) > 0;
        blanks();
        if (paren && (at >= text.size() || text[at++] != ')')) throw SourceError(file_, line, "#if: missing ')'");
      } else if (std::isdigit(static_cast<unsigned char>(word[0]))) {
        value = std::stoull(word, nullptr, 0) != 0;
      } else {
        auto it = macros_.find(word);
        value = it != macros_.end() && !it->second.empty() && it->second[0].kind == TokenKind::Number &&
                it->second[0].value != 0;
      }
      return value != negate;
    };
    bool result = term();
    for (;;) {
      blanks();
      if (at >= text.size() || text.compare(at, 2, "//") == 0) return result;
      if (text.compare(at, 2, "&&") == 0) {
        at += 2;
        result = term() && result;
      } else if (text.compare(at, 2, "||") == 0) {
        at += 2;
        result = term() || result;
      } else {
        throw SourceError(file_, line, "#if: cannot read '" + text + "'");
      }
    }
  }

  void Directive(std::vector<Token>& out) {
    int line = line_;
    ++pos_;
    SkipBlanks(false);
    Token name = Lex();
    if (name.text == "ifdef" || name.text == "ifndef" || name.text == "if") {
      std::string rest = RestOfLine();
      bool value = false;
      if (Active()) {
        if (name.text == "if") {
          value = Condition(rest, line);
        } else {
          std::string macro;
          for (char c : rest)
            if (!std::isspace(static_cast<unsigned char>(c))) macro += c;
          if (macro.empty()) throw SourceError(file_, line, "#" + name.text + " needs a name");
          value = macros_.count(macro) == (name.text == "ifdef" ? 1u : 0u);
        }
      }
      conditionals_.push_back({Active() && value, value, Active(), false, line});
      return;
    }
    if (name.text == "elif" || name.text == "else" || name.text == "endif") {
      std::string rest = RestOfLine();
      if (conditionals_.empty()) throw SourceError(file_, line, "#" + name.text + " without #if");
      Conditional& c = conditionals_.back();
      if (name.text == "endif") {
        conditionals_.pop_back();
      } else {
        if (c.sawElse) throw SourceError(file_, line, "#" + name.text + " after #else");
        bool value = name.text == "else" ? true : (c.outerActive && !c.taken && Condition(rest, line));
        c.sawElse = name.text == "else";
        c.active = c.outerActive && !c.taken && value;
        c.taken = c.taken || c.active;
      }
      return;
    }
    if (!Active()) {
      RestOfLine();
      return;
    }
    if (name.text == "undef") {
      SkipBlanks(false);
      macros_.erase(Lex().text);
      RestOfLine();
    } else if (name.text == "define") {
      SkipBlanks(false);
      Token macro = Lex();
      if (macro.kind != TokenKind::Identifier) throw SourceError(file_, line, "#define needs a name");
      std::vector<Token> body;
      for (;;) {
        SkipBlanks(false);
        if (pos_ >= text_.size() || text_[pos_] == '\n') break;
        Emit(body, Lex());
      }
      macros_[macro.text] = body;
    } else if (name.text == "pragma") {
      std::string rest = RestOfLine();
      std::string compact;
      for (char c : rest)
        if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
      if (compact == "once") {
        context_.onceFiles.insert(std::filesystem::weakly_canonical(file_).string());
        return;
      }
      // Packing is 1 (packed) or the natural alignment; 8 and more is natural for every type here.
      if (compact == "pack(1)" || compact == "pack(push,1)")
        out.push_back(Token{TokenKind::PackPush, "#pragma pack", 1, file_, line});
      else if (compact == "pack(8)" || compact == "pack(push,8)" || compact == "pack(16)" || compact == "pack(push,16)")
        out.push_back(Token{TokenKind::PackPush, "#pragma pack", 0, file_, line});
      else if (compact == "pack()" || compact == "pack(pop)")
        out.push_back(Token{TokenKind::PackPop, "#pragma pack", 0, file_, line});
      else if (compact == "pack(push)")
        out.push_back(Token{TokenKind::PackPush, "#pragma pack", 2, file_, line});  // keeps the packing
      else if (compact.starts_with("message(") || compact.starts_with("warning("))
        return;  // compiler chatter meaning nothing to a form set
      else
        throw SourceError(file_, line, "unsupported #pragma " + rest + " (pack(1), pack(push, 1), pack(8), pack(), "
                                       "pack(pop) and once are understood)");
    } else if (name.text == "include") {
      std::string rest = RestOfLine();
      size_t open = rest.find('"');
      size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
      if (open == std::string::npos || close == std::string::npos) {
        if (rest.find('<') != std::string::npos) return;  // system headers mean nothing here
        throw SourceError(file_, line, "#include needs a \"file\"");
      }
      Include(out, rest.substr(open + 1, close - open - 1), line);
    } else {
      throw SourceError(file_, line, "unknown directive #" + name.text);
    }
  }

  void Include(std::vector<Token>& out, const std::string& name, int line) {
    namespace fs = std::filesystem;
    // The folder of the including file comes first, then includeDirs in their order, and the first
    // regular file found is used.
    std::vector<fs::path> candidates{fs::path(file_).parent_path() / name};
    for (const std::string& dir : context_.includeDirs) candidates.push_back(fs::path(dir) / name);
    for (const fs::path& path : candidates) {
      if (!fs::is_regular_file(path)) continue;
      if (context_.onceFiles.count(fs::weakly_canonical(path).string())) return;
      if (context_.depth >= 16) throw SourceError(file_, line, "#include nested too deeply");
      std::string text = ReadFileBytes(path.string());
      ++context_.depth;
      Lexer(path.string(), text, context_).Run(out);
      --context_.depth;
      return;
    }
    throw SourceError(file_, line, "cannot find include file \"" + name + "\"");
  }

  std::string file_;
  const std::string& text_;
  LexContext& context_;
  std::map<std::string, std::vector<Token>>& macros_;
  size_t pos_ = 0;
  int line_ = 1;
  std::vector<Conditional> conditionals_;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& file, const std::string& text,
                            const std::vector<std::string>& includeDirs) {
  LexContext context;
  context.includeDirs = includeDirs;
  std::vector<Token> out;
  Lexer(file, text, context).Run(out);
  int lastLine = 1;
  for (char c : text) lastLine += c == '\n';
  // Added here and not in Run, because an included file must not end the list in the middle.
  out.push_back(Token{TokenKind::End, "end of file", 0, file, lastLine});
  return out;
}

// The list must hold at least one token, normally the end token from Tokenize, because size() - 1
// below would wrap for an empty list.
TokenStream::TokenStream(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

// Looking past the end gives the last token, so callers can look ahead without checking bounds.
const Token& TokenStream::Peek(size_t ahead) const {
  size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
  return tokens_[i];
}

// The cursor never leaves the last token and returns it again on each call, so a loop that waits
// for a closing mark must also test for TokenKind::End.
Token TokenStream::Next() {
  Token t = Peek();
  if (pos_ < tokens_.size() - 1) ++pos_;
  return t;
}

// Strings are left out on purpose of the match: a quoted "struct" does not pass for the keyword.
bool TokenStream::Is(const std::string& text, size_t ahead) const {
  const Token& t = Peek(ahead);
  return (t.kind == TokenKind::Punct || t.kind == TokenKind::Identifier) && t.text == text;
}

bool TokenStream::Accept(const std::string& text) {
  if (!Is(text)) return false;
  Next();
  return true;
}

// On a mismatch nothing is consumed, so the error carries the file and line of the token that did
// not fit.
Token TokenStream::Expect(const std::string& text) {
  if (!Is(text)) Fail("expected '" + text + "' but found '" + Peek().text + "'");
  return Next();
}

Token TokenStream::ExpectIdentifier(const std::string& what) {
  if (Peek().kind != TokenKind::Identifier) Fail("expected " + what + " but found '" + Peek().text + "'");
  return Next();
}

uint64_t TokenStream::ExpectNumber(const std::string& what) {
  if (Peek().kind != TokenKind::Number) Fail("expected " + what + " but found '" + Peek().text + "'");
  return Next().value;
}

void TokenStream::Fail(const std::string& message) const { FailAt(Peek(), message); }

// Throws SourceError at the position of the given token, which lets callers blame an earlier token
// than the current one.
void TokenStream::FailAt(const Token& at, const std::string& message) {
  throw SourceError(at.file, at.line, message);
}

}  // namespace velk::tools
