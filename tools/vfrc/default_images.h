// Default images of a form set's buffer variable stores, one per store and default store,
// read back from the compiled forms package: the values the questions give each default store
// (DEFAULT opcodes, then one-of options flagged DEFAULT / MANUFACTURING, then the check-box
// default flags), zero in every byte no question gives a default.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace velk::tools {

struct DefaultImage {
  std::string store;  // the VARSTORE's name
  EFI_GUID guid{};
  uint16_t varStoreId = 0;
  uint16_t defaultId = 0;  // 0 standard, 1 manufacturing, ...
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> given;  // per byte: 1 when a question gives it a default, else 0
};

// Every VARSTORE of the package, for every default store the form set declares (the standard
// one always), in declaration order: store by store, default ids ascending. Throws
// std::runtime_error on a malformed package.
std::vector<DefaultImage> DefaultImages(const std::vector<uint8_t>& formsPackage);

// Header text (firmware rules: only uefi/ and velk/ types) defining
// PREFIX_DEFAULT_IMAGES[] (VARSTORE_DEFAULT_IMAGE records) and PREFIX_DEFAULT_IMAGE_COUNT.
std::string DefaultImagesHeader(const std::vector<DefaultImage>& images, const std::string& prefix,
                                const std::string& origin);

}  // namespace velk::tools
