// Tokens of the form-set source language, with #define macros expanded and #pragma pack turned
// into tokens that the structure parser sees, and a cursor for the recursive-descent parser.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velk::tools {

enum class TokenKind { Identifier, Number, String, Punct, PackPush, PackPop, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;    // identifier, punctuation, or the string's UTF-8 content
  uint64_t value = 0;  // numbers; for PackPush the packing
  std::string file;
  int line = 0;
};

// Splits a source into tokens. Handles // and /* */ comments, #define NAME tokens (object-like
// macros), #pragma pack(1|push,1|pop|), #pragma once, and #include "file" (searched next to the
// including file, then in includeDirs), so form sets can share structures and names; #include of
// <system> headers is ignored.
std::vector<Token> Tokenize(const std::string& file, const std::string& text,
                            const std::vector<std::string>& includeDirs = {});

class TokenStream {
 public:
  explicit TokenStream(std::vector<Token> tokens);
  const Token& Peek(size_t ahead = 0) const;
  Token Next();
  bool Is(const std::string& text, size_t ahead = 0) const;  // punctuation or identifier text
  bool Accept(const std::string& text);
  Token Expect(const std::string& text);
  Token ExpectIdentifier(const std::string& what);
  uint64_t ExpectNumber(const std::string& what);
  [[noreturn]] void Fail(const std::string& message) const;  // at the current token
  [[noreturn]] static void FailAt(const Token& at, const std::string& message);

 private:
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

}  // namespace velk::tools
