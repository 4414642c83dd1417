// EFI_REGULAR_EXPRESSION_PROTOCOL on the host, over the C++ library's regular expressions:
// the Perl syntax type (ECMAScript-style patterns with POSIX bracket classes) and POSIX
// extended. MatchString searches for the first match anywhere in the string, as the
// protocol describes; captures point into the caller's string.
#pragma once
#include "platform/host/platform.h"

namespace host {

struct RegexServiceOptions {
  bool install = true;  // false: the platform has no regular-expression service
};

void InstallRegexService(Platform& platform, const RegexServiceOptions& options = {});

}  // namespace host
