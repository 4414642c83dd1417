// Postfix expression streams for the tests, opcode by opcode.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "uefi/ifr.h"

namespace expr_test {

using Bytes = std::vector<UINT8>;

// An opcode with its header (length counted from the operands) and little-endian operands
// of the given widths.
inline Bytes Op(UINT8 code, std::initializer_list<std::pair<UINT64, int>> operands = {}, bool scope = false) {
  Bytes bytes = {code, 0};
  for (const auto& [value, width] : operands) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<UINT8>(value >> (8 * i)));
  }
  bytes[1] = static_cast<UINT8>(bytes.size() | (scope ? EFI_IFR_SCOPE_BIT : 0));
  return bytes;
}
inline Bytes U8(UINT64 v) { return Op(EFI_IFR_UINT8_OP, {{v, 1}}); }
inline Bytes U16(UINT64 v) { return Op(EFI_IFR_UINT16_OP, {{v, 2}}); }
inline Bytes U32(UINT64 v) { return Op(EFI_IFR_UINT32_OP, {{v, 4}}); }
inline Bytes U64(UINT64 v) { return Op(EFI_IFR_UINT64_OP, {{v, 8}}); }
inline Bytes True() { return Op(EFI_IFR_TRUE_OP); }
inline Bytes False() { return Op(EFI_IFR_FALSE_OP); }
inline Bytes EqIdVal(UINT16 question, UINT16 value, bool scope = false) {
  return Op(EFI_IFR_EQ_ID_VAL_OP, {{question, 2}, {value, 2}}, scope);
}
inline Bytes QuestionRef(UINT16 question) { return Op(EFI_IFR_QUESTION_REF1_OP, {{question, 2}}); }
inline Bytes StringRef(UINT16 id) { return Op(EFI_IFR_STRING_REF1_OP, {{id, 2}}); }

// The opcodes one after the other.
inline Bytes Seq(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace expr_test
