// Reading the setup forms' packages back into plain records: the form sets with their forms,
// questions, labels and variable stores, and the strings of every language.
#pragma once
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "uefi/base.h"

struct CatalogueQuestion {
  uint8_t opcode = 0;
  uint16_t id = 0;
  uint16_t prompt = 0;
  uint16_t varStoreId = 0;
  uint16_t varOffset = 0;
};

struct CatalogueForm {
  uint16_t id = 0;
  uint16_t title = 0;
  std::vector<CatalogueQuestion> questions;
  std::vector<uint16_t> labels;  // insertion labels, end labels (0xFFFF) left out
  int endLabels = 0;
  std::vector<uint16_t> texts;  // every string id a text, subtitle or option shows

  // Value questions (one-of, checkbox, numeric, string, date, time, ordered list, password) and
  // actions and references: every question opcode of the form, hidden or not.
  int ValueCount() const;
  int ActionCount() const;
};

struct CatalogueVarStore {
  uint16_t id = 0;
  EFI_GUID guid{};
  uint16_t size = 0;
  std::string name;
};

struct CatalogueFormSet {
  EFI_GUID guid{};
  uint16_t title = 0;
  EFI_GUID classGuid{};
  int classValue = -1, subclassValue = -1;
  std::vector<std::pair<uint16_t, uint16_t>> defaultStores;  // (default id, name string)
  std::vector<CatalogueVarStore> varStores;
  std::vector<CatalogueForm> forms;
  const CatalogueForm* Form(uint16_t id) const;
};

struct CataloguePackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a forms package (header included): every opcode's length, the scopes balanced and
// closed at the package's end, exactly one form set. Throws CataloguePackageError.
CatalogueFormSet ReadFormSet(const uint8_t* package, size_t size);

struct CatalogueLanguage {
  std::string code;
  std::map<uint16_t, std::u16string> strings;  // SKIPped ids are absent
};

// Splits the string packages (one after the other) into languages. Throws CataloguePackageError.
std::vector<CatalogueLanguage> ReadStringPackages(const uint8_t* packages, size_t size);
