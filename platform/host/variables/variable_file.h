// The state file of non-volatile variables: a header, one record per variable and a CRC-32
// over everything before it, so a torn or damaged file is detected instead of half-read.
#pragma once
#include <filesystem>
#include <vector>

#include "platform/host/variables/variable_store.h"

namespace host {

// Reads the records of `file`; an absent file holds none. Throws std::runtime_error naming
// the file and the damage when it cannot be read.
std::vector<VariableRecord> ReadVariableFile(const std::filesystem::path& file);

// Writes `records` to a temporary file beside `file`, flushes it and renames it over `file`,
// so a crash leaves either the old or the new contents. Returns false on any failure.
bool WriteVariableFile(const std::filesystem::path& file, const std::vector<const VariableRecord*>& records);

}  // namespace host
