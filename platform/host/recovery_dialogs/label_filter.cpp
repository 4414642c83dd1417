#include <algorithm>

#include "platform/host/recovery_dialogs/recovery_dialogs.h"

namespace host {

// Labels compare without regard to ASCII case, as FAT volume labels do.
std::u16string LabelFilter::Fold(std::u16string label) {
  std::transform(label.begin(), label.end(), label.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; });
  return label;
}

}  // namespace host
