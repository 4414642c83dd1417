#include "catalogue_reader.h"

#include <cstring>

#include "uefi/hii_package.h"
#include "uefi/ifr.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
EFI_GUID Guid(const uint8_t* p) {
  EFI_GUID g;
  std::memcpy(&g, p, sizeof g);
  return g;
}

bool IsValueQuestion(uint8_t op) {
  switch (op) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_ORDERED_LIST_OP:
    case EFI_IFR_PASSWORD_OP:
      return true;
    default:
      return false;
  }
}
bool IsActionOrReference(uint8_t op) { return op == EFI_IFR_ACTION_OP || op == EFI_IFR_REF_OP; }

}  // namespace

int CatalogueForm::ValueCount() const {
  int n = 0;
  for (const CatalogueQuestion& q : questions) n += IsValueQuestion(q.opcode);
  return n;
}
int CatalogueForm::ActionCount() const {
  int n = 0;
  for (const CatalogueQuestion& q : questions) n += IsActionOrReference(q.opcode);
  return n;
}

const CatalogueForm* CatalogueFormSet::Form(uint16_t id) const {
  for (const CatalogueForm& f : forms)
    if (f.id == id) return &f;
  return nullptr;
}

CatalogueFormSet ReadFormSet(const uint8_t* package, size_t size) {
  if (size < 4) throw CataloguePackageError("package shorter than its header");
  const uint32_t header = U32(package);
  if ((header >> 24) != EFI_HII_PACKAGE_FORMS) throw CataloguePackageError("not a forms package");
  if ((header & 0xFFFFFF) != size) throw CataloguePackageError("package length does not match its array");

  CatalogueFormSet set;
  int formSets = 0;
  CatalogueForm* form = nullptr;
  int openScopes = 0;
  for (size_t at = 4; at < size;) {
    if (at + 2 > size) throw CataloguePackageError("opcode header past the package end");
    const uint8_t* op = package + at;
    const uint8_t length = op[1] & EFI_IFR_LENGTH_MASK;
    if (length < 2 || at + length > size) throw CataloguePackageError("opcode length out of range");

    switch (op[0]) {
      case EFI_IFR_FORM_SET_OP:
        ++formSets;
        set.guid = Guid(op + 2);
        set.title = U16(op + 18);
        if (length >= 2 + 16 + 4 + 1 + 16) set.classGuid = Guid(op + 23);
        break;
      case EFI_IFR_DEFAULTSTORE_OP:
        set.defaultStores.push_back({U16(op + 4), U16(op + 2)});
        break;
      case EFI_IFR_VARSTORE_OP: {
        CatalogueVarStore v;
        v.guid = Guid(op + 2);
        v.id = U16(op + 18);
        v.size = U16(op + 20);
        for (size_t i = 22; i < length && op[i]; ++i) v.name += static_cast<char>(op[i]);
        set.varStores.push_back(v);
        break;
      }
      case EFI_IFR_FORM_OP:
        set.forms.push_back({});
        form = &set.forms.back();
        form->id = U16(op + 2);
        form->title = U16(op + 4);
        break;
      case EFI_IFR_GUID_OP:
        if (length >= 21 && Guid(op + 2) == EFI_IFR_TIANO_GUID) {
          const uint8_t extended = op[18];
          const uint16_t value = U16(op + 19);
          if (extended == EFI_IFR_EXTEND_OP_CLASS) set.classValue = value;
          if (extended == EFI_IFR_EXTEND_OP_SUBCLASS) set.subclassValue = value;
          if (extended == EFI_IFR_EXTEND_OP_LABEL && form) {
            if (value == 0xFFFF) ++form->endLabels;
            else form->labels.push_back(value);
          }
        }
        break;
      case EFI_IFR_TEXT_OP:
        if (form) {
          form->texts.push_back(U16(op + 2));
          if (length >= 8) form->texts.push_back(U16(op + 6));
        }
        break;
      case EFI_IFR_SUBTITLE_OP:
      case EFI_IFR_ONE_OF_OPTION_OP:
        if (form) form->texts.push_back(U16(op + 2));
        break;
      default:
        if ((IsValueQuestion(op[0]) || IsActionOrReference(op[0])) && form) {
          CatalogueQuestion q;
          q.opcode = op[0];
          q.prompt = U16(op + 2);
          q.id = U16(op + 6);
          q.varStoreId = U16(op + 8);
          q.varOffset = U16(op + 10);
          form->questions.push_back(q);
        }
        break;
    }
    if (op[0] == EFI_IFR_END_OP) {
      if (openScopes == 0) throw CataloguePackageError("END without an open scope");
      --openScopes;
    } else if (op[1] & EFI_IFR_SCOPE_BIT) {
      ++openScopes;
    }
    at += length;
  }
  if (openScopes != 0) throw CataloguePackageError("scopes left open at the package end");
  if (formSets != 1) throw CataloguePackageError("expected exactly one form set");
  return set;
}

std::vector<CatalogueLanguage> ReadStringPackages(const uint8_t* packages, size_t size) {
  std::vector<CatalogueLanguage> languages;
  for (size_t at = 0; at < size;) {
    if (at + 4 > size) throw CataloguePackageError("string package header past the end");
    const uint8_t* pkg = packages + at;
    const uint32_t length = U32(pkg) & 0xFFFFFF;
    if ((U32(pkg) >> 24) != EFI_HII_PACKAGE_STRINGS || length < 50 || at + length > size)
      throw CataloguePackageError("bad string package header");
    CatalogueLanguage language;
    const uint32_t blocks = U32(pkg + 8);
    for (size_t i = 46; i < blocks && pkg[i]; ++i) language.code += static_cast<char>(pkg[i]);
    uint16_t id = 1;
    for (size_t b = blocks; b < length;) {
      const uint8_t type = pkg[b];
      if (type == EFI_HII_SIBT_END) break;
      if (type == EFI_HII_SIBT_SKIP1) {
        id = static_cast<uint16_t>(id + pkg[b + 1]);
        b += 2;
      } else if (type == EFI_HII_SIBT_SKIP2) {
        id = static_cast<uint16_t>(id + U16(pkg + b + 1));
        b += 3;
      } else if (type == EFI_HII_SIBT_STRING_UCS2) {
        std::u16string text;
        for (b += 1; b + 1 < length && U16(pkg + b); b += 2) text += static_cast<char16_t>(U16(pkg + b));
        b += 2;
        language.strings[id++] = text;
      } else {
        throw CataloguePackageError("unexpected string block type " + std::to_string(type));
      }
    }
    languages.push_back(std::move(language));
    at += length;
  }
  return languages;
}
