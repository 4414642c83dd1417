// Default images of the variable stores, read back from compiled forms: which question
// defaults reach which default store, the precedence among them, the header the build emits,
// and packages the reader refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hii/mDefaultsForms_defaults.h"
#include "tools/common/text_encoding.h"
#include "tools/vfrc/default_images.h"
#include "tools/vfrc/form_compiler.h"

using namespace velk::tools;

namespace {

std::vector<DefaultImage> FixtureImages() {
  const std::string file = VELK_TOOLS_TEST_DATA "/defaults.vfr";
  return DefaultImages(CompileFormSet(file, ReadFileBytes(file), StringIds()).package);
}

}  // namespace

TEST(DefaultImages, EachStoreGetsItsQuestionsDefaultsPerDefaultStore) {
  struct Expected {
    const char* store;
    uint16_t defaultId;
    std::vector<uint8_t> bytes, given;
  };
  // DefaultsConfig: Mode, Enabled, Count (2), Plain, Date (year 2, month, day), MfgOnly.
  const Expected expected[] = {
      {"DefaultsConfig", 0, {2, 1, 0x2C, 0x01, 0, 0xE8, 0x07, 1, 31, 0}, {1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
      {"DefaultsConfig", 1, {3, 0, 7, 0, 0, 0, 0, 0, 0, 1}, {1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
      {"RawFlags", 0, {0, 0, 0}, {0, 0, 0}},
      {"RawFlags", 1, {0, 0, 0}, {0, 0, 0}},
  };
  const std::vector<DefaultImage> images = FixtureImages();
  ASSERT_EQ(images.size(), std::size(expected));
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(std::string(expected[i].store) + " default store " + std::to_string(expected[i].defaultId));
    EXPECT_EQ(images[i].store, expected[i].store);
    EXPECT_EQ(images[i].defaultId, expected[i].defaultId);
    EXPECT_EQ(images[i].varStoreId, i < 2 ? 1 : 2);
    EXPECT_EQ(images[i].guid.Data1, 0x0D3F5A10u);
    EXPECT_EQ(images[i].bytes, expected[i].bytes);
    EXPECT_EQ(images[i].given, expected[i].given);
  }
}

TEST(DefaultImages, TheBuildsHeaderHoldsTheSameImages) {
  const std::vector<DefaultImage> images = FixtureImages();
  ASSERT_EQ(DEFAULTS_DEFAULT_IMAGES.Count, images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const VARSTORE_DEFAULT_IMAGE& record = DEFAULTS_DEFAULT_IMAGES.Images[i];
    EXPECT_EQ(std::u16string(record.Name), std::u16string(images[i].store.begin(), images[i].store.end()));
    EXPECT_EQ(record.Guid, images[i].guid);
    EXPECT_EQ(record.DefaultId, images[i].defaultId);
    ASSERT_EQ(record.Size, images[i].bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(record.Bytes, record.Bytes + record.Size), images[i].bytes);
    EXPECT_EQ(std::vector<uint8_t>(record.Given, record.Given + record.Size), images[i].given);
  }
}

TEST(DefaultImages, MalformedPackagesAreRefused) {
  const std::vector<std::vector<uint8_t>> packages = {
      {0x03, 0x00, 0x00, 0x02},                          // shorter than its header
      {0x08, 0x00, 0x00, 0x04, 0x29, 0x02, 0x00, 0x00},  // not a forms package
      {0x07, 0x00, 0x00, 0x02, 0x0E, 0x81, 0x00},        // an opcode of length 1
      {0x06, 0x00, 0x00, 0x02, 0x29, 0x02},              // END without an open scope
      {0x0A, 0x00, 0x00, 0x02, 0x01, 0x86, 0x00, 0x00, 0x00, 0x00},  // scope left open
  };
  for (const auto& package : packages) EXPECT_THROW(DefaultImages(package), std::runtime_error);
}
