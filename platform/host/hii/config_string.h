// Configuration strings: <ConfigHdr> (GUID=..&NAME=..&PATH=..) and the block elements
// OFFSET=..&WIDTH=..&VALUE=.., turned into buffers and back.
//
// Progress is reported as an index into the string: the '&' that starts the first
// name/value pair that failed, or 0 when the failure is in the first pair, or the end
// of what was consumed on success.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/hii/package_list.h"

namespace host::hii {

struct ConfigHeader {
  EFI_GUID guid;
  std::u16string name;
  Bytes path;
  size_t length;  // characters of the header in the string it was read from
};

struct ConfigStatus {
  EFI_STATUS status;
  size_t progress;
};

ConfigStatus ParseConfigHeader(std::u16string_view text, ConfigHeader& header);
std::u16string FormatConfigHeader(const EFI_GUID& guid, std::u16string_view name, std::span<const UINT8> path);
// The same GUID, name and path, whatever the case of the hex digits.
bool SameTarget(const ConfigHeader& a, const ConfigHeader& b);

// The <ConfigRequest>s (or <ConfigResp>s) of a multi-string: each starts with "GUID=";
// the '&' between them belongs to neither.
struct ConfigPart {
  size_t start;
  size_t length;
};
std::vector<ConfigPart> SplitMultiConfig(std::u16string_view text);

struct BlockToConfigResult {
  ConfigStatus status;
  std::u16string config;  // on success: the header, then OFFSET/WIDTH/VALUE of each block
};
// EFI_INVALID_PARAMETER for bad syntax; EFI_DEVICE_ERROR for a block beyond `block`.
BlockToConfigResult BlockToConfig(std::u16string_view request, std::span<const UINT8> block);

struct ConfigToBlockResult {
  ConfigStatus status;
  UINTN blockSize;  // success: largest index written; EFI_BUFFER_TOO_SMALL: the size needed
  bool sizeKnown;   // false when the response held no block at all
};
// Writes every block that fits in `block` (the rest only counts towards the size needed).
// Stops at the end or at a following "&GUID=".
ConfigToBlockResult ConfigToBlock(std::u16string_view response, std::span<UINT8> block);

}  // namespace host::hii
