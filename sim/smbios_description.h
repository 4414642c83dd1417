// The "smbios" and "platformInfo" members of the platform description: the machine's
// SMBIOS table and the platform information record. Without them the built-in machine
// (host::DefaultSmbiosRecords, an all-zero record) serves.
//   "smbios": [{"type": 4, "handle": "0x0020", "length": 48,   record type (0-255 but 127),
//               "bytes":   {"0x05": 3},                        unique handle (to 0xFEFF), length
//               "words":   {"0x14": 4700},                     of the formatted area with its
//               "dwords":  {"0x08": 1649},                     4-byte header (4-255); fields by
//               "qwords":  {},                                 offset from the record's start
//               "strings": {"0x04": "CPU 1", "0x10": "..."}}]  (string numbers follow the offsets)
//   "platformInfo": {"record": "0102...", "fails": false}      up to 32 bytes as hex (the rest is
//                                                              zero); fails: GetRecord answers
//                                                              EFI_DEVICE_ERROR
#pragma once
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host/platform_services/platform_services.h"

namespace sim {

std::vector<host::SmbiosRecord> ParseSmbiosDescription(const nlohmann::json& records);
host::PlatformInfoOptions ParsePlatformInfoDescription(const nlohmann::json& info);

}  // namespace sim
