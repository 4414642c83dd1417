// The command-line programs and the build-time path: generated arrays linked into this test,
// exit status and file:line messages on errors, and the readable dump of a forms package.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hii/mEveryConstructForms.h"
#include "hii/mEveryConstructStrings.h"
#include "tools/ifrdump/ifr_text.h"
#include "tools/ifrdump/package_text.h"
#include "uefi/ifr.h"

namespace {

// The status is the program's exit code, or -1 when it did not exit normally or could not be
// started.
struct RunResult {
  int status;
  std::string output;
};

RunResult RunCommand(const std::string& command) {
  // Errors go to the same pipe as normal output, so the tests can look for both in one text.
  std::string full = command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  std::string out;
  char buf[512];
  while (pipe && fgets(buf, sizeof buf, pipe)) out += buf;
  // Waiting in pclose comes after the pipe has been read to its end, so a program with much output
  // is not stuck on a full pipe.
  int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::filesystem::path WriteTemp(const std::string& name, const std::string& text) {
  std::filesystem::path p = std::filesystem::temp_directory_path() / ("velk_tools_test_" + name);
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before a command opens it. A file left by an earlier run is replaced.
  std::ofstream(p) << text;
  return p;
}

}  // namespace

TEST(ToolPrograms, GeneratedArraysCarryThePackages) {
  // Forms package: its header length is the array size, type 2, starting with FORM_SET.
  ASSERT_GT(mEveryConstructFormsSize, 4u);
  // The package length is a 24-bit little-endian number in the first three bytes, and the type
  // follows in the fourth.
  EXPECT_EQ(mEveryConstructForms[0] | mEveryConstructForms[1] << 8 | mEveryConstructForms[2] << 16,
            static_cast<int>(mEveryConstructFormsSize));
  EXPECT_EQ(mEveryConstructForms[3], 0x02);
  EXPECT_EQ(mEveryConstructForms[4], 0x0E);
  // The same question appears as qid=256 in the dump test below, so a change of its number touches
  // both.
  EXPECT_EQ(EVERY_CONSTRUCT_QID_Mode, 0x100);
  EXPECT_EQ(EVERY_CONSTRUCT_FORMSET_GUID.Data1, 0x12345678u);
  // The source's structures come with the header, laid out as the compiler placed the fields.
  static_assert(sizeof(TEST_CONFIG) == 56 && offsetof(TEST_CONFIG, Date) == 42);
  static_assert(sizeof(PACKED_CONFIG) == 5 && offsetof(PACKED_CONFIG, Packed) == 1);
  static_assert(sizeof(SHARED_CONFIG) == 4);  // from the included file
  // String package of the one language, and the ids header.
  EXPECT_EQ(mEveryConstructStrings[3], 0x04);
  EXPECT_EQ(STR_FORMSET_TITLE, 2);
}

TEST(ToolPrograms, CompilersFailWithFileAndLineAndWriteNothing) {
  auto vfr = WriteTemp("bad.vfr", "formset guid = {1,2,3,{4,5,6,7,8,9,10,11}}, title = 1,\n"
                                  "  form formid = 1, title = 1;\n    subtitle text = STRING_TOKEN(STR_NONE);\n"
                                  "  endform;\nendformset;\n");
  auto out = std::filesystem::temp_directory_path() / "velk_tools_test_bad.ifr";
  // A file left over from an earlier run would make the check that nothing was written fail, so it
  // is removed first.
  std::filesystem::remove(out);
  RunResult r = RunCommand(std::string(VELK_VFRC) + " " + vfr.string() + " -o " + out.string());
  EXPECT_NE(r.status, 0);
  // The unknown string stands on the third line of the source, after the formset and form lines.
  // The message must carry the path just as it was given on the command line.
  EXPECT_NE(r.output.find(vfr.string() + ":3: unknown string 'STR_NONE'"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(out));

  auto uni = WriteTemp("bad.uni", "#langdef en-US \"English\"\n#string STR_A #language en-US \"open\n");
  r = RunCommand(std::string(VELK_UNIC) + " " + uni.string() + " -o " + out.string());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find(uni.string() + ":2: unterminated string"), std::string::npos) << r.output;

  // Without arguments the program must exit with exactly 2 and print its usage, whereas for the
  // bad sources above any nonzero status will do.
  r = RunCommand(std::string(VELK_VFRC));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("usage: velk-vfrc"), std::string::npos);
}

TEST(ToolPrograms, UnicReportsUntranslatedStringsPerLanguage) {
  // The French text of STR_A equals the English one and still counts as translated, so only STR_B
  // is missing: 1 of 2.
  auto uni = WriteTemp("two.uni", "#langdef en-US \"English\"\n#langdef fr-FR \"Francais\"\n"
                                  "#string STR_A #language en-US \"A\" #language fr-FR \"A\"\n"
                                  "#string STR_B #language en-US \"B\"\n");
  auto out = std::filesystem::temp_directory_path() / "velk_tools_test_two.bin";
  RunResult r = RunCommand(std::string(VELK_UNIC) + " " + uni.string() + " -o " + out.string());
  // Missing translations are reported but are no error, and a language that lacks nothing gets no
  // line at all.
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("fr-FR: 1 of 2 strings untranslated"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("en-US:"), std::string::npos) << r.output;
}

TEST(ToolPrograms, DumpShowsOpcodesWithScopes) {
  std::string text = velk::tools::DumpFormsPackage(
      std::vector<uint8_t>(mEveryConstructForms, mEveryConstructForms + mEveryConstructFormsSize));
  for (const char* line : {"FORM_SET guid=12345678-1234-5678-9ABC-DEF001020304", "  GUID guid=0F0B1735-87A0-4193-B266-538C38AF48CE class=193",
                           "    ONE_OF prompt=", "      SUPPRESS_IF {", "        EQ_ID_VAL qid=1 value=0",
                           "      EQ_ID_VAL_LIST qid=256 values=1,2,3 {", "DEFAULT store=0 type=6 value=2024/2/29",
                           "REF prompt=9 help=10 qid=512 varstore=0 offset=0xFFFF qflags=0x4 form=5 question=34",
                           "GET varstore=3 offset=3 type=0"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("left open"), std::string::npos);
  EXPECT_THROW(velk::tools::DumpFormsPackage({0x08, 0x00, 0x00, 0x04, 0, 0, 0, 0}), std::runtime_error);
  EXPECT_THROW(velk::tools::DumpFormsPackage({0x08, 0x00, 0x00, 0x02, 0x01, 0x7F, 0, 0}), std::runtime_error);
}

namespace {

bool IsExpressionOpcode(uint8_t op) {
  return (op >= EFI_IFR_EQ_ID_VAL_OP && op <= EFI_IFR_NOT_OP) || op == EFI_IFR_MATCH_OP ||
         (op >= EFI_IFR_EQUAL_OP && op <= EFI_IFR_MODULO_OP) || (op >= EFI_IFR_QUESTION_REF1_OP && op <= EFI_IFR_FALSE_OP) ||
         op == EFI_IFR_STRING_REF1_OP || op == EFI_IFR_GET_OP || (op >= EFI_IFR_ZERO_OP && op <= EFI_IFR_UNDEFINED_OP);
}

}  // namespace

// The way the browser captures a condition: the condition opcode, the next opcode and, when that
// one opens a scope, everything up to the first END. The capture must hold the whole expression
// and nothing else, and every scope must be closed.
TEST(ToolPrograms, ConditionCaptureTakesExactlyTheExpression) {
  const uint8_t* p = mEveryConstructForms;
  const size_t length = mEveryConstructFormsSize;
  int depth = 0, conditions = 0;
  for (size_t at = 4; at < length; at += p[at + 1] & EFI_IFR_LENGTH_MASK) {
    uint8_t op = p[at];
    ASSERT_GE(p[at + 1] & EFI_IFR_LENGTH_MASK, 2) << at;
    if (p[at + 1] & EFI_IFR_SCOPE_BIT) ++depth;
    if (op == EFI_IFR_END_OP) --depth;
    ASSERT_GE(depth, 0) << "END without a scope at " << at;
    if (op != EFI_IFR_SUPPRESS_IF_OP && op != EFI_IFR_GRAY_OUT_IF_OP && op != EFI_IFR_DISABLE_IF_OP) continue;
    ++conditions;
    size_t next = at + (p[at + 1] & EFI_IFR_LENGTH_MASK);
    ASSERT_TRUE(IsExpressionOpcode(p[next])) << "opcode after a condition at " << next;
    size_t after = next + (p[next + 1] & EFI_IFR_LENGTH_MASK);
    if (p[next + 1] & EFI_IFR_SCOPE_BIT) {
      while (p[after] != EFI_IFR_END_OP) {
        ASSERT_TRUE(IsExpressionOpcode(p[after])) << "statement inside an expression at " << after;
        after += p[after + 1] & EFI_IFR_LENGTH_MASK;
      }
      after += 2;
    }
    EXPECT_FALSE(IsExpressionOpcode(p[after])) << "expression continues after its capture at " << after;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(conditions, 6);
}

TEST(ToolPrograms, DumpShowsStringsOfEveryLanguage) {
  // Two languages: the second lacks STR_A, so its ids continue after a SKIP.
  auto uni = WriteTemp("dump.uni", "#langdef en-US \"English\"\n#langdef de-DE \"Deutsch\"\n"
                                   "#string STR_A #language en-US \"Alpha\"\n"
                                   "#string STR_B #language en-US \"Beta\" #language de-DE \"Beta \u00FC\"\n");
  auto out = std::filesystem::temp_directory_path() / "velk_tools_test_dump.bin";
  ASSERT_EQ(RunCommand(std::string(VELK_UNIC) + " --quiet " + uni.string() + " -o " + out.string()).status, 0);
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sizes add up from a 52-byte header, the blocks and a 1-byte END. English has 52 + 17 + 13
  // + 11 + 1 = 94, and German has 52 + 17 + 2 for the SKIP + 15 + 1 = 87.
  EXPECT_EQ(velk::tools::DumpPackages(bytes),
            "STRINGS package en-US, 94 bytes\n  1: English\n  2: Alpha\n  3: Beta\n"
            "STRINGS package de-DE, 87 bytes\n  1: Deutsch\n  3: Beta \u00FC\n");
}

// Cuts the package at every third length from 4 up. Throwing runtime_error and returning normally
// are both accepted; a crash or another exception fails the test.
TEST(ToolPrograms, DumpSurvivesTruncatedPackages) {
  std::vector<uint8_t> package(mEveryConstructForms, mEveryConstructForms + mEveryConstructFormsSize);
  for (size_t size = 4; size < package.size(); size += 3) {
    std::vector<uint8_t> cut(package.begin(), package.begin() + size);
    // The header's length is set to the cut size, so that the dump gets past a plain length
    // mismatch and meets opcodes that are cut off. The type in the fourth byte stays.
    cut[0] = size & 0xFF;
    cut[1] = (size >> 8) & 0xFF;
    cut[2] = (size >> 16) & 0xFF;
    try {
      velk::tools::DumpFormsPackage(cut);
    } catch (const std::runtime_error&) {
    }
  }
}
