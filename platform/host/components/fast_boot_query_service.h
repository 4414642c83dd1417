// FAST_BOOT_QUERY_PROTOCOL on the host: answers the boot-path question (5) with 1 when the
// platform description puts the fast-boot path in force, 0 otherwise. Other questions are
// EFI_UNSUPPORTED and leave the argument alone.
#pragma once
#include "platform/host/platform.h"

namespace host {

class FastBootQuery {
 public:
  explicit FastBootQuery(bool fastBootPath) : fastBootPath_(fastBootPath) {}
  EFI_STATUS Answer(UINT32* inOut) const;
  void SetFastBootPath(bool inForce) { fastBootPath_ = inForce; }

 private:
  bool fastBootPath_;
};

// Installs the protocol on a handle of its own; replaces the model of an earlier platform.
FastBootQuery& InstallFastBootQuery(Platform& platform, bool fastBootPath);
// The model installed last; aborts when none is.
FastBootQuery& CurrentFastBootQuery();

}  // namespace host
