// The upper CMOS bank: 128 bytes reached by writing the index to one port and reading or
// writing the data port. Indexes 16 to 93 are covered by a 16-bit sum that writers keep at
// 94 (high byte) and 95 (low byte).
#pragma once
#include "uefi/base.h"

constexpr UINT16 EXTENDED_CMOS_INDEX_PORT = 0x72;
constexpr UINT16 EXTENDED_CMOS_DATA_PORT = 0x73;
constexpr UINT8 EXTENDED_CMOS_SIZE = 128;
constexpr UINT8 EXTENDED_CMOS_CHECKSUM_FIRST = 16;
constexpr UINT8 EXTENDED_CMOS_CHECKSUM_LAST = 93;
constexpr UINT8 EXTENDED_CMOS_CHECKSUM_HIGH = 94;
constexpr UINT8 EXTENDED_CMOS_CHECKSUM_LOW = 95;
