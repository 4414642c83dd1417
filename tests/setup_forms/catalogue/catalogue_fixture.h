// The generated setup form and string packages, read once for all catalogue tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue_reader.h"

enum FormSetIndex { kMain, kAdvanced, kSecurity, kUefiDrivers };

class CatalogueTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  const CatalogueFormSet& FormSet(FormSetIndex index) const { return formSets_[index]; }
  const std::vector<CatalogueLanguage>& Languages() const { return languages_; }
  // The en-US text of a string, or "<no string N>".
  std::u16string English(uint16_t id) const;

 private:
  static std::vector<CatalogueFormSet> formSets_;
  static std::vector<CatalogueLanguage> languages_;
};
