// Building small FORMS packages opcode by opcode.
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>

#include "uefi/hii_package.h"
#include "uefi/ifr.h"

class IfrPackage {
 public:
  IfrPackage() : bytes_(4, 0) {}
  // An opcode of the given bytes after its two-byte header; Scope sets the scope bit.
  IfrPackage& Op(UINT8 opcode, std::initializer_list<UINT8> body = {}, bool scope = false) {
    bytes_.push_back(opcode);
    bytes_.push_back(static_cast<UINT8>((body.size() + 2) | (scope ? EFI_IFR_SCOPE_BIT : 0)));
    bytes_.insert(bytes_.end(), body);
    return *this;
  }
  IfrPackage& End() { return Op(EFI_IFR_END_OP); }
  IfrPackage& Raw(std::initializer_list<UINT8> raw) {
    bytes_.insert(bytes_.end(), raw);
    return *this;
  }
  IfrPackage& FormSet(const EFI_GUID& guid) {
    std::vector<UINT8> body(21, 0);
    std::memcpy(body.data(), &guid, sizeof(guid));
    body[16] = 1;  // title id
    return OpBytes(EFI_IFR_FORM_SET_OP, body, true);
  }
  // The finished package with its header.
  std::vector<UINT8> Bytes() const {
    std::vector<UINT8> bytes = bytes_;
    const UINT32 header = static_cast<UINT32>(bytes.size()) | (UINT32{EFI_HII_PACKAGE_FORMS} << 24);
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
  }

 private:
  IfrPackage& OpBytes(UINT8 opcode, const std::vector<UINT8>& body, bool scope) {
    bytes_.push_back(opcode);
    bytes_.push_back(static_cast<UINT8>((body.size() + 2) | (scope ? EFI_IFR_SCOPE_BIT : 0)));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }
  std::vector<UINT8> bytes_;
};
