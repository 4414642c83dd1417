// Assembly of one IFR opcode: the two-byte header (opcode, length with scope bit) and its
// operands, with a marker for a question id that is only known after the whole source is read.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/common/byte_buffer.h"
#include "tools/vfrc/vfr_lexer.h"
#include "uefi/ifr.h"

namespace velk::tools {

// A question id still to be filled in: by the question's name, or by its storage.
struct QuestionFixup {
  size_t offset = 0;  // of the UINT16 inside the opcode (later: inside the package)
  std::string key;
  Token at;
};

struct IfrOpcode {
  explicit IfrOpcode(uint8_t opcode) {
    bytes.u8(opcode);
    bytes.u8(0);
  }
  // Finishes the header; throws when the operands do not fit the 7-bit length.
  IfrOpcode& Scoped(bool scope = true) {
    this->scope = scope;
    return *this;
  }
  std::vector<uint8_t> Finish() const {
    if (bytes.size() > EFI_IFR_LENGTH_MASK) throw std::length_error("IFR opcode longer than 127 bytes");
    std::vector<uint8_t> out = bytes.bytes();
    out[1] = static_cast<uint8_t>(out.size() | (scope ? EFI_IFR_SCOPE_BIT : 0));
    return out;
  }
  // Writes a question id now or leaves a fixup for it.
  void QuestionId(uint16_t id, const std::string& key, const Token& at) {
    if (!key.empty()) fixups.push_back(QuestionFixup{bytes.size(), key, at});
    bytes.u16(id);
  }

  ByteBuffer bytes;
  bool scope = false;
  std::vector<QuestionFixup> fixups;
};

inline IfrOpcode EndOpcode() { return IfrOpcode(EFI_IFR_END_OP); }

}  // namespace velk::tools
