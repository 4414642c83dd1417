// Writes binary data as a C++ source that freestanding driver code can link: a byte array and
// a header declaring it with its size, using only the uefi/ base types.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velk::tools {

// Source text defining `const UINT8 symbol[]` with the bytes.
std::string ByteArraySource(const std::string& symbol, const std::vector<uint8_t>& bytes, const std::string& origin);
// Header text declaring the array and `constexpr UINT32 symbolSize`.
std::string ByteArrayHeader(const std::string& symbol, size_t size, const std::string& origin);
// True for a C identifier.
bool IsIdentifier(const std::string& name);

}  // namespace velk::tools
