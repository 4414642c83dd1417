// The feature-code test on "FactoryConfig": exact size, set first characters, pairs at even
// positions up to character 244.
#include <gtest/gtest.h>

#include "forms_boot.h"
#include "setup_forms/services/feature_codes.h"
#include "velk/platform_variables.h"

namespace {

// A 250-character config of 'x' with `code` at character `at`.
std::u16string ConfigWithCodeAt(size_t at, const std::u16string& code = u"cq") {
  std::u16string text(250, u'x');
  text.replace(at, code.size(), code);
  return text;
}

TEST(FeatureCodes, PairsCountOnlyAtEvenPositionsUpTo244) {
  const std::pair<size_t, bool> cases[] = {{0, true}, {2, true}, {244, true}, {246, false}, {248, false},
                                           {1, false}, {243, false}, {245, false}};
  for (const auto& [at, expected] : cases) {
    SCOPED_TRACE(at);
    const std::vector<UINT8> image = FactoryConfigImage(ConfigWithCodeAt(at));
    EXPECT_EQ(FeatureCodeInFactoryConfig(u"cq", image.data(), image.size()), expected ? TRUE : FALSE);
  }
}

TEST(FeatureCodes, OnlyAFullSizeConfigWithItsFirstCharactersSetHoldsCodes) {
  const std::u16string text = ConfigWithCodeAt(10);
  for (size_t size : {498u, 502u, 0u}) {
    const std::vector<UINT8> image = FactoryConfigImage(text, size);
    EXPECT_FALSE(FeatureCodeInFactoryConfig(u"cq", image.data(), image.size())) << size;
  }
  std::u16string blankStart = text;
  blankStart[1] = 0;
  const std::vector<UINT8> image = FactoryConfigImage(blankStart);
  EXPECT_FALSE(FeatureCodeInFactoryConfig(u"cq", image.data(), image.size()));
}

TEST(FeatureCodes, ACodeIsExactlyTwoCharacters) {
  const std::vector<UINT8> image = FactoryConfigImage(ConfigWithCodeAt(10, u"cqz"));
  EXPECT_TRUE(FeatureCodeInFactoryConfig(u"cq", image.data(), image.size()));
  EXPECT_FALSE(FeatureCodeInFactoryConfig(u"cqz", image.data(), image.size()));
  EXPECT_FALSE(FeatureCodeInFactoryConfig(u"c", image.data(), image.size()));
  EXPECT_FALSE(FeatureCodeInFactoryConfig(nullptr, image.data(), image.size()));
}

TEST(FeatureCodes, ReadsTheStoredFactoryConfig) {
  FormsBoot boot;
  EXPECT_FALSE(FactoryFeatureCodePresent(u"qV")) << "no variable";
  boot.SetVariable(u"FactoryConfig", FactoryConfigImage(ConfigWithCodeAt(100, u"qV")), 7, &FACTORY_DATA_GUID);
  EXPECT_TRUE(FactoryFeatureCodePresent(u"qV"));
  EXPECT_FALSE(FactoryFeatureCodePresent(u"Vq"));
}

}  // namespace
