/*
 * Gives a status in words for messages, or as sixteen hex digits when EfiStatusName has no name.
 */
#include "sim/status_text.h"

#include <cstdio>

#include "lib/status_text.h"

namespace sim {

std::string StatusName(EFI_STATUS status) {
  if (const CHAR8* name = EfiStatusName(status)) return name;
  char text[32];
  std::snprintf(text, sizeof(text), "status 0x%016llX", static_cast<unsigned long long>(status));
  return text;
}

}  // namespace sim
