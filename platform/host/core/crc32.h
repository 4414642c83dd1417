// The standard CRC-32 (reflected polynomial 0xEDB88320), as CalculateCrc32 and table
// headers use it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace host {

uint32_t Crc32(const void* data, size_t size);

}  // namespace host
