// Text decoding shared by the source compilers: UTF-8 (or UTF-16LE with a byte-order mark)
// source files to code points, and code points to UCS-2.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace velk::tools {

// Decodes a whole source file to UTF-32; throws std::runtime_error on malformed UTF-8.
std::u32string DecodeSourceText(std::string_view bytes);

// UTF-8 encoding of one code point (for messages and headers).
std::string EncodeUtf8(char32_t c);
std::string EncodeUtf8(std::u32string_view s);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace velk::tools
