// Form compiler: the bytes of each opcode kind against hand-assembled IFR, question ids,
// the form-set prologue, and errors with file:line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/common/source_error.h"
#include "tools/vfrc/form_compiler.h"

using namespace velk::tools;

namespace {

// String ids 2..4 and a store whose fields sit at known offsets:
// U8 0, U16 2, U32 4, U64 8, B 16, S 18 (8 CHAR16), L 34 (3 UINT16), D 40, T 44; 48 bytes.
const char* const kPrologue =
    "typedef struct { UINT8 U8; UINT16 U16; UINT32 U32; UINT64 U64; BOOLEAN B; CHAR16 S[8]; UINT16 L[3];\n"
    "                 EFI_HII_DATE D; EFI_HII_TIME T; } CFG;\n"
    "formset guid = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00}},\n"
    "  title = STRING_TOKEN(STR_T), help = STRING_TOKEN(STR_H), class = 194, subclass = 3,\n"
    "  defaultstore Mfg, prompt = STRING_TOKEN(STR_T), attribute = 1;\n"
    "  varstore CFG, varid = 1, name = Cfg, guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};\n"
    "  form formid = 1, title = STRING_TOKEN(STR_T);\n";
// The leading newline ends the body's last line, so a body need not bring its own, and the closing
// keywords never share a line with it.
const char* const kEpilogue = "\n  endform;\nendformset;\n";
constexpr int kPrologueLines = 7;

// The ids differ from one another so that a swapped prompt, help or title shows up in the bytes.
// STR_NOPE is deliberately absent here, because an error case relies on it being unknown.
StringIds TestStrings() {
  StringIds ids;
  ids.Add("STR_P", 2);
  ids.Add("STR_H", 3);
  ids.Add("STR_T", 4);
  return ids;
}

// Wraps the body in a complete form set and keeps just the package bytes. The name "test.vfr" is
// what the error tests expect back from SourceError, and a compile error passes through to the
// caller as that exception.
std::vector<uint8_t> Compile(const std::string& body) {
  return CompileFormSet("test.vfr", kPrologue + body + kEpilogue, TestStrings()).package;
}

// The opcodes the body produced: between the FORM opcode and the two closing ENDs.
std::vector<uint8_t> BodyBytes(const std::string& body) {
  // Compiling an empty body measures the prologue instead of hard-coding its length. This works as
  // long as the body does not change the opcodes emitted ahead of it. With the current prologue
  // the empty package has 127 bytes: 4 of package header, 119 up to and including FORM, and 4 for
  // the two ENDs, so start is 123.
  std::vector<uint8_t> empty = Compile("");
  std::vector<uint8_t> full = Compile(body);
  size_t start = empty.size() - 4;  // after FORM, before END END
  // The final 4 bytes are the two-byte ENDs of the form and the form set; an END that belongs to
  // the body itself stays in the result.
  return std::vector<uint8_t>(full.begin() + start, full.end() - 4);
}

// Splits on any whitespace, so the expected strings can use extra spaces to group fields without
// changing the result. Each token must be one hexadecimal byte: "E8 07" gives 0xE8, 0x07.
std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

// Both sides of a comparison go through this function, so a mismatch is printed as readable hex in
// one uniform spacing rather than as vectors of decimal numbers.
std::string Show(const std::vector<uint8_t>& bytes) {
  std::string s;
  // Room for two digits, the space and the terminating zero.
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  return s;
}

// A macro and not a constant, because the tables rely on the compiler joining adjacent string
// literals. The spaces around each use of PH keep it from being read as a literal suffix.
#define PH "02 00 03 00"  // prompt STR_P, help STR_H

// Pairs a piece of form source with the hex text of the opcodes it must produce. The spacing in
// ifr is free, since Hex and Show normalise it before the comparison.
struct OpcodeCase {
  const char* vfr;
  std::string ifr;
};

}  // namespace

TEST(FormCompiler, OpcodesMatchHandAssembledIfr) {
  const OpcodeCase cases[] = {
      {"subtitle text = STRING_TOKEN(STR_P);", "02 87 02 00 00 00 00  29 02"},
      {"subtitle text = STRING_TOKEN(STR_P), flags = HORIZONTAL;", "02 87 02 00 00 00 01  29 02"},
      {"text help = STRING_TOKEN(STR_H), text = STRING_TOKEN(STR_P), text = STRING_TOKEN(STR_T);",
       "03 08 02 00 03 00 04 00"},
      {"label 0x1234;", "5F 15 35 17 0B 0F A0 87 93 41 B2 66 53 8C 38 AF 48 CE 00 34 12"},
      // one-of: width from the field, options of that width, DEFAULT / MANUFACTURING flags
      {"oneof varid = Cfg.U8, questionid = 0x10, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " option text = STRING_TOKEN(STR_T), value = 7, flags = DEFAULT; endoneof;",
       "05 91 " PH " 10 00 01 00 00 00 00  00  00 00 00   09 07 04 00 10 00 07   29 02"},
      {"oneof varid = Cfg.U16, questionid = 0x10, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = INTERACTIVE | RESET_REQUIRED, default = 5, defaultstore = Mfg,"
       " option text = STRING_TOKEN(STR_T), value = 0x105, flags = MANUFACTURING; endoneof;",
       "05 94 " PH " 10 00 01 00 02 00 14  01  00 00 00 00 00 00   5B 07 01 00 01 05 00"
       "   09 08 04 00 20 01 05 01   29 02"},
      // per-option suppression
      {"oneof varid = Cfg.U8, questionid = 0x10, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " suppressif TRUE; option text = STRING_TOKEN(STR_T), value = 1; endif; endoneof;",
       "05 91 " PH " 10 00 01 00 00 00 00  00  00 00 00   0A 82 46 02  09 07 04 00 00 00 01  29 02   29 02"},
      {"checkbox varid = Cfg.B, questionid = 0x11, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = CHECKBOX_DEFAULT | READ_ONLY, default = TRUE, defaultstore = Mfg, endcheckbox;",
       "06 8E " PH " 11 00 01 00 10 00 01 01   5B 06 01 00 04 01   29 02"},
      {"numeric varid = Cfg.U32, questionid = 0x12, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = DISPLAY_UINT_HEX | RESET_REQUIRED, minimum = 1, maximum = 100, step = 2, default = 5,"
       " refresh interval = 3 endnumeric;",
       "07 9A " PH " 12 00 01 00 04 00 10 22  01 00 00 00  64 00 00 00  02 00 00 00"
       "   5B 09 00 00 02 05 00 00 00   1D 03 03   29 02"},
      {"numeric varid = Cfg.U64, questionid = 0x13, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " endnumeric;",
       "07 A6 " PH " 13 00 01 00 08 00 00 13  00 00 00 00 00 00 00 00  FF FF FF FF FF FF FF FF"
       "  00 00 00 00 00 00 00 00   29 02"},
      {"numeric varid = Cfg.U8, questionid = 0x13, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = DISPLAY_INT_DEC, minimum = -5, maximum = 5, endnumeric;",
       "07 91 " PH " 13 00 01 00 00 00 00 00  FB 05 00   29 02"},
      {"numeric varid = Cfg.U16, questionid = 0x13, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = DISPLAY_INT_DEC, default = -2, endnumeric;",
       "07 94 " PH " 13 00 01 00 02 00 00 01  00 80 FF 7F 00 00   5B 07 00 00 01 FE FF   29 02"},
      {"string varid = Cfg.S, questionid = 0x14, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = MULTI_LINE, minsize = 1, maxsize = 8, endstring;",
       "1C 90 " PH " 14 00 01 00 12 00 00 01 08 01   29 02"},
      {"orderedlist varid = Cfg.L, questionid = 0x15, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " option text = STRING_TOKEN(STR_T), value = 0x203; endlist;",
       "23 8F " PH " 15 00 01 00 22 00 00 03 00   09 08 04 00 00 01 03 02   29 02"},
      {"date varid = Cfg.D, questionid = 0x16, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = DAY_SUPPRESS, default = 2024/2/29, enddate;",
       "1A 8E " PH " 16 00 01 00 28 00 00 04   5B 09 00 00 06 E8 07 02 1D   29 02"},
      // without storage: the real-time clock
      {"date questionid = 0x16, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), enddate;",
       "1A 8E " PH " 16 00 00 00 FF FF 00 10   29 02"},
      {"time varid = Cfg.T, questionid = 0x17, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " default = 23:59:58, endtime;",
       "1B 8E " PH " 17 00 01 00 2C 00 00 00   5B 08 00 00 05 17 3B 3A   29 02"},
      {"time questionid = 0x17, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
       " flags = HOUR_SUPPRESS | SECOND_SUPPRESS, endtime;",
       "1B 8E " PH " 17 00 00 00 FF FF 00 15   29 02"},
      {"goto 1, questionid = 0x18, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H);",
       "0F 0F " PH " 18 00 00 00 FF FF 00 01 00"},
      {"goto formid = 1, question = 0x33, questionid = 0x19, prompt = STRING_TOKEN(STR_P),"
       " help = STRING_TOKEN(STR_H), flags = INTERACTIVE;",
       "0F 11 " PH " 19 00 00 00 FF FF 04 01 00 33 00"},
      {"goto formsetguid = {0xA1A2A3A4, 0xB1B2, 0xC1C2, {1, 2, 3, 4, 5, 6, 7, 8}}, formid = 5, question = 6,"
       " questionid = 0x1A, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H);",
       "0F 21 " PH " 1A 00 00 00 FF FF 00 05 00 06 00  A4 A3 A2 A1 B2 B1 C2 C1 01 02 03 04 05 06 07 08"},
      {"action questionid = 0x1B, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = INTERACTIVE,"
       " config = STRING_TOKEN(STR_T), endaction;",
       "0C 8F " PH " 1B 00 00 00 FF FF 04 04 00   29 02"},
      {"resetbutton defaultstore = Mfg, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endresetbutton;",
       "0D 88 " PH " 01 00   29 02"},
  };
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.vfr);
    std::vector<uint8_t> got = BodyBytes(c.vfr);
    EXPECT_EQ(Show(got), Show(Hex(c.ifr)));
  }
}

// Conditions: a one-opcode expression has no scope; a longer one is opened by its first
// opcode and closed by END before the enclosed statements. Postfix order, C precedence.
TEST(FormCompiler, ConditionExpressionsArePostfixAndScoped) {
  const std::string sub = "  02 87 02 00 00 00 00 29 02  29 02";
  const OpcodeCase cases[] = {
      {"suppressif TRUE;", "0A 82  46 02"},
      {"grayoutif FALSE;", "19 82  47 02"},
      {"disableif ideqval 0x20 == 5;", "1E 82  12 06 20 00 05 00"},
      {"suppressif ideqval 0x20 == 1 and NOT ideqvallist 0x21 == 1 2;",
       "0A 82  12 86 20 00 01 00  14 0A 21 00 02 00 01 00 02 00  17 02  15 02  29 02"},
      {"suppressif ideqid 0x20 == 0x21 or questionref(0x22) != 3;",
       "0A 82  13 86 20 00 21 00  40 04 22 00  42 03 03  30 02  16 02  29 02"},
      {"suppressif 0x1 + 0x100 + 0x10000 == 0x100000000;",
       "0A 82  42 83 01  43 04 00 01  3A 02  44 06 00 00 01 00  3A 02  45 0A 00 00 00 00 01 00 00 00  2F 02  29 02"},
      {"suppressif 1 | 2 & 3 == 4;", "0A 82  42 83 01  42 03 02  42 03 03  42 03 04  2F 02  35 02  36 02  29 02"},
      {"suppressif 1 < 2 + 3 * 4 >> 1;",
       "0A 82  42 83 01  42 03 02  42 03 03  42 03 04  3C 02  3A 02  42 03 01  39 02  33 02  29 02"},
      {"suppressif 5 - 4 / 2 % 3 <= 1 OR NOT 1 >= ~2 AND 2 > 1 << 1;",
       "0A 82  42 83 05  42 03 04  42 03 02  3D 02  42 03 03  3E 02  3B 02  42 03 01  34 02"
       "  42 03 01  17 02  42 03 02  37 02  32 02  42 03 02  42 03 01  42 03 01  38 02  31 02  15 02  16 02  29 02"},
      {"suppressif (1 + 2) * 3;", "0A 82  42 83 01  42 03 02  3A 02  42 03 03  3C 02  29 02"},
      {"grayoutif match(stringref(STRING_TOKEN(STR_P)), stringref(3));", "19 82  4E 84 02 00  4E 04 03 00  2A 02  29 02"},
      {"suppressif ONE and ZERO or ONES == UNDEFINED;", "0A 82  53 82  52 02  15 02  54 02  55 02  2F 02  16 02  29 02"},
      // get(): varstore id, offset and number type of the field, without any question.
      {"suppressif get(Cfg.U16) == 2 or get(Cfg.L[2]) <= 1 or get(Cfg.U64) != get(Cfg[5]);",
       "0A 82  2B 87 01 00 02 00 01  42 03 02  2F 02  2B 07 01 00 26 00 01  42 03 01  34 02  16 02"
       "  2B 07 01 00 08 00 03  2B 07 01 00 05 00 00  30 02  16 02  29 02"},
  };
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.vfr);
    std::vector<uint8_t> got = BodyBytes(std::string(c.vfr) + " subtitle text = STRING_TOKEN(STR_P); endif;");
    EXPECT_EQ(Show(got), Show(Hex(c.ifr + sub)));
  }
}

// Checks the part that BodyBytes cuts away. The other tests depend on it: they assume that FORM
// comes last before the body and that two ENDs close the package.
TEST(FormCompiler, FormSetPrologueAndPackageHeader) {
  std::vector<uint8_t> pkg = Compile("");
  std::vector<uint8_t> expected = Hex(
      // FORM_SET: guid, title, help, one class GUID (the platform setup class by default)
      "0E A7 44 33 22 11 66 55 88 77 99 AA BB CC DD EE FF 00 04 00 03 00 01"
      "  71 99 03 93 45 85 04 4B B4 5E 32 EB 83 26 04 0E"
      // class 194 and subclass 3 as GUID extensions
      "  5F 15 35 17 0B 0F A0 87 93 41 B2 66 53 8C 38 AF 48 CE 03 C2 00"
      "  5F 15 35 17 0B 0F A0 87 93 41 B2 66 53 8C 38 AF 48 CE 04 03 00"
      "  5C 06 04 00 01 00"
      // VARSTORE: guid, id 1, size 48, name
      "  24 1A 01 00 00 00 02 00 03 00 04 05 06 07 08 09 0A 0B 01 00 30 00 43 66 67 00"
      "  01 86 01 00 04 00  29 02  29 02");
  // Fatal, because the header bytes are indexed next. The 4 extra bytes are the package header,
  // which the expected opcodes leave out.
  ASSERT_EQ(pkg.size(), expected.size() + 4);
  // The length is a 24-bit little-endian number that counts the header itself: 123 opcode bytes
  // plus 4 give 127, stored as 7F 00 00.
  EXPECT_EQ(pkg[0] | pkg[1] << 8 | pkg[2] << 16, static_cast<int>(pkg.size()));
  EXPECT_EQ(pkg[3], 0x02);  // forms package
  EXPECT_EQ(Show(std::vector<uint8_t>(pkg.begin() + 4, pkg.end())), Show(expected));
}

TEST(FormCompiler, QuestionReferencesResolveForwardAndBackward) {
  // The condition names questions declared after it, by storage and by name; automatic ids
  // skip the explicit ones.
  CompiledFormSet fs = CompileFormSet(
      "test.vfr",
      std::string(kPrologue) +
          "suppressif ideqval Cfg.U16 == 1 and questionref(Later) == 2; subtitle text = STRING_TOKEN(STR_P); endif;\n"
          "numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
          "numeric varid = Cfg.U16, questionid = 1, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
          "checkbox varid = Cfg.B, name = Later, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endcheckbox;" +
          kEpilogue,
      TestStrings());
  // Cuts the body out in the same way as BodyBytes, which cannot be used here because the test
  // also needs the question list of this one compilation.
  std::vector<uint8_t> body(fs.package.begin() + (Compile("").size() - 4), fs.package.end() - 4);
  // EQ_ID_VAL names question 1 (Cfg.U16), QUESTION_REF1 names Later, the third automatic id (3).
  EXPECT_EQ(Show(std::vector<uint8_t>(body.begin(), body.begin() + 19)),
            Show(Hex("0A 82  12 86 01 00 01 00  40 04 03 00  42 03 02  2F 02  15 02")));
  // Questions are listed in declaration order, not by id, so the values read 2, 1, 3. Id 1 is
  // claimed explicitly by the second question, which pushes the first one to 2 although it is
  // declared earlier. The size check is fatal because the entries are indexed below.
  ASSERT_EQ(fs.questions.size(), 3u);
  // A question without a name of its own is called after its store and field, joined by an
  // underscore.
  EXPECT_EQ(fs.questions[0].name, "Cfg_U8");
  EXPECT_EQ(fs.questions[0].value, 2);
  EXPECT_EQ(fs.questions[1].value, 1);
  EXPECT_EQ(fs.questions[2].name, "Later");
  EXPECT_EQ(fs.questions[2].value, 3);
  std::string header = FormSetHeader(fs, "TEST", "test.vfr");
  // The second argument of FormSetHeader prefixes each generated constant. Only the beginning of
  // the GUID initialiser is searched for, so the formatting of its remaining bytes is not covered
  // here.
  EXPECT_NE(header.find("constexpr EFI_GUID TEST_FORMSET_GUID = {0x11223344, 0x5566, 0x7788, {0x99, 0xAA"),
            std::string::npos);
  EXPECT_NE(header.find("constexpr EFI_QUESTION_ID TEST_QID_Later = 3;"), std::string::npos);
  EXPECT_NE(header.find("constexpr EFI_VARSTORE_ID TEST_VARSTORE_Cfg = 1;"), std::string::npos);
}

// A store may be declared by size alone, without a structure, and its fields are then addressed by
// index, as in 4E28CA50[1]. The name begins with a digit and looks like a number, so this guards
// its acceptance as a name both in the declaration and in the reference.
TEST(FormCompiler, StoresNamedByHexDigitsAndUnnamedDefaultStores) {
  const char* source =
      "formset guid = {1,2,3,{4,5,6,7,8,9,10,11}}, title = STRING_TOKEN(STR_T),\n"
      "  defaultstore Standard, attribute = 0;\n"
      "  varstore varid = 7, name = 4E28CA50, size = 2, guid = {1,2,3,{4,5,6,7,8,9,10,11}};\n"
      "  form formid = 1, title = STRING_TOKEN(STR_T);\n"
      "    checkbox varid = 4E28CA50[1], questionid = 1, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n"
      "      default = 1, defaultstore = Standard, endcheckbox;\n"
      "  endform;\nendformset;\n";
  std::vector<uint8_t> pkg = CompileFormSet("t.vfr", source, TestStrings()).package;
  // DEFAULTSTORE with name string 0, then VARSTORE ending in the ASCII name.
  const size_t store = 4 + 39;
  // DEFAULTSTORE sits right behind the 4-byte package header and the 39-byte FORM_SET, since this
  // source gives no class or subclass and so has no GUID extension opcodes in between. Both its
  // name and its id are 0.
  EXPECT_EQ(Show(std::vector<uint8_t>(pkg.begin() + store, pkg.begin() + store + 6)), Show(Hex("5C 06 00 00 00 00")));
  // Skips the 6 bytes of DEFAULTSTORE and the 22 fixed bytes of VARSTORE: 2 for opcode and length,
  // 16 for the GUID, 2 for the id and 2 for the size. The string is read up to its terminating
  // zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&pkg[store + 6 + 22])), "4E28CA50");
}

// The source text is handed over as a string, so the path passed with it matters for finding the
// included file, which is looked up beside that path or in the given include directories.
TEST(FormCompiler, IncludeFilesShareStructuresAndNames) {
  // Included twice: #pragma once keeps the structure from being declared again.
  const std::string source =
      "#include \"shared_layout.vfi\"\n#include \"shared_layout.vfi\"\n"
      "formset guid = SHARED_GUID, title = STRING_TOKEN(STR_T),\n"
      "  varstore SHARED_CONFIG, varid = 1, name = Shared, guid = SHARED_GUID;\n"
      "  form formid = 1, title = STRING_TOKEN(STR_T);\n"
      "    numeric varid = Shared.Level, questionid = 1, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),"
      " endnumeric;\n"
      "  endform;\nendformset;\n";
  CompiledFormSet fs = CompileFormSet(VELK_TOOLS_TEST_DATA "/uses_shared.vfr", source, TestStrings());
  // SHARED_GUID is not defined in the source above, so this value can only have come from the
  // included file.
  EXPECT_EQ(fs.guid.Data1, 0xFB3B9ECEu);
  // The generated structure text is guarded by the structure's name, which lets a layout shared by
  // several form sets be recognised as already declared.
  EXPECT_NE(fs.structures.find("#ifndef VELK_FORM_STRUCT_SHARED_CONFIG"), std::string::npos);
  // Found through an include directory too; a missing file is an error at its line.
  EXPECT_NO_THROW(CompileFormSet("/nowhere/x.vfr", source, TestStrings(), {VELK_TOOLS_TEST_DATA}));
  try {
    CompileFormSet("/nowhere/x.vfr", "\n#include \"missing.vfi\"\n", TestStrings());
    ADD_FAILURE() << "no error";
  } catch (const SourceError& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(std::string(e.what()).find("cannot find include file \"missing.vfi\""), std::string::npos);
  }
}

TEST(FormCompiler, StructuresTakeNaturalAlignmentUnlessPacked) {
  const char* source =
      "typedef struct { UINT8 A; UINT32 B; UINT8 C; } NATURAL;\n"
      "#pragma pack(1)\ntypedef struct { UINT8 A; UINT32 B; NATURAL N; } PACKED;\n#pragma pack()\n"
      "formset guid = {1,2,3,{4,5,6,7,8,9,10,11}}, title = STRING_TOKEN(STR_T),\n"
      "  varstore NATURAL, varid = 1, name = N, guid = {1,2,3,{4,5,6,7,8,9,10,11}};\n"
      "  varstore PACKED, varid = 2, name = P, guid = {1,2,3,{4,5,6,7,8,9,10,11}};\n"
      "  form formid = 1, title = STRING_TOKEN(STR_T);\n"
      "    numeric varid = N.C, questionid = 1, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
      "    numeric varid = P.B, questionid = 2, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
      "    numeric varid = P.N.B, questionid = 3, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
      "  endform;\nendformset;\n";
  std::vector<uint8_t> pkg = CompileFormSet("t.vfr", source, TestStrings()).package;
  std::vector<int> sizes, offsets;
  // Walks the opcodes from behind the package header. The mask removes the scope bit, so 0x91
  // advances by 17 bytes; nested opcodes need no special handling because they simply follow one
  // another in the package.
  for (size_t at = 4; at < pkg.size(); at += pkg[at + 1] & 0x7F) {
    // VARSTORE keeps its size behind opcode and length (2), GUID (16) and id (2), hence byte 20.
    if (pkg[at] == 0x24) sizes.push_back(pkg[at + 20] | pkg[at + 21] << 8);
    // A numeric keeps its field offset behind opcode and length (2), prompt and help (4), question
    // id (2) and store id (2), hence byte 10.
    if (pkg[at] == 0x07) offsets.push_back(pkg[at + 10] | pkg[at + 11] << 8);
  }
  EXPECT_EQ(sizes, (std::vector<int>{12, 17}));
  EXPECT_EQ(offsets, (std::vector<int>{8, 1, 9}));
}

TEST(FormCompiler, ErrorsStopWithFileAndLine) {
  struct ErrorCase {
    const char* body;
    int line;  // within the body, 1-based
    const char* message;
  } cases[] = {
      {"subtitle text = STRING_TOKEN(STR_NOPE);", 1, "unknown string 'STR_NOPE'"},
      {"\nnumeric varid = Nope.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;", 2,
       "unknown variable store 'Nope'"},
      {"numeric varid = Cfg.Nope, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;", 1,
       "unknown field 'Nope' in CFG"},
      {"numeric varid = Cfg.U8, questionid = 5, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endnumeric;\n"
       "checkbox varid = Cfg.B, questionid = 5, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endcheckbox;",
       2, "duplicate question id 5"},
      {"oneof varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n"
       "  option text = STRING_TOKEN(STR_T), value = 256; endoneof;",
       2, "option value 256 is outside the storage width of 1 byte"},
      {"numeric varid = Cfg.U16, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n maximum = 70000, endnumeric;",
       2, "maximum 70000 is outside the storage width of 2 byte"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = DISPLAY_INT_DEC,\n"
       " minimum = -129, endnumeric;",
       2, "minimum -129 is outside the storage width"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), maximum = 9,\n"
       " default = 10, endnumeric;",
       2, "default is outside minimum..maximum"},
      {"numeric varid = Cfg.U16, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = DISPLAY_INT_DEC,\n"
       " minimum = -5, maximum = -10, endnumeric;",
       1, "minimum is above maximum"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = DISPLAY_INT_DEC,\n"
       " minimum = -5, maximum = 5, default = -6, endnumeric;",
       2, "default is outside minimum..maximum"},
      {"\noneof varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endoneof;", 2,
       "oneof has no options"},
      {"orderedlist varid = Cfg.L, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endlist;", 1,
       "orderedlist has no options"},
      {"oneof varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n"
       " option text = STRING_TOKEN(STR_T), value = 1;\nendform; endformset;",
       1, "unterminated oneof: missing endoneof"},
      {"\nsuppressif TRUE;\n subtitle text = STRING_TOKEN(STR_P);", 2, "unterminated suppressif: missing endif"},
      {"suppressif ideqval Cfg.U32 == 1; subtitle text = STRING_TOKEN(STR_P); endif;", 1,
       "no question stores its value in this field"},
      {"suppressif questionref(Ghost) == 1; subtitle text = STRING_TOKEN(STR_P); endif;", 1, "unknown question 'Ghost'"},
      {"suppressif get(Cfg.S) == 1; subtitle text = STRING_TOKEN(STR_P); endif;", 1, "get() reads a number of 1, 2, 4 or 8"},
      {"suppressif get(Nope.U8) == 1; subtitle text = STRING_TOKEN(STR_P); endif;", 1, "unknown variable store 'Nope'"},
      {"suppressif ideqval 0x20 == 0x10000; subtitle text = STRING_TOKEN(STR_P); endif;", 1, "does not fit 16 bits"},
      {"checkbox varid = Cfg.U16, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endcheckbox;", 1,
       "checkbox needs a one-byte field"},
      {"string varid = Cfg.S, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), maxsize = 9, endstring;", 1,
       "maxsize 9 does not fit Cfg.S"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = BOGUS, endnumeric;",
       1, "unknown flag 'BOGUS' for numeric"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), flags = NUMERIC_SIZE_2,"
       " endnumeric;",
       1, "NUMERIC_SIZE flag does not match"},
      {"resetbutton defaultstore = Nope, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), endresetbutton;", 1,
       "unknown defaultstore 'Nope'"},
      {"date varid = Cfg.U32, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), enddate;", 1,
       "date needs a 4-byte EFI_HII_DATE field"},
      {"subtitle text = STRING_TOKEN(STR_P);\n goto 9, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H);", 2,
       "goto names form 9, which this form set does not have"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n"
       " inconsistentif prompt = STRING_TOKEN(STR_P), TRUE\n endnumeric;",
       2, "unterminated inconsistentif: missing endif"},
      {"string varid = Cfg.S, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), maxsize = 8,\n default = 5,"
       " endstring;",
       2, "a string default is written STRING_TOKEN(NAME)"},
      {"password varid = Cfg.S, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H), maxsize = 9, endpassword;",
       1, "maxsize 9 does not fit Cfg.S"},
      {"\n#ifdef NOT_DEFINED\n subtitle text = STRING_TOKEN(STR_P);", 2, "#if without #endif"},
      {"numeric varid = Cfg.U8, prompt = STRING_TOKEN(STR_P), help = STRING_TOKEN(STR_H),\n"
       " warningif prompt = STRING_TOKEN(STR_P), timeout = 300, TRUE endif; endnumeric;",
       2, "warningif timeout is at most 255 seconds"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.body);
    try {
      Compile(c.body);
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.file(), "test.vfr");
      EXPECT_EQ(e.line(), kPrologueLines + c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Sources nested far beyond any real form set end with an error at their line, not with
// the compiler's stack exhausted.
TEST(FormCompiler, DeepNestingIsAnErrorAtItsLine) {
  constexpr int kDeep = 100000;
  std::string parentheses = "\nsuppressif ";
  for (int i = 0; i < kDeep; ++i) parentheses += "(";
  parentheses += "TRUE";
  for (int i = 0; i < kDeep; ++i) parentheses += ")";
  parentheses += "; subtitle text = STRING_TOKEN(STR_P); endif;";
  std::string nots = "\nsuppressif ";
  for (int i = 0; i < kDeep; ++i) nots += "NOT ";
  nots += "TRUE; subtitle text = STRING_TOKEN(STR_P); endif;";
  std::string conditions = "\n";
  for (int i = 0; i < kDeep; ++i) conditions += "suppressif TRUE;\n";
  const struct {
    const char* name;
    const std::string& body;
    const char* message;
  } cases[] = {
      {"parentheses", parentheses, "expression nested deeper than 256 levels"},
      {"unary operators", nots, "expression nested deeper than 256 levels"},
      {"conditions", conditions, "conditions nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Compile(c.body);
      ADD_FAILURE() << "no error";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.file(), "test.vfr");
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The expressions stand on the body's second line; the 65th condition on its 66th.
      EXPECT_EQ(e.line(), kPrologueLines + (c.body == conditions ? 66 : 2)) << e.what();
    }
  }
  // As deep as allowed still compiles.
  std::string allowed = "suppressif ";
  for (int i = 0; i < 255; ++i) allowed += "(";
  allowed += "TRUE";
  for (int i = 0; i < 255; ++i) allowed += ")";
  EXPECT_NO_THROW(Compile(allowed + "; subtitle text = STRING_TOKEN(STR_P); endif;"));
}

// Input that ends too early must point at the statement left open and not at the end of the text.
TEST(FormCompiler, UnterminatedFormReportsItsOpeningLine) {
  try {
    // Calls CompileFormSet directly, since Compile would append the closing keywords that have to
    // be absent here.
    CompileFormSet("open.vfr", std::string(kPrologue) + "subtitle text = STRING_TOKEN(STR_P);\n", TestStrings());
    ADD_FAILURE() << "no error";
  } catch (const SourceError& e) {
    // The form statement is the last line of kPrologue, so this number must follow any change to
    // it. The form set is unclosed as well, but the innermost open block is the one reported.
    EXPECT_EQ(e.line(), 7);
    EXPECT_NE(std::string(e.what()).find("unterminated form: missing endform"), std::string::npos) << e.what();
  }
}
