/*
 * Logs Begin and End marks in order and keeps their running difference.
 */
#include "platform/host/recovery_dialogs/recovery_dialogs.h"

namespace host {

void DialogBracket::Record(bool begin, const EFI_GUID* owner) {
  marks_.push_back({begin, owner != nullptr ? *owner : EFI_GUID{}});
  depth_ += begin ? 1 : -1;
}

}  // namespace host
