#include "tools/ifrdump/ifr_text.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "uefi/hii_package.h"
#include "uefi/ifr.h"

namespace velk::tools {

namespace {

// Built on the first call and shared afterwards. Opcodes not listed here are shown in hex by the
// caller.
const std::map<uint8_t, const char*>& OpcodeNames() {
  static const std::map<uint8_t, const char*> names = {
      {0x01, "FORM"}, {0x02, "SUBTITLE"}, {0x03, "TEXT"}, {0x04, "IMAGE"}, {0x05, "ONE_OF"}, {0x06, "CHECKBOX"},
      {0x07, "NUMERIC"}, {0x08, "PASSWORD"}, {0x09, "ONE_OF_OPTION"}, {0x0A, "SUPPRESS_IF"}, {0x0B, "LOCKED"},
      {0x0C, "ACTION"}, {0x0D, "RESET_BUTTON"}, {0x0E, "FORM_SET"}, {0x0F, "REF"}, {0x10, "NO_SUBMIT_IF"},
      {0x11, "INCONSISTENT_IF"}, {0x12, "EQ_ID_VAL"}, {0x13, "EQ_ID_ID"}, {0x14, "EQ_ID_VAL_LIST"}, {0x15, "AND"},
      {0x16, "OR"}, {0x17, "NOT"}, {0x18, "RULE"}, {0x19, "GRAY_OUT_IF"}, {0x1A, "DATE"}, {0x1B, "TIME"},
      {0x1C, "STRING"}, {0x1D, "REFRESH"}, {0x1E, "DISABLE_IF"}, {0x1F, "ANIMATION"}, {0x20, "TO_LOWER"},
      {0x21, "TO_UPPER"}, {0x22, "MAP"}, {0x23, "ORDERED_LIST"}, {0x24, "VARSTORE"}, {0x25, "VARSTORE_NAME_VALUE"},
      {0x26, "VARSTORE_EFI"}, {0x27, "VARSTORE_DEVICE"}, {0x28, "VERSION"}, {0x29, "END"}, {0x2A, "MATCH"},
      {0x2B, "GET"}, {0x2C, "SET"}, {0x2D, "READ"}, {0x2E, "WRITE"}, {0x2F, "EQUAL"}, {0x30, "NOT_EQUAL"},
      {0x31, "GREATER_THAN"}, {0x32, "GREATER_EQUAL"}, {0x33, "LESS_THAN"}, {0x34, "LESS_EQUAL"},
      {0x35, "BITWISE_AND"}, {0x36, "BITWISE_OR"}, {0x37, "BITWISE_NOT"}, {0x38, "SHIFT_LEFT"},
      {0x39, "SHIFT_RIGHT"}, {0x3A, "ADD"}, {0x3B, "SUBTRACT"}, {0x3C, "MULTIPLY"}, {0x3D, "DIVIDE"},
      {0x3E, "MODULO"}, {0x3F, "RULE_REF"}, {0x40, "QUESTION_REF1"}, {0x41, "QUESTION_REF2"}, {0x42, "UINT8"},
      {0x43, "UINT16"}, {0x44, "UINT32"}, {0x45, "UINT64"}, {0x46, "TRUE"}, {0x47, "FALSE"}, {0x48, "TO_UINT"},
      {0x49, "TO_STRING"}, {0x4A, "TO_BOOLEAN"}, {0x4B, "MID"}, {0x4C, "FIND"}, {0x4D, "TOKEN"},
      {0x4E, "STRING_REF1"}, {0x4F, "STRING_REF2"}, {0x50, "CONDITIONAL"}, {0x51, "QUESTION_REF3"}, {0x52, "ZERO"},
      {0x53, "ONE"}, {0x54, "ONES"}, {0x55, "UNDEFINED"}, {0x56, "LENGTH"}, {0x57, "DUP"}, {0x58, "THIS"},
      {0x59, "SPAN"}, {0x5A, "VALUE"}, {0x5B, "DEFAULT"}, {0x5C, "DEFAULTSTORE"}, {0x5D, "FORM_MAP"},
      {0x5E, "CATENATE"}, {0x5F, "GUID"}, {0x60, "SECURITY"}, {0x61, "MODAL_TAG"}, {0x62, "REFRESH_ID"},
      {0x63, "WARNING_IF"}, {0x64, "MATCH2"}};
  return names;
}

// A view of one opcode's bytes, which must outlive it. Reads beyond the end yield zero bytes, so a
// short opcode shows zeros instead of data from its neighbour.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  // Runs from the highest byte down to assemble a little-endian number: 34 12 reads as 0x1234. The
  // result holds at most 8 bytes.
  uint64_t At(size_t offset, int width) const {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | (offset + i < n_ ? p_[offset + i] : 0);
    return v;
  }
  // The first three groups are little-endian integers, the other eight bytes are in stored order.
  // The uppercase form matters to the comparison in Fields.
  std::string Guid(size_t offset) const {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%08llX-%04llX-%04llX-%02llX%02llX-%02llX%02llX%02llX%02llX%02llX%02llX",
                  (unsigned long long)At(offset, 4), (unsigned long long)At(offset + 4, 2),
                  (unsigned long long)At(offset + 6, 2), (unsigned long long)At(offset + 8, 1),
                  (unsigned long long)At(offset + 9, 1), (unsigned long long)At(offset + 10, 1),
                  (unsigned long long)At(offset + 11, 1), (unsigned long long)At(offset + 12, 1),
                  (unsigned long long)At(offset + 13, 1), (unsigned long long)At(offset + 14, 1),
                  (unsigned long long)At(offset + 15, 1));
    return buf;
  }
  size_t size() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llX", (unsigned long long)v);
  return buf;
}

// Fields shared by the question opcodes. They fill offsets 2 to 12, so what is specific to an
// opcode starts at 13.
std::string QuestionFields(const Reader& r) {
  return " prompt=" + std::to_string(r.At(2, 2)) + " help=" + std::to_string(r.At(4, 2)) +
         " qid=" + std::to_string(r.At(6, 2)) + " varstore=" + std::to_string(r.At(8, 2)) +
         " offset=" + Hex(r.At(10, 2)) + " qflags=" + Hex(r.At(12, 1));
}

// Formats a value by its type code. A date is a 16-bit year, then month and day: E8 07 02 1D
// prints as 2024/2/29.
std::string ValueOfType(const Reader& r, size_t offset, uint8_t type) {
  switch (type) {
    case EFI_IFR_TYPE_DATE:
      return std::to_string(r.At(offset, 2)) + "/" + std::to_string(r.At(offset + 2, 1)) + "/" +
             std::to_string(r.At(offset + 3, 1));
    case EFI_IFR_TYPE_TIME:
      return std::to_string(r.At(offset, 1)) + ":" + std::to_string(r.At(offset + 1, 1)) + ":" +
             std::to_string(r.At(offset + 2, 1));
    case EFI_IFR_TYPE_BOOLEAN: return r.At(offset, 1) ? "TRUE" : "FALSE";
    default: {
      // A size of 0 means the type has no plain number to print. Wider values are cut to the 8
      // bytes that At can return.
      int width = IfrValueSize(type);
      return width ? std::to_string(r.At(offset, width > 8 ? 8 : width)) : "?";
    }
  }
}

std::string Fields(uint8_t opcode, const Reader& r) {
  const size_t len = r.size();
  switch (opcode) {
    case EFI_IFR_FORM_SET_OP: {
      std::string s = " guid=" + r.Guid(2) + " title=" + std::to_string(r.At(18, 2)) + " help=" +
                      std::to_string(r.At(20, 2));
      for (uint64_t i = 0; i < (r.At(22, 1) & 3); ++i) s += " class-guid=" + r.Guid(23 + 16 * i);
      return s;
    }
    case EFI_IFR_FORM_OP: return " id=" + std::to_string(r.At(2, 2)) + " title=" + std::to_string(r.At(4, 2));
    case EFI_IFR_SUBTITLE_OP:
      return " prompt=" + std::to_string(r.At(2, 2)) + " help=" + std::to_string(r.At(4, 2)) + " flags=" + Hex(r.At(6, 1));
    case EFI_IFR_TEXT_OP:
      return " prompt=" + std::to_string(r.At(2, 2)) + " help=" + std::to_string(r.At(4, 2)) + " text-two=" +
             std::to_string(r.At(6, 2));
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP: {
      uint8_t flags = static_cast<uint8_t>(r.At(13, 1));
      int w = 1 << (flags & EFI_IFR_NUMERIC_SIZE);
      return QuestionFields(r) + " flags=" + Hex(flags) + " min=" + std::to_string(r.At(14, w)) + " max=" +
             std::to_string(r.At(14 + w, w)) + " step=" + std::to_string(r.At(14 + 2 * w, w));
    }
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP: return QuestionFields(r) + " flags=" + Hex(r.At(13, 1));
    case EFI_IFR_STRING_OP:
      return QuestionFields(r) + " min=" + std::to_string(r.At(13, 1)) + " max=" + std::to_string(r.At(14, 1)) +
             " flags=" + Hex(r.At(15, 1));
    case EFI_IFR_ORDERED_LIST_OP:
      return QuestionFields(r) + " max-containers=" + std::to_string(r.At(13, 1)) + " flags=" + Hex(r.At(14, 1));
    case EFI_IFR_ACTION_OP:
      return QuestionFields(r) + (len >= 15 ? " config=" + std::to_string(r.At(13, 2)) : "");
    case EFI_IFR_REF_OP: {
      std::string s = QuestionFields(r) + " form=" + std::to_string(r.At(13, 2));
      if (len >= 17) s += " question=" + std::to_string(r.At(15, 2));
      if (len >= 33) s += " formset=" + r.Guid(17);
      return s;
    }
    case EFI_IFR_RESET_BUTTON_OP:
      return " prompt=" + std::to_string(r.At(2, 2)) + " help=" + std::to_string(r.At(4, 2)) + " defaultstore=" +
             std::to_string(r.At(6, 2));
    case EFI_IFR_ONE_OF_OPTION_OP:
      return " text=" + std::to_string(r.At(2, 2)) + " flags=" + Hex(r.At(4, 1)) + " type=" +
             std::to_string(r.At(5, 1)) + " value=" + ValueOfType(r, 6, static_cast<uint8_t>(r.At(5, 1)));
    case EFI_IFR_DEFAULT_OP:
      return " store=" + std::to_string(r.At(2, 2)) + " type=" + std::to_string(r.At(4, 1)) + " value=" +
             ValueOfType(r, 5, static_cast<uint8_t>(r.At(4, 1)));
    case EFI_IFR_DEFAULTSTORE_OP:
      return " name=" + std::to_string(r.At(2, 2)) + " id=" + std::to_string(r.At(4, 2));
    case EFI_IFR_VARSTORE_OP: {
      std::string name;
      for (size_t i = 22; i < len && r.At(i, 1); ++i) name += static_cast<char>(r.At(i, 1));
      return " guid=" + r.Guid(2) + " id=" + std::to_string(r.At(18, 2)) + " size=" + std::to_string(r.At(20, 2)) +
             " name=" + name;
    }
    case EFI_IFR_REFRESH_OP: return " interval=" + std::to_string(r.At(2, 1));
    case EFI_IFR_VARSTORE_EFI_OP: {
      std::string name;
      for (size_t i = 26; i < len && r.At(i, 1); ++i) name += static_cast<char>(r.At(i, 1));
      return " id=" + std::to_string(r.At(2, 2)) + " guid=" + r.Guid(4) + " attributes=" + Hex(r.At(20, 4)) +
             " size=" + std::to_string(r.At(24, 2)) + " name=" + name;
    }
    case EFI_IFR_VARSTORE_NAME_VALUE_OP: return " id=" + std::to_string(r.At(2, 2)) + " guid=" + r.Guid(4);
    case EFI_IFR_VARSTORE_DEVICE_OP: return " device-path=" + std::to_string(r.At(2, 2));
    case EFI_IFR_PASSWORD_OP:
      return QuestionFields(r) + " min=" + std::to_string(r.At(13, 2)) + " max=" + std::to_string(r.At(15, 2));
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP: return " error=" + std::to_string(r.At(2, 2));
    case EFI_IFR_WARNING_IF_OP:
      return " warning=" + std::to_string(r.At(2, 2)) + " timeout=" + std::to_string(r.At(4, 1));
    case EFI_IFR_REFRESH_ID_OP: return " group=" + r.Guid(2);
    case EFI_IFR_EQ_ID_VAL_OP: return " qid=" + std::to_string(r.At(2, 2)) + " value=" + std::to_string(r.At(4, 2));
    case EFI_IFR_EQ_ID_ID_OP: return " qid=" + std::to_string(r.At(2, 2)) + " qid2=" + std::to_string(r.At(4, 2));
    case EFI_IFR_EQ_ID_VAL_LIST_OP: {
      std::string s = " qid=" + std::to_string(r.At(2, 2)) + " values=";
      for (uint64_t i = 0; i < r.At(4, 2); ++i) s += (i ? "," : "") + std::to_string(r.At(6 + 2 * i, 2));
      return s;
    }
    case EFI_IFR_QUESTION_REF1_OP: return " qid=" + std::to_string(r.At(2, 2));
    case EFI_IFR_GET_OP:
      return " varstore=" + std::to_string(r.At(2, 2)) + " offset=" + std::to_string(r.At(4, 2)) +
             " type=" + std::to_string(r.At(6, 1));
    case EFI_IFR_STRING_REF1_OP: return " string=" + std::to_string(r.At(2, 2));
    case EFI_IFR_UINT8_OP: return " " + std::to_string(r.At(2, 1));
    case EFI_IFR_UINT16_OP: return " " + std::to_string(r.At(2, 2));
    case EFI_IFR_UINT32_OP: return " " + std::to_string(r.At(2, 4));
    case EFI_IFR_UINT64_OP: return " " + std::to_string(r.At(2, 8));
    case EFI_IFR_GUID_OP: {
      std::string s = " guid=" + r.Guid(2);
      if (r.Guid(2) == "0F0B1735-87A0-4193-B266-538C38AF48CE" && len >= 21) {
        static const char* const kinds[] = {"label", "banner", "timeout", "class", "subclass"};
        uint64_t kind = r.At(18, 1);
        s += std::string(" ") + (kind < 5 ? kinds[kind] : "extension") + "=" + std::to_string(r.At(19, 2));
      }
      return s;
    }
    default: return "";
  }
}

}  // namespace

std::string DumpFormsPackage(const std::vector<uint8_t>& package) {
  if (package.size() < 4) throw std::runtime_error("too short for a package header");
  // The length is in the low 24 bits and the type in the top 8: 20 01 00 02 is a forms package of
  // 0x120 bytes. The cast keeps the top byte from being shifted into the sign bit of an int.
  uint32_t header = package[0] | package[1] << 8 | package[2] << 16 | uint32_t(package[3]) << 24;
  size_t length = EFI_HII_PACKAGE_LENGTH(header);
  if (EFI_HII_PACKAGE_TYPE(header) != EFI_HII_PACKAGE_FORMS)
    throw std::runtime_error("package type " + Hex(EFI_HII_PACKAGE_TYPE(header)) + " is not a forms package");
  // Data beyond the stated length is accepted and ignored.
  if (length > package.size()) throw std::runtime_error("package length exceeds the data");
  std::string out = "FORMS package, " + std::to_string(length) + " bytes\n";
  int depth = 0;
  char prefix[32];
  for (size_t at = 4; at < length;) {
    uint8_t opcode = package[at];
    // The length byte has to lie inside the package before it is read below.
    if (at + 1 >= length) throw std::runtime_error("truncated opcode at offset " + std::to_string(at));
    // One byte carries both values: 0x8E means length 14 with a scope opened.
    uint8_t len = package[at + 1] & EFI_IFR_LENGTH_MASK;
    bool scope = package[at + 1] & EFI_IFR_SCOPE_BIT;
    // The length includes the two header bytes. A zero would keep the loop at the same offset
    // forever.
    if (len < 2 || at + len > length) throw std::runtime_error("bad opcode length at offset " + std::to_string(at));
    // Done before printing, so END lines up with the opcode that opened the scope. A stray END
    // stays at depth 0.
    if (opcode == EFI_IFR_END_OP && depth > 0) --depth;
    auto name = OpcodeNames().find(opcode);
    std::snprintf(prefix, sizeof prefix, "%06zX ", at);
    // The temporary from Hex lives until the whole expression is done, so its c_str() is still
    // valid when appended.
    out += prefix + std::string(2 * depth, ' ') + (name != OpcodeNames().end() ? name->second : Hex(opcode).c_str());
    out += Fields(opcode, Reader(&package[at], len));
    out += scope ? " {\n" : "\n";
    // Raised after the line is printed, so that only the opcodes inside the scope are indented.
    if (scope) ++depth;
    at += len;
  }
  // Open scopes are noted in the text instead of thrown, which keeps the dump available.
  if (depth != 0) out += "(" + std::to_string(depth) + " scope(s) left open)\n";
  return out;
}

}  // namespace velk::tools
