// Internal Forms Representation (IFR): opcode numbers, flag values and the packed opcode
// layouts of a forms package, byte-exact as the UEFI specification defines them, plus the
// GUID extension opcodes (label, class, subclass) that form sets commonly carry.
#pragma once
#include "uefi/base.h"
#include "uefi/hii_package.h"

// ---- Opcode numbers ------------------------------------------------------
constexpr UINT8 EFI_IFR_FORM_OP = 0x01;
constexpr UINT8 EFI_IFR_SUBTITLE_OP = 0x02;
constexpr UINT8 EFI_IFR_TEXT_OP = 0x03;
constexpr UINT8 EFI_IFR_IMAGE_OP = 0x04;
constexpr UINT8 EFI_IFR_ONE_OF_OP = 0x05;
constexpr UINT8 EFI_IFR_CHECKBOX_OP = 0x06;
constexpr UINT8 EFI_IFR_NUMERIC_OP = 0x07;
constexpr UINT8 EFI_IFR_PASSWORD_OP = 0x08;
constexpr UINT8 EFI_IFR_ONE_OF_OPTION_OP = 0x09;
constexpr UINT8 EFI_IFR_SUPPRESS_IF_OP = 0x0A;
constexpr UINT8 EFI_IFR_LOCKED_OP = 0x0B;
constexpr UINT8 EFI_IFR_ACTION_OP = 0x0C;
constexpr UINT8 EFI_IFR_RESET_BUTTON_OP = 0x0D;
constexpr UINT8 EFI_IFR_FORM_SET_OP = 0x0E;
constexpr UINT8 EFI_IFR_REF_OP = 0x0F;
constexpr UINT8 EFI_IFR_NO_SUBMIT_IF_OP = 0x10;
constexpr UINT8 EFI_IFR_INCONSISTENT_IF_OP = 0x11;
constexpr UINT8 EFI_IFR_EQ_ID_VAL_OP = 0x12;
constexpr UINT8 EFI_IFR_EQ_ID_ID_OP = 0x13;
constexpr UINT8 EFI_IFR_EQ_ID_VAL_LIST_OP = 0x14;
constexpr UINT8 EFI_IFR_AND_OP = 0x15;
constexpr UINT8 EFI_IFR_OR_OP = 0x16;
constexpr UINT8 EFI_IFR_NOT_OP = 0x17;
constexpr UINT8 EFI_IFR_RULE_OP = 0x18;
constexpr UINT8 EFI_IFR_GRAY_OUT_IF_OP = 0x19;
constexpr UINT8 EFI_IFR_DATE_OP = 0x1A;
constexpr UINT8 EFI_IFR_TIME_OP = 0x1B;
constexpr UINT8 EFI_IFR_STRING_OP = 0x1C;
constexpr UINT8 EFI_IFR_REFRESH_OP = 0x1D;
constexpr UINT8 EFI_IFR_DISABLE_IF_OP = 0x1E;
constexpr UINT8 EFI_IFR_ANIMATION_OP = 0x1F;
constexpr UINT8 EFI_IFR_TO_LOWER_OP = 0x20;
constexpr UINT8 EFI_IFR_TO_UPPER_OP = 0x21;
constexpr UINT8 EFI_IFR_MAP_OP = 0x22;
constexpr UINT8 EFI_IFR_ORDERED_LIST_OP = 0x23;
constexpr UINT8 EFI_IFR_VARSTORE_OP = 0x24;
constexpr UINT8 EFI_IFR_VARSTORE_NAME_VALUE_OP = 0x25;
constexpr UINT8 EFI_IFR_VARSTORE_EFI_OP = 0x26;
constexpr UINT8 EFI_IFR_VARSTORE_DEVICE_OP = 0x27;
constexpr UINT8 EFI_IFR_VERSION_OP = 0x28;
constexpr UINT8 EFI_IFR_END_OP = 0x29;
constexpr UINT8 EFI_IFR_MATCH_OP = 0x2A;
constexpr UINT8 EFI_IFR_GET_OP = 0x2B;
constexpr UINT8 EFI_IFR_SET_OP = 0x2C;
constexpr UINT8 EFI_IFR_READ_OP = 0x2D;
constexpr UINT8 EFI_IFR_WRITE_OP = 0x2E;
constexpr UINT8 EFI_IFR_EQUAL_OP = 0x2F;
constexpr UINT8 EFI_IFR_NOT_EQUAL_OP = 0x30;
constexpr UINT8 EFI_IFR_GREATER_THAN_OP = 0x31;
constexpr UINT8 EFI_IFR_GREATER_EQUAL_OP = 0x32;
constexpr UINT8 EFI_IFR_LESS_THAN_OP = 0x33;
constexpr UINT8 EFI_IFR_LESS_EQUAL_OP = 0x34;
constexpr UINT8 EFI_IFR_BITWISE_AND_OP = 0x35;
constexpr UINT8 EFI_IFR_BITWISE_OR_OP = 0x36;
constexpr UINT8 EFI_IFR_BITWISE_NOT_OP = 0x37;
constexpr UINT8 EFI_IFR_SHIFT_LEFT_OP = 0x38;
constexpr UINT8 EFI_IFR_SHIFT_RIGHT_OP = 0x39;
constexpr UINT8 EFI_IFR_ADD_OP = 0x3A;
constexpr UINT8 EFI_IFR_SUBTRACT_OP = 0x3B;
constexpr UINT8 EFI_IFR_MULTIPLY_OP = 0x3C;
constexpr UINT8 EFI_IFR_DIVIDE_OP = 0x3D;
constexpr UINT8 EFI_IFR_MODULO_OP = 0x3E;
constexpr UINT8 EFI_IFR_RULE_REF_OP = 0x3F;
constexpr UINT8 EFI_IFR_QUESTION_REF1_OP = 0x40;
constexpr UINT8 EFI_IFR_QUESTION_REF2_OP = 0x41;
constexpr UINT8 EFI_IFR_UINT8_OP = 0x42;
constexpr UINT8 EFI_IFR_UINT16_OP = 0x43;
constexpr UINT8 EFI_IFR_UINT32_OP = 0x44;
constexpr UINT8 EFI_IFR_UINT64_OP = 0x45;
constexpr UINT8 EFI_IFR_TRUE_OP = 0x46;
constexpr UINT8 EFI_IFR_FALSE_OP = 0x47;
constexpr UINT8 EFI_IFR_TO_UINT_OP = 0x48;
constexpr UINT8 EFI_IFR_TO_STRING_OP = 0x49;
constexpr UINT8 EFI_IFR_TO_BOOLEAN_OP = 0x4A;
constexpr UINT8 EFI_IFR_MID_OP = 0x4B;
constexpr UINT8 EFI_IFR_FIND_OP = 0x4C;
constexpr UINT8 EFI_IFR_TOKEN_OP = 0x4D;
constexpr UINT8 EFI_IFR_STRING_REF1_OP = 0x4E;
constexpr UINT8 EFI_IFR_STRING_REF2_OP = 0x4F;
constexpr UINT8 EFI_IFR_CONDITIONAL_OP = 0x50;
constexpr UINT8 EFI_IFR_QUESTION_REF3_OP = 0x51;
constexpr UINT8 EFI_IFR_ZERO_OP = 0x52;
constexpr UINT8 EFI_IFR_ONE_OP = 0x53;
constexpr UINT8 EFI_IFR_ONES_OP = 0x54;
constexpr UINT8 EFI_IFR_UNDEFINED_OP = 0x55;
constexpr UINT8 EFI_IFR_LENGTH_OP = 0x56;
constexpr UINT8 EFI_IFR_DUP_OP = 0x57;
constexpr UINT8 EFI_IFR_THIS_OP = 0x58;
constexpr UINT8 EFI_IFR_SPAN_OP = 0x59;
constexpr UINT8 EFI_IFR_VALUE_OP = 0x5A;
constexpr UINT8 EFI_IFR_DEFAULT_OP = 0x5B;
constexpr UINT8 EFI_IFR_DEFAULTSTORE_OP = 0x5C;
constexpr UINT8 EFI_IFR_FORM_MAP_OP = 0x5D;
constexpr UINT8 EFI_IFR_CATENATE_OP = 0x5E;
constexpr UINT8 EFI_IFR_GUID_OP = 0x5F;
constexpr UINT8 EFI_IFR_SECURITY_OP = 0x60;
constexpr UINT8 EFI_IFR_MODAL_TAG_OP = 0x61;
constexpr UINT8 EFI_IFR_REFRESH_ID_OP = 0x62;
constexpr UINT8 EFI_IFR_WARNING_IF_OP = 0x63;
constexpr UINT8 EFI_IFR_MATCH2_OP = 0x64;

// ---- Flags ---------------------------------------------------------------
// Question flags (EFI_IFR_QUESTION_HEADER.Flags).
constexpr UINT8 EFI_IFR_FLAG_READ_ONLY = 0x01;
constexpr UINT8 EFI_IFR_FLAG_CALLBACK = 0x04;
constexpr UINT8 EFI_IFR_FLAG_REST_STYLE = 0x08;
constexpr UINT8 EFI_IFR_FLAG_RESET_REQUIRED = 0x10;
constexpr UINT8 EFI_IFR_FLAG_RECONNECT_REQUIRED = 0x40;
constexpr UINT8 EFI_IFR_FLAG_OPTIONS_ONLY = 0x80;

constexpr UINT8 EFI_IFR_FLAGS_HORIZONTAL = 0x01;  // subtitle

// Numeric and one-of: storage size and display format.
constexpr UINT8 EFI_IFR_NUMERIC_SIZE = 0x03;
constexpr UINT8 EFI_IFR_NUMERIC_SIZE_1 = 0x00;
constexpr UINT8 EFI_IFR_NUMERIC_SIZE_2 = 0x01;
constexpr UINT8 EFI_IFR_NUMERIC_SIZE_4 = 0x02;
constexpr UINT8 EFI_IFR_NUMERIC_SIZE_8 = 0x03;
constexpr UINT8 EFI_IFR_DISPLAY = 0x30;
constexpr UINT8 EFI_IFR_DISPLAY_INT_DEC = 0x00;
constexpr UINT8 EFI_IFR_DISPLAY_UINT_DEC = 0x10;
constexpr UINT8 EFI_IFR_DISPLAY_UINT_HEX = 0x20;

constexpr UINT8 EFI_IFR_CHECKBOX_DEFAULT = 0x01;
constexpr UINT8 EFI_IFR_CHECKBOX_DEFAULT_MFG = 0x02;

constexpr UINT8 EFI_IFR_STRING_MULTI_LINE = 0x01;

constexpr UINT8 EFI_IFR_UNIQUE_SET = 0x01;
constexpr UINT8 EFI_IFR_NO_EMPTY_SET = 0x02;

constexpr UINT8 EFI_QF_DATE_YEAR_SUPPRESS = 0x01;
constexpr UINT8 EFI_QF_DATE_MONTH_SUPPRESS = 0x02;
constexpr UINT8 EFI_QF_DATE_DAY_SUPPRESS = 0x04;
constexpr UINT8 EFI_QF_DATE_STORAGE = 0x30;
constexpr UINT8 EFI_QF_TIME_HOUR_SUPPRESS = 0x01;
constexpr UINT8 EFI_QF_TIME_MINUTE_SUPPRESS = 0x02;
constexpr UINT8 EFI_QF_TIME_SECOND_SUPPRESS = 0x04;
constexpr UINT8 EFI_QF_TIME_STORAGE = 0x30;
constexpr UINT8 QF_DATE_STORAGE_NORMAL = 0x00;
constexpr UINT8 QF_DATE_STORAGE_TIME = 0x10;
constexpr UINT8 QF_DATE_STORAGE_WAKEUP = 0x20;
constexpr UINT8 QF_TIME_STORAGE_NORMAL = 0x00;
constexpr UINT8 QF_TIME_STORAGE_TIME = 0x10;
constexpr UINT8 QF_TIME_STORAGE_WAKEUP = 0x20;

// One-of option flags and value types (also the DEFAULT opcode's Type).
constexpr UINT8 EFI_IFR_OPTION_DEFAULT = 0x10;
constexpr UINT8 EFI_IFR_OPTION_DEFAULT_MFG = 0x20;
constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_8 = 0x00;
constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_16 = 0x01;
constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_32 = 0x02;
constexpr UINT8 EFI_IFR_TYPE_NUM_SIZE_64 = 0x03;
constexpr UINT8 EFI_IFR_TYPE_BOOLEAN = 0x04;
constexpr UINT8 EFI_IFR_TYPE_TIME = 0x05;
constexpr UINT8 EFI_IFR_TYPE_DATE = 0x06;
constexpr UINT8 EFI_IFR_TYPE_STRING = 0x07;
constexpr UINT8 EFI_IFR_TYPE_OTHER = 0x08;
constexpr UINT8 EFI_IFR_TYPE_UNDEFINED = 0x09;
constexpr UINT8 EFI_IFR_TYPE_ACTION = 0x0A;
constexpr UINT8 EFI_IFR_TYPE_BUFFER = 0x0B;
constexpr UINT8 EFI_IFR_TYPE_REF = 0x0C;

constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_STANDARD = 0x0000;
constexpr EFI_DEFAULT_ID EFI_HII_DEFAULT_CLASS_MANUFACTURING = 0x0001;

// Scope bit in the second header byte; the low seven bits are the opcode's length.
constexpr UINT8 EFI_IFR_SCOPE_BIT = 0x80;
constexpr UINT8 EFI_IFR_LENGTH_MASK = 0x7F;

// ---- Layouts -------------------------------------------------------------
#pragma pack(push, 1)
struct EFI_IFR_OP_HEADER {
  UINT8 OpCode;
  UINT8 Length : 7;
  UINT8 Scope : 1;
};
static_assert(sizeof(EFI_IFR_OP_HEADER) == 2);

struct EFI_IFR_STATEMENT_HEADER {
  EFI_STRING_ID Prompt;
  EFI_STRING_ID Help;
};
static_assert(sizeof(EFI_IFR_STATEMENT_HEADER) == 4);

struct EFI_IFR_QUESTION_HEADER {
  EFI_IFR_STATEMENT_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  EFI_VARSTORE_ID VarStoreId;
  union {
    EFI_STRING_ID VarName;
    UINT16 VarOffset;
  } VarStoreInfo;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_QUESTION_HEADER) == 11);

struct EFI_HII_TIME {
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
};
static_assert(sizeof(EFI_HII_TIME) == 3);

struct EFI_HII_DATE {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
};
static_assert(sizeof(EFI_HII_DATE) == 4);

struct EFI_HII_REF {
  EFI_QUESTION_ID QuestionId;
  EFI_FORM_ID FormId;
  EFI_GUID FormSetGuid;
  EFI_STRING_ID DevicePath;
};
static_assert(sizeof(EFI_HII_REF) == 22);

union EFI_IFR_TYPE_VALUE {
  UINT8 u8;
  UINT16 u16;
  UINT32 u32;
  UINT64 u64;
  BOOLEAN b;
  EFI_HII_TIME time;
  EFI_HII_DATE date;
  EFI_STRING_ID string;
  EFI_HII_REF ref;
};
static_assert(sizeof(EFI_IFR_TYPE_VALUE) == 22);

struct EFI_IFR_FORM_SET {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_STRING_ID FormSetTitle;
  EFI_STRING_ID Help;
  UINT8 Flags;  // low two bits: number of class GUIDs that follow
  // EFI_GUID ClassGuid[];
};
static_assert(sizeof(EFI_IFR_FORM_SET) == 23);
static_assert(offsetof(EFI_IFR_FORM_SET, Guid) == 2);
static_assert(offsetof(EFI_IFR_FORM_SET, FormSetTitle) == 18);

struct EFI_IFR_END {
  EFI_IFR_OP_HEADER Header;
};

struct EFI_IFR_DEFAULTSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID DefaultName;
  UINT16 DefaultId;
};
static_assert(sizeof(EFI_IFR_DEFAULTSTORE) == 6);

struct EFI_IFR_VARSTORE {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  EFI_VARSTORE_ID VarStoreId;
  UINT16 Size;
  UINT8 Name[1];  // ASCII, NUL-terminated
};
static_assert(sizeof(EFI_IFR_VARSTORE) == 23);

struct EFI_IFR_VARSTORE_EFI {
  EFI_IFR_OP_HEADER Header;
  EFI_VARSTORE_ID VarStoreId;
  EFI_GUID Guid;
  UINT32 Attributes;
  UINT16 Size;
  UINT8 Name[1];
};
static_assert(sizeof(EFI_IFR_VARSTORE_EFI) == 27);

struct EFI_IFR_FORM {
  EFI_IFR_OP_HEADER Header;
  EFI_FORM_ID FormId;
  EFI_STRING_ID FormTitle;
};
static_assert(sizeof(EFI_IFR_FORM) == 6);

struct EFI_IFR_SUBTITLE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_SUBTITLE) == 7);

struct EFI_IFR_TEXT {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_STRING_ID TextTwo;
};
static_assert(sizeof(EFI_IFR_TEXT) == 8);

// Minimum, maximum and step of ONE_OF and NUMERIC; the opcode carries only the member
// its size flag selects, so its length is 14 + 3 × the value width.
union MINMAXSTEP_DATA {
  struct { UINT8 MinValue, MaxValue, Step; } u8;
  struct { UINT16 MinValue, MaxValue, Step; } u16;
  struct { UINT32 MinValue, MaxValue, Step; } u32;
  struct { UINT64 MinValue, MaxValue, Step; } u64;
};
static_assert(sizeof(MINMAXSTEP_DATA) == 24);

struct EFI_IFR_ONE_OF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  MINMAXSTEP_DATA data;
};
static_assert(offsetof(EFI_IFR_ONE_OF, Flags) == 13);
static_assert(sizeof(EFI_IFR_ONE_OF) == 38);

struct EFI_IFR_NUMERIC {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
  MINMAXSTEP_DATA data;
};
static_assert(offsetof(EFI_IFR_NUMERIC, Flags) == 13);
static_assert(sizeof(EFI_IFR_NUMERIC) == 38);

constexpr UINT8 IfrMinMaxStepLength(UINT8 sizeFlag) {
  return static_cast<UINT8>(14 + 3 * (1u << (sizeFlag & EFI_IFR_NUMERIC_SIZE)));
}

// The option carries only as many value bytes as its Type needs (see IfrValueSize).
struct EFI_IFR_ONE_OF_OPTION {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID Option;
  UINT8 Flags;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(offsetof(EFI_IFR_ONE_OF_OPTION, Value) == 6);
static_assert(sizeof(EFI_IFR_ONE_OF_OPTION) == 28);

struct EFI_IFR_CHECKBOX {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_CHECKBOX) == 14);

struct EFI_IFR_STRING {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 MinSize;
  UINT8 MaxSize;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_STRING) == 16);

struct EFI_IFR_PASSWORD {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT16 MinSize;
  UINT16 MaxSize;
};
static_assert(sizeof(EFI_IFR_PASSWORD) == 17);

struct EFI_IFR_ORDERED_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 MaxContainers;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_ORDERED_LIST) == 15);

struct EFI_IFR_DATE {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_DATE) == 14);

struct EFI_IFR_TIME {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  UINT8 Flags;
};
static_assert(sizeof(EFI_IFR_TIME) == 14);

struct EFI_IFR_REF {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
};
static_assert(sizeof(EFI_IFR_REF) == 15);

struct EFI_IFR_REF2 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
};
static_assert(sizeof(EFI_IFR_REF2) == 17);

struct EFI_IFR_REF3 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_FORM_ID FormId;
  EFI_QUESTION_ID QuestionId;
  EFI_GUID FormSetId;
};
static_assert(sizeof(EFI_IFR_REF3) == 33);

struct EFI_IFR_ACTION {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
  EFI_STRING_ID QuestionConfig;
};
static_assert(sizeof(EFI_IFR_ACTION) == 15);

struct EFI_IFR_ACTION_1 {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_QUESTION_HEADER Question;
};
static_assert(sizeof(EFI_IFR_ACTION_1) == 13);

struct EFI_IFR_RESET_BUTTON {
  EFI_IFR_OP_HEADER Header;
  EFI_IFR_STATEMENT_HEADER Statement;
  EFI_DEFAULT_ID DefaultId;
};
static_assert(sizeof(EFI_IFR_RESET_BUTTON) == 8);

struct EFI_IFR_REFRESH {
  EFI_IFR_OP_HEADER Header;
  UINT8 RefreshInterval;
};
static_assert(sizeof(EFI_IFR_REFRESH) == 3);

// DEFAULT carries as many value bytes as its Type needs.
struct EFI_IFR_DEFAULT {
  EFI_IFR_OP_HEADER Header;
  UINT16 DefaultId;
  UINT8 Type;
  EFI_IFR_TYPE_VALUE Value;
};
static_assert(offsetof(EFI_IFR_DEFAULT, Value) == 5);

// Condition scopes: the header alone, the expression follows.
struct EFI_IFR_SUPPRESS_IF {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_GRAY_OUT_IF {
  EFI_IFR_OP_HEADER Header;
};
struct EFI_IFR_DISABLE_IF {
  EFI_IFR_OP_HEADER Header;
};

// Expression opcodes with operands.
struct EFI_IFR_EQ_ID_VAL {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  UINT16 Value;
};
static_assert(sizeof(EFI_IFR_EQ_ID_VAL) == 6);

struct EFI_IFR_EQ_ID_ID {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId1;
  EFI_QUESTION_ID QuestionId2;
};
static_assert(sizeof(EFI_IFR_EQ_ID_ID) == 6);

struct EFI_IFR_EQ_ID_VAL_LIST {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
  UINT16 ListLength;
  UINT16 ValueList[1];  // ListLength values
};
static_assert(sizeof(EFI_IFR_EQ_ID_VAL_LIST) == 8);

struct EFI_IFR_QUESTION_REF1 {
  EFI_IFR_OP_HEADER Header;
  EFI_QUESTION_ID QuestionId;
};
static_assert(sizeof(EFI_IFR_QUESTION_REF1) == 4);

struct EFI_IFR_STRING_REF1 {
  EFI_IFR_OP_HEADER Header;
  EFI_STRING_ID StringId;
};
static_assert(sizeof(EFI_IFR_STRING_REF1) == 4);

struct EFI_IFR_UINT8 {
  EFI_IFR_OP_HEADER Header;
  UINT8 Value;
};
static_assert(sizeof(EFI_IFR_UINT8) == 3);
struct EFI_IFR_UINT16 {
  EFI_IFR_OP_HEADER Header;
  UINT16 Value;
};
static_assert(sizeof(EFI_IFR_UINT16) == 4);
struct EFI_IFR_UINT32 {
  EFI_IFR_OP_HEADER Header;
  UINT32 Value;
};
static_assert(sizeof(EFI_IFR_UINT32) == 6);
struct EFI_IFR_UINT64 {
  EFI_IFR_OP_HEADER Header;
  UINT64 Value;
};
static_assert(sizeof(EFI_IFR_UINT64) == 10);

struct EFI_IFR_GUID {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  // extension data follows
};
static_assert(sizeof(EFI_IFR_GUID) == 18);

// GUID extension opcodes: label (an anchor for run-time form updates), class, subclass.
constexpr EFI_GUID EFI_IFR_TIANO_GUID = {0x0F0B1735, 0x87A0, 0x4193, {0xB2, 0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE}};
constexpr UINT8 EFI_IFR_EXTEND_OP_LABEL = 0x00;
constexpr UINT8 EFI_IFR_EXTEND_OP_BANNER = 0x01;
constexpr UINT8 EFI_IFR_EXTEND_OP_TIMEOUT = 0x02;
constexpr UINT8 EFI_IFR_EXTEND_OP_CLASS = 0x03;
constexpr UINT8 EFI_IFR_EXTEND_OP_SUBCLASS = 0x04;

struct EFI_IFR_GUID_LABEL {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 Number;
};
static_assert(sizeof(EFI_IFR_GUID_LABEL) == 21);

struct EFI_IFR_GUID_CLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 Class;
};
static_assert(sizeof(EFI_IFR_GUID_CLASS) == 21);

struct EFI_IFR_GUID_SUBCLASS {
  EFI_IFR_OP_HEADER Header;
  EFI_GUID Guid;
  UINT8 ExtendOpCode;
  UINT16 SubClass;
};
static_assert(sizeof(EFI_IFR_GUID_SUBCLASS) == 21);
#pragma pack(pop)

// Bytes of value an option or default of the given Type carries (0 for unknown types).
constexpr UINT8 IfrValueSize(UINT8 type) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_8: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_BOOLEAN: return 1;
    case EFI_IFR_TYPE_TIME: return 3;
    case EFI_IFR_TYPE_DATE: return 4;
    case EFI_IFR_TYPE_STRING: return 2;
    case EFI_IFR_TYPE_REF: return 22;
    default: return 0;
  }
}
