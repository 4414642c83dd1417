#include "tools/vfrc/vfr_lexer.h"

#include <cctype>

#include "tools/common/source_error.h"

namespace velk::tools {

namespace {

const char* const kPunctuation[] = {"==", "!=", ">=", "<=", "<<", ">>", "&&", "||", "{", "}", "(", ")", "[", "]",
                                    ",", ";", "=", "|", "&", "<", ">", "+", "-", "*", "/", "%", "~", ".", ":", "!"};

class Lexer {
 public:
  Lexer(const std::string& file, const std::string& text) : file_(file), text_(text) {}

  std::vector<Token> Run() {
    std::vector<Token> out;
    for (;;) {
      SkipBlanks(true);
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == '#') {
        Directive(out);
        continue;
      }
      Emit(out, Lex());
    }
    out.push_back(Token{TokenKind::End, "end of file", 0, file_, line_});
    return out;
  }

 private:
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
      size_t start = pos_;
      while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      std::string digits = t.text;
      while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' ||
                                 digits.back() == 'L'))
        digits.pop_back();
      try {
        size_t used = 0;
        t.value = std::stoull(digits, &used, 0);
        if (used != digits.size()) throw std::invalid_argument("trailing");
      } catch (const std::out_of_range&) {
        throw SourceError(file_, line_, "number '" + t.text + "' does not fit 64 bits");
      } catch (const std::exception&) {
        // Not a number: a name that starts with a digit, such as a variable named by eight
        // hexadecimal digits ("4E28CA50").
        t.kind = TokenKind::Identifier;
        t.value = 0;
      }
      return t;
    }
    if (c == '"') {
      t.kind = TokenKind::String;
      ++pos_;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        if (text_[pos_] == '\n') break;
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

  std::string RestOfLine() {
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    return text_.substr(start, pos_ - start);
  }

  void Directive(std::vector<Token>& out) {
    int line = line_;
    ++pos_;
    SkipBlanks(false);
    Token name = Lex();
    if (name.text == "define") {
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
      if (compact == "once") return;
      if (compact == "pack(1)" || compact == "pack(push,1)")
        out.push_back(Token{TokenKind::PackPush, "#pragma pack", 1, file_, line});
      else if (compact == "pack()" || compact == "pack(pop)")
        out.push_back(Token{TokenKind::PackPop, "#pragma pack", 0, file_, line});
      else
        throw SourceError(file_, line, "unsupported #pragma " + rest);
    } else if (name.text == "include") {
      std::string rest = RestOfLine();
      if (rest.find('<') == std::string::npos)
        throw SourceError(file_, line, "#include of a local file is not supported; declare the structure here");
    } else {
      throw SourceError(file_, line, "unknown directive #" + name.text);
    }
  }

  std::string file_;
  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  std::map<std::string, std::vector<Token>> macros_;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& file, const std::string& text) { return Lexer(file, text).Run(); }

TokenStream::TokenStream(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

const Token& TokenStream::Peek(size_t ahead) const {
  size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
  return tokens_[i];
}

Token TokenStream::Next() {
  Token t = Peek();
  if (pos_ < tokens_.size() - 1) ++pos_;
  return t;
}

bool TokenStream::Is(const std::string& text, size_t ahead) const {
  const Token& t = Peek(ahead);
  return (t.kind == TokenKind::Punct || t.kind == TokenKind::Identifier) && t.text == text;
}

bool TokenStream::Accept(const std::string& text) {
  if (!Is(text)) return false;
  Next();
  return true;
}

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

void TokenStream::FailAt(const Token& at, const std::string& message) {
  throw SourceError(at.file, at.line, message);
}

}  // namespace velk::tools
