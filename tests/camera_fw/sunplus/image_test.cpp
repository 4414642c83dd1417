// Image classes and the ids read from second-family images.
#include "camera_fw/sunplus/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/camera_fw/sunplus/image.h"

namespace {

ByteSpan SpanOf(const Image& image) { return ByteSpan(image.data(), image.size()); }

struct ClassCase {
  const char* name;
  size_t size;
  std::function<void(Image&)> mark;
  CHAR8 expected;
};

class SunplusImageClasses : public testing::TestWithParam<ClassCase> {};

TEST_P(SunplusImageClasses, FirstMatchingRuleWins) {
  Image image(GetParam().size, 0);
  GetParam().mark(image);
  EXPECT_EQ(SunplusImageClass(SpanOf(image)), GetParam().expected);
}

void Header(Image& image, UINT8 second) {
  image[0] = 0x89;
  image[1] = second;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SunplusImageClasses,
    testing::Values(
        ClassCase{"N", 512, [](Image& i) { i[256] = 0x95, i[257] = 0x27, Header(i, 0x19); }, 'n'},
        ClassCase{"L19", 512, [](Image& i) { Header(i, 0x19); }, 'l'},
        ClassCase{"L1B", 512, [](Image& i) { Header(i, 0x1B); }, 'l'},
        ClassCase{"J2630", 512, [](Image& i) { std::memcpy(&i[11], "2630", 4), Header(i, 0x17); }, 'j'},
        ClassCase{"JFilled", 512, [](Image& i) { std::memset(&i[0], 1, 4), std::memset(&i[6], 0xFF, 5); }, 'j'},
        ClassCase{"G17", 512, [](Image& i) { Header(i, 0x17); }, 'g'},
        ClassCase{"G18", 512, [](Image& i) { Header(i, 0x18); }, 'g'},
        ClassCase{"E16", 30000, [](Image& i) { Header(i, 0x16), i[26497] = 0x12; }, 'e'},
        ClassCase{"H16", 30000, [](Image& i) { Header(i, 0x16); }, 'h'},
        ClassCase{"I26", 512, [](Image& i) { Header(i, 0x26); }, 'i'},
        ClassCase{"C", 0x9000, [](Image& i) { i[0x8000] = 0x12; }, 'c'},
        ClassCase{"D", 50000, [](Image& i) { i[46849] = 0x12; }, 'd'},
        ClassCase{"EBare", 30000, [](Image& i) { i[26497] = 0x12; }, 'e'},
        ClassCase{"KCy", 512, [](Image& i) { std::memcpy(&i[256], "CY", 2); }, 'k'},
        ClassCase{"KDz", 512, [](Image& i) { std::memcpy(&i[256], "DZ", 2); }, 'k'},
        ClassCase{"KLate", 0x7000, [](Image& i) { std::memcpy(&i[0x6100], "CY", 2); }, 'k'},
        ClassCase{"Unknown", 512, [](Image&) {}, 'o'},
        ClassCase{"Tiny", 2, [](Image& i) { Header(i, 0x26); }, 'i'},
        ClassCase{"Empty", 0, [](Image&) {}, 'o'}),
    [](const testing::TestParamInfo<ClassCase>& info) { return info.param.name; });

TEST(SunplusImageIds, EachLayoutGivesTheTargetIds) {
  struct Case {
    const char* name;
    Image image;
    CHAR8 imageClass;
  };
  Image d(50000, 0);
  PutLe16(d, 46858, 0x1BCF), PutLe16(d, 46860, 0x2C99), PutLe16(d, 46862, 0x0123);
  Image e(30000, 0);
  e[0] = 0x89, e[1] = 0x16;
  PutLe16(e, 26506, 0x1BCF), PutLe16(e, 26508, 0x2C99), PutLe16(e, 26510, 0x0123);
  Image i(4096, 0);
  PutIdsByTable(i, 26, 0x1BCF, 0x2C99, 0x0123);
  Image jFallback(4096, 0);
  PutIdsByTable(jFallback, 26, 0x1BCF, 0x2C99, 0x0123);
  Image k(4096, 0);
  std::memcpy(&k[0x300], "TONY", 4);
  PutLe16(k, 0x304, 0x1BCF), PutLe16(k, 0x306, 0x2C99), PutLe16(k, 0x308, 0x0123);
  Image n(4096, 0);
  const UINT8 usb2[8] = {0x12, 0x01, 0x01, 0x02, 0xEF, 0x02, 0x01, 0x40};
  std::memcpy(&n[0x500], usb2, 8);
  PutLe16(n, 0x508, 0x1BCF), PutLe16(n, 0x50A, 0x2C99), PutLe16(n, 0x50C, 0x0123);
  const Case cases[] = {{"d", d, 'd'},
                        {"e", e, 'e'},
                        {"h", ClassHImage(0x1BCF, 0x2C99, 0x0123), 'h'},
                        {"i", i, 'i'},
                        {"j", ClassJImage(0x1BCF, 0x2C99, 0x0123), 'j'},
                        {"jFallback", jFallback, 'j'},
                        {"k", k, 'k'},
                        {"n", n, 'n'}};
  for (const Case& c : cases) {
    SUNPLUS_IMAGE_ID id{};
    ASSERT_EQ(SunplusIdentifyImage(SpanOf(c.image), c.imageClass, &id), EFI_SUCCESS) << c.name;
    EXPECT_EQ(id.IdVendor, 0x1BCF) << c.name;
    EXPECT_EQ(id.IdProduct, 0x2C99) << c.name;
    EXPECT_EQ(id.BcdDevice, 0x0123) << c.name;
  }
}

TEST(SunplusImageIds, RefusesClassesWithoutIdsAndOffsetsOutsideTheImage) {
  Image e(30000, 0);  // class 'e' without the 0x89 0x16 header
  Image shortTable(64, 0);
  shortTable[4] = 0xFF;  // table offset far past the end
  Image shortD(40000, 0);  // 'd' needs bytes up to 46863
  SUNPLUS_IMAGE_ID id{};
  EXPECT_EQ(SunplusIdentifyImage(SpanOf(e), 'e', &id), EFI_LOAD_ERROR);
  EXPECT_EQ(SunplusIdentifyImage(SpanOf(e), 'c', &id), EFI_LOAD_ERROR);
  EXPECT_EQ(SunplusIdentifyImage(SpanOf(e), 'o', &id), EFI_UNSUPPORTED);
  EXPECT_EQ(SunplusIdentifyImage(SpanOf(shortTable), 'g', &id), EFI_LOAD_ERROR);
  EXPECT_EQ(SunplusIdentifyImage(SpanOf(shortD), 'd', &id), EFI_LOAD_ERROR);
}

}  // namespace
