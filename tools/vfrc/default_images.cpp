#include "tools/vfrc/default_images.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "uefi/ifr.h"

namespace velk::tools {

namespace {

constexpr size_t kPackageHeaderSize = 4;
constexpr size_t kQuestionVarStoreId = 8;  // offsets inside a question opcode
constexpr size_t kQuestionVarOffset = 10;
constexpr size_t kQuestionOwnFlags = 13;

// Which default of a question wins: a DEFAULT opcode over an option's flag over the check
// box's flag; among equals, the first.
enum class Source { CheckBoxFlag = 1, OptionFlag = 2, DefaultOpcode = 3 };

struct Given {
  Source source;
  std::vector<uint8_t> value;
};

struct OpenQuestion {
  size_t depth = 0;  // scope depth inside the question's scope
  uint16_t varStoreId = 0;
  uint16_t offset = 0;
  std::map<uint16_t, Given> defaults;  // by default id
};

struct Store {
  std::string name;
  EFI_GUID guid{};
  uint16_t id = 0;
  uint16_t size = 0;
};

struct Placed {
  uint16_t varStoreId, offset, defaultId;
  std::vector<uint8_t> value;
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Value bytes of an option or DEFAULT whose value (of `type`) starts at `value` and runs to
// `end`; empty for values that are not bytes of the store (strings, expressions).
std::vector<uint8_t> ValueBytes(uint8_t type, const uint8_t* value, const uint8_t* end) {
  size_t size = 0;
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_8: case EFI_IFR_TYPE_BOOLEAN: size = 1; break;
    case EFI_IFR_TYPE_NUM_SIZE_16: size = 2; break;
    case EFI_IFR_TYPE_NUM_SIZE_32: size = 4; break;
    case EFI_IFR_TYPE_NUM_SIZE_64: size = 8; break;
    case EFI_IFR_TYPE_TIME: size = 3; break;
    case EFI_IFR_TYPE_DATE: size = 4; break;
    case EFI_IFR_TYPE_BUFFER: size = static_cast<size_t>(end - value); break;
    default: return {};
  }
  if (value + size > end) throw std::runtime_error("IFR value runs past its opcode");
  return std::vector<uint8_t>(value, value + size);
}

bool IsQuestion(uint8_t op) {
  switch (op) {
    case EFI_IFR_ONE_OF_OP: case EFI_IFR_CHECKBOX_OP: case EFI_IFR_NUMERIC_OP: case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP: case EFI_IFR_REF_OP: case EFI_IFR_DATE_OP: case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP: case EFI_IFR_ORDERED_LIST_OP:
      return true;
    default:
      return false;
  }
}

void Offer(OpenQuestion& q, uint16_t defaultId, Source source, std::vector<uint8_t> value) {
  if (value.empty()) return;
  auto it = q.defaults.find(defaultId);
  if (it == q.defaults.end() || it->second.source < source) q.defaults[defaultId] = Given{source, std::move(value)};
}

}  // namespace

std::vector<DefaultImage> DefaultImages(const std::vector<uint8_t>& package) {
  if (package.size() < kPackageHeaderSize) throw std::runtime_error("forms package too short");
  const uint32_t length = package[0] | package[1] << 8 | package[2] << 16;
  if (length != package.size() || package[3] != EFI_HII_PACKAGE_FORMS)
    throw std::runtime_error("not a forms package of the length its header gives");

  std::vector<Store> stores;
  std::set<uint16_t> defaultIds = {EFI_HII_DEFAULT_CLASS_STANDARD};
  std::vector<Placed> placed;
  std::optional<OpenQuestion> question;
  size_t depth = 0;
  auto close = [&] {
    for (auto& [id, given] : question->defaults) {
      defaultIds.insert(id);
      placed.push_back({question->varStoreId, question->offset, id, std::move(given.value)});
    }
    question.reset();
  };

  for (size_t at = kPackageHeaderSize; at < package.size();) {
    const uint8_t* op = package.data() + at;
    const size_t size = op[1] & EFI_IFR_LENGTH_MASK;
    if (size < 2 || at + size > package.size()) throw std::runtime_error("IFR opcode with a bad length");
    const uint8_t* end = op + size;
    const bool scope = op[1] & EFI_IFR_SCOPE_BIT;
    const uint8_t code = op[0];
    if (code == EFI_IFR_END_OP) {
      if (depth == 0) throw std::runtime_error("IFR END without an open scope");
      --depth;
      if (question && depth < question->depth) close();
    } else if (code == EFI_IFR_VARSTORE_OP && size > 22) {
      Store s;
      std::memcpy(&s.guid, op + 2, sizeof s.guid);
      s.id = U16(op + 18);
      s.size = U16(op + 20);
      for (const uint8_t* c = op + 22; c < end && *c != 0; ++c) s.name += static_cast<char>(*c);
      stores.push_back(s);
    } else if (code == EFI_IFR_VARSTORE_EFI_OP && size > 26) {  // a store that is a UEFI variable
      Store s;
      s.id = U16(op + 2);
      std::memcpy(&s.guid, op + 4, sizeof s.guid);
      s.size = U16(op + 24);
      for (const uint8_t* c = op + 26; c < end && *c != 0; ++c) s.name += static_cast<char>(*c);
      stores.push_back(s);
    } else if (code == EFI_IFR_DEFAULTSTORE_OP && size >= 6) {
      defaultIds.insert(U16(op + 4));
    } else if (IsQuestion(code) && size > kQuestionOwnFlags) {
      if (question) close();
      question = OpenQuestion{depth + (scope ? 1 : 0), U16(op + kQuestionVarStoreId), U16(op + kQuestionVarOffset), {}};
      if (code == EFI_IFR_CHECKBOX_OP) {
        const uint8_t flags = op[kQuestionOwnFlags];
        if (flags & EFI_IFR_CHECKBOX_DEFAULT) Offer(*question, EFI_HII_DEFAULT_CLASS_STANDARD, Source::CheckBoxFlag, {1});
        if (flags & EFI_IFR_CHECKBOX_DEFAULT_MFG)
          Offer(*question, EFI_HII_DEFAULT_CLASS_MANUFACTURING, Source::CheckBoxFlag, {1});
      }
      if (!scope) close();
    } else if (question && depth >= question->depth && code == EFI_IFR_ONE_OF_OPTION_OP && size >= 6) {
      const uint8_t flags = op[4];
      const std::vector<uint8_t> value = ValueBytes(op[5], op + 6, end);
      if (flags & EFI_IFR_OPTION_DEFAULT) Offer(*question, EFI_HII_DEFAULT_CLASS_STANDARD, Source::OptionFlag, value);
      if (flags & EFI_IFR_OPTION_DEFAULT_MFG)
        Offer(*question, EFI_HII_DEFAULT_CLASS_MANUFACTURING, Source::OptionFlag, value);
    } else if (question && depth >= question->depth && code == EFI_IFR_DEFAULT_OP && size >= 5 && !scope) {
      Offer(*question, U16(op + 2), Source::DefaultOpcode, ValueBytes(op[4], op + 5, end));
    }
    if (scope) ++depth;
    at += size;
  }
  if (question) close();
  if (depth != 0) throw std::runtime_error("IFR scope left open at the end of the package");

  std::vector<DefaultImage> images;
  for (const Store& s : stores) {
    for (uint16_t id : defaultIds) {
      DefaultImage image{s.name, s.guid, s.id, id, std::vector<uint8_t>(s.size, 0), std::vector<uint8_t>(s.size, 0)};
      for (const Placed& p : placed) {
        if (p.varStoreId != s.id || p.defaultId != id || p.offset + p.value.size() > s.size) continue;
        for (size_t i = 0; i < p.value.size(); ++i) {
          image.bytes[p.offset + i] = p.value[i];
          image.given[p.offset + i] = 1;
        }
      }
      images.push_back(std::move(image));
    }
  }
  return images;
}

namespace {

std::string ByteList(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) s += "\n    ";
    std::snprintf(buf, sizeof buf, "0x%02X,", bytes[i]);
    s += buf;
  }
  return s;
}

// The store's name as a UTF-16 literal's contents.
std::string NameLiteral(const std::string& name) {
  std::string s;
  char buf[8];
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      s += c;
    } else {
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned char>(c));
      s += buf;
    }
  }
  return s;
}

std::string GuidText(const EFI_GUID& g) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                g.Data4[6], g.Data4[7]);
  return buf;
}

}  // namespace

std::string DefaultImagesHeader(const std::vector<DefaultImage>& images, const std::string& prefix,
                                const std::string& origin) {
  std::string s = "// Generated from " + origin + "; do not edit.\n#pragma once\n#include \"velk/varstore_defaults.h\"\n\n";
  for (size_t i = 0; i < images.size(); ++i) {
    const std::string stem = prefix + "_DEFAULT_IMAGE_" + std::to_string(i);
    s += "inline constexpr UINT8 " + stem + "_BYTES[] = {" + ByteList(images[i].bytes) + "\n};\n";
    s += "inline constexpr UINT8 " + stem + "_GIVEN[] = {" + ByteList(images[i].given) + "\n};\n";
  }
  if (!images.empty()) {
    s += "inline constexpr VARSTORE_DEFAULT_IMAGE " + prefix + "_DEFAULT_IMAGE_RECORDS[] = {\n";
    for (size_t i = 0; i < images.size(); ++i) {
      const DefaultImage& image = images[i];
      const std::string stem = prefix + "_DEFAULT_IMAGE_" + std::to_string(i);
      s += "    {u\"" + NameLiteral(image.store) + "\", " + GuidText(image.guid) + ", " + std::to_string(image.defaultId) + ", " +
           std::to_string(image.bytes.size()) + ", " + stem + "_BYTES, " + stem + "_GIVEN},\n";
    }
    s += "};\n";
  }
  s += "inline constexpr VARSTORE_DEFAULT_IMAGES " + prefix + "_DEFAULT_IMAGES = {" + std::to_string(images.size()) +
       ", " + (images.empty() ? "nullptr" : prefix + "_DEFAULT_IMAGE_RECORDS") + "};\n";
  return s;
}

}  // namespace velk::tools
