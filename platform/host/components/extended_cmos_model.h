// The upper CMOS bank behind index port 0x72 and data port 0x73: 128 bytes of battery-backed
// RAM. The index register keeps 7 bits; reading the index port gives it back. The bank does
// not keep its own checksum: firmware that writes the covered bytes updates it.
#pragma once
#include <array>
#include <map>

#include "platform/host/platform.h"
#include "velk/extended_cmos.h"

namespace host {

class ExtendedCmos {
 public:
  UINT8 Byte(UINT8 index) const { return bytes_[index % EXTENDED_CMOS_SIZE]; }
  void SetByte(UINT8 index, UINT8 value) { bytes_[index % EXTENDED_CMOS_SIZE] = value; }
  // The whole bank, for a platform that keeps it across a reboot.
  const std::array<UINT8, EXTENDED_CMOS_SIZE>& Bytes() const { return bytes_; }

  UINT32 PortRead(UINT16 port) const;
  void PortWrite(UINT16 port, UINT32 value);

 private:
  std::array<UINT8, EXTENDED_CMOS_SIZE> bytes_{};
  UINT8 index_ = 0;
};

// Claims ports 0x72 and 0x73 on the current processor model (installing the CPU access
// protocol first when `platform` has none) with a new bank holding `initialBytes`.
ExtendedCmos& InstallExtendedCmos(Platform& platform, const std::map<UINT8, UINT8>& initialBytes);
// The bank installed last; aborts when none is.
ExtendedCmos& CurrentExtendedCmos();

}  // namespace host
