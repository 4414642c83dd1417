#include "lib/print.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/status_text.h"
#include "lib/string_impl.h"
#include "lib/unicode_string.h"

namespace {

using velk::str::CodeOf;

enum SpecFlag : UINT32 {
  kLeft = 1 << 0,
  kZero = 1 << 1,
  kSign = 1 << 2,
  kBlank = 1 << 3,
  kComma = 1 << 4,
  kLong = 1 << 5,
  kPrecision = 1 << 6,
};

// What was parsed between '%' and the type letter. Precision 0 differs from no precision, so
// kPrecision records that one was given.
struct Conversion {
  UINT32 flags = 0;
  UINTN width = 0;
  UINTN precision = 0;
  bool Has(UINT32 flag) const { return (flags & flag) != 0; }
};

// Where formatted characters go: a buffer of `capacity` characters before the terminator,
// or nowhere (buffer NULL) when only the length is wanted.
template <typename Out> class Sink {
 public:
  Sink(Out* buffer, UINTN capacity) : buffer_(buffer), capacity_(capacity) {}
  void Put(UINT32 code) {
    // Characters beyond the capacity are dropped but still counted in needed_, so written_ never
    // exceeds capacity_.
    if (buffer_ != nullptr && written_ < capacity_) buffer_[written_++] = Narrow(code);
    ++needed_;
  }
  void Repeat(UINT32 code, UINTN count) {
    for (UINTN i = 0; i < count; ++i) Put(code);
  }
  UINTN Finish() {
    // Needs one element beyond capacity_, which whoever creates the Sink must set aside.
    if (buffer_ != nullptr) buffer_[written_] = 0;
    return written_;
  }
  UINTN Needed() const { return needed_; }

 private:
  static Out Narrow(UINT32 code) {
    // A CHAR8 result cannot hold codes above 0xFF; they become '?', so one input character remains
    // one output character.
    if constexpr (sizeof(Out) == 1) return static_cast<Out>(code <= 0xFF ? code : '?');
    else return static_cast<Out>(code);
  }
  Out* buffer_;
  UINTN capacity_;
  UINTN written_ = 0;
  UINTN needed_ = 0;
};

// `length` must equal the number of characters putBody emits, or the field comes out with the
// wrong width. Text longer than the width is not cut.
template <typename Out> void PutPadded(Sink<Out>& sink, const Conversion& conv, UINTN length, auto&& putBody) {
  const UINTN pad = conv.width > length ? conv.width - length : 0;
  if (!conv.Has(kLeft)) sink.Repeat(' ', pad);
  putBody();
  if (conv.Has(kLeft)) sink.Repeat(' ', pad);
}

template <typename Out>
void PutNumber(Sink<Out>& sink, UINT64 magnitude, bool negative, UINT32 radix, bool upper, const Conversion& conv) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first and are printed backwards. The largest UINT64 has 20 decimal
  // digits, so 24 suffice for radix 10 and 16.
  char reversed[24];
  UINTN count = 0;
  do {
    reversed[count++] = digitSet[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  // An explicit precision of 0 prints the value 0 as no digits at all; a sign or padding can still
  // appear.
  if (count == 1 && reversed[0] == '0' && conv.Has(kPrecision) && conv.precision == 0) count = 0;

  const bool comma = conv.Has(kComma) && radix == 10;
  // One comma per full group of three behind the leading digits: 7 digits give (7 - 1) / 3 = 2,
  // and 3 digits give none.
  const UINTN commas = (comma && count > 0) ? (count - 1) / 3 : 0;
  const char sign = negative ? '-' : conv.Has(kSign) ? '+' : conv.Has(kBlank) ? ' ' : 0;
  const UINTN signLength = sign != 0 ? 1 : 0;
  UINTN bodyLength = velk::max(count + commas, conv.Has(kPrecision) ? conv.precision : 0);
  // Zero padding widens the body rather than the field, so zeros land after the sign: "%+05d" with
  // 42 has a body of 4 and prints "+0042". Left alignment, a precision or commas turn it off, and
  // blanks fill the width instead.
  if (conv.Has(kZero) && !conv.Has(kLeft) && !conv.Has(kPrecision) && !comma && conv.width > signLength)
    bodyLength = velk::max(bodyLength, conv.width - signLength);

  PutPadded(sink, conv, signLength + bodyLength, [&] {
    if (sign != 0) sink.Put(sign);
    sink.Repeat('0', bodyLength - count - commas);
    for (UINTN i = count; i > 0; --i) {
      sink.Put(reversed[i - 1]);
      // i - 1 digits are still to come, so 1234567 gets its commas at i = 7 and i = 4:
      // "1,234,567".
      if (comma && i > 1 && (i - 1) % 3 == 0) sink.Put(',');
    }
  });
}

template <typename Out, typename In> void PutText(Sink<Out>& sink, const In* text, const Conversion& conv) {
  // The length is fixed before padding: "%5.3a" with "abcdef" takes 3 characters and puts 2 blanks
  // before them.
  const UINTN length =
      conv.Has(kPrecision) ? velk::str::LengthBounded(text, conv.precision) : velk::str::Length(text);
  PutPadded(sink, conv, length, [&] {
    for (UINTN i = 0; i < length; ++i) sink.Put(CodeOf(text[i]));
  });
}

// Small fixed texts (GUIDs, times, status codes) are built here before padding.
struct TextBuffer {
  // There is no bounds check in Put; the longest text built here is a GUID of 36 characters plus
  // the terminator.
  CHAR8 text[48];
  UINTN length = 0;
  void Put(char c) { text[length++] = c; }
  // Keeps just the low `digits` nibbles: Hex(0x1AB, 2) gives "AB".
  void Hex(UINT64 value, UINTN digits) {
    for (UINTN i = digits; i > 0; --i) Put("0123456789ABCDEF"[(value >> ((i - 1) * 4)) & 0xF]);
  }
  // `digits` is a minimum here, so 7 with 2 digits gives "07", while a larger value is written in
  // full.
  void Decimal(UINT64 value, UINTN digits) {
    char reversed[20];
    UINTN count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (UINTN i = count; i < digits; ++i) Put('0');
    while (count > 0) Put(reversed[--count]);
  }
  const CHAR8* Terminated() {
    text[length] = 0;
    return text;
  }
};

const CHAR8* GuidText(TextBuffer& out, const EFI_GUID& guid) {
  out.Hex(guid.Data1, 8);
  out.Put('-');
  out.Hex(guid.Data2, 4);
  out.Put('-');
  out.Hex(guid.Data3, 4);
  out.Put('-');
  // Data4 is printed byte by byte, with the last dash after its second byte, giving groups of 4
  // and 12 digits.
  for (UINTN i = 0; i < 8; ++i) {
    if (i == 2) out.Put('-');
    out.Hex(guid.Data4[i], 2);
  }
  return out.Terminated();
}

const CHAR8* TimeText(TextBuffer& out, const EFI_TIME& time) {
  out.Decimal(time.Month, 2);
  out.Put('/');
  out.Decimal(time.Day, 2);
  out.Put('/');
  out.Decimal(time.Year, 4);
  out.Put(' ');
  out.Put(' ');
  out.Decimal(time.Hour, 2);
  out.Put(':');
  out.Decimal(time.Minute, 2);
  return out.Terminated();
}

const CHAR8* StatusText(TextBuffer& out, EFI_STATUS status) {
  // A known status returns its name and leaves `out` unused; others become 16 hex digits.
  if (const CHAR8* name = EfiStatusName(status)) return name;
  out.Hex(status, 16);
  return out.Terminated();
}

UINT64 Magnitude(INT64 value) {
  // Negating the lowest INT64 directly would overflow. Adding 1 first gives -(2^63 - 1), which can
  // be negated, and the missing 1 is added back as unsigned.
  return value < 0 ? static_cast<UINT64>(-(value + 1)) + 1 : static_cast<UINT64>(value);
}

template <typename Fmt> UINTN ReadNumber(const Fmt*& f) {
  UINTN n = 0;
  while (velk::str::IsDecimalDigit(*f)) n = n * 10 + static_cast<UINTN>(*f++ - '0');
  return n;
}

// Formats into `sink`. `args` is consumed.
template <typename Out, typename Fmt> void Format(Sink<Out>& sink, const Fmt* f, va_list args) {
  if (f == nullptr) return;
  while (*f != 0) {
    if (*f != '%') {
      sink.Put(CodeOf(*f++));
      continue;
    }
    const Fmt* start = f++;
    Conversion conv;
    for (bool more = true; more; ) {
      switch (*f) {
        case '-': conv.flags |= kLeft; ++f; break;
        case '+': conv.flags |= kSign; ++f; break;
        case ' ': conv.flags |= kBlank; ++f; break;
        case ',': conv.flags |= kComma; ++f; break;
        case '0': conv.flags |= kZero; ++f; break;
        default: more = false;
      }
    }
    if (*f == '*') {
      const int width = va_arg(args, int);
      if (width < 0) conv.flags |= kLeft;
      conv.width = static_cast<UINTN>(width < 0 ? -static_cast<INT64>(width) : width);
      ++f;
    } else {
      conv.width = ReadNumber(f);
    }
    if (*f == '.') {
      ++f;
      conv.flags |= kPrecision;
      if (*f == '*') {
        const int precision = va_arg(args, int);
        conv.precision = precision < 0 ? 0 : static_cast<UINTN>(precision);
        ++f;
      } else {
        conv.precision = ReadNumber(f);
      }
    }
    while (*f == 'l' || *f == 'L') {
      conv.flags |= kLong;
      ++f;
    }
    TextBuffer scratch;
    switch (*f) {
      case 'd':
      case 'i': {
        const INT64 v = conv.Has(kLong) ? va_arg(args, INT64) : va_arg(args, int);
        PutNumber(sink, Magnitude(v), v < 0, 10, false, conv);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const UINT64 v = conv.Has(kLong) ? va_arg(args, UINT64) : va_arg(args, unsigned int);
        conv.flags &= ~(kSign | kBlank);
        if (*f == 'X') conv.flags |= kZero;
        PutNumber(sink, v, false, *f == 'u' ? 10 : 16, true, conv);
        break;
      }
      case 'p': {
        const auto v = reinterpret_cast<UINTN>(va_arg(args, const VOID*));
        conv.flags = (conv.flags & kLeft) | kZero;
        conv.width = velk::max<UINTN>(conv.width, sizeof(VOID*) * 2);
        PutNumber(sink, v, false, 16, true, conv);
        break;
      }
      case 'c': {
        const CHAR16 text[2] = {static_cast<CHAR16>(va_arg(args, int) & 0xFFFF), 0};
        conv.flags &= ~kPrecision;
        PutText(sink, text, conv);
        break;
      }
      case 's':
      case 'S': {
        const CHAR16* text = va_arg(args, const CHAR16*);
        if (text != nullptr) PutText(sink, text, conv);
        else PutText(sink, "<null string>", conv);
        break;
      }
      case 'a': {
        const CHAR8* text = va_arg(args, const CHAR8*);
        PutText(sink, text != nullptr ? text : "<null string>", conv);
        break;
      }
      case 'g': {
        // GUIDs inside device-path nodes and packages sit at any address: read them bytewise.
        const VOID* guid = va_arg(args, const VOID*);
        EFI_GUID aligned;
        if (guid != nullptr) CopyMem(&aligned, guid, sizeof(aligned));
        PutText(sink, guid != nullptr ? GuidText(scratch, aligned) : "<null guid>", conv);
        break;
      }
      case 't': {
        const EFI_TIME* time = va_arg(args, const EFI_TIME*);
        PutText(sink, time != nullptr ? TimeText(scratch, *time) : "<null time>", conv);
        break;
      }
      case 'r':
        PutText(sink, StatusText(scratch, va_arg(args, EFI_STATUS)), conv);
        break;
      case '%':
        sink.Put('%');
        break;
      case 0:  // the format ends inside a specifier: copy what there is
        while (start != f) sink.Put(CodeOf(*start++));
        return;
      default:
        while (start != f + 1) sink.Put(CodeOf(*start++));
        break;
    }
    ++f;
  }
}

template <typename Out, typename Fmt>
UINTN PrintToBuffer(Out* buffer, UINTN bufferSize, const Fmt* format, va_list args) {
  if (buffer == nullptr || bufferSize < sizeof(Out)) return 0;
  // bufferSize is in bytes: 10 bytes of CHAR16 hold 5 elements, 4 characters and the terminator.
  Sink<Out> sink(buffer, bufferSize / sizeof(Out) - 1);
  Format(sink, format, args);
  return sink.Finish();
}

template <typename Fmt> UINTN PrintLength(const Fmt* format, va_list args) {
  // Without a buffer nothing is stored, so the output type does not affect the count.
  Sink<CHAR16> sink(nullptr, 0);
  Format(sink, format, args);
  return sink.Needed();
}

template <typename Out> EFI_STATUS ValueToString(Out* buffer, UINTN bufferSize, UINTN flags, INT64 value, UINTN width) {
  constexpr UINTN kMaxWidth = 38;
  if (buffer == nullptr || (flags & ~(LEFT_JUSTIFY | COMMA_TYPE | PREFIX_ZERO | RADIX_HEX)) != 0 ||
      ((flags & COMMA_TYPE) != 0 && (flags & RADIX_HEX) != 0) || width >= kMaxWidth)
    return EFI_INVALID_PARAMETER;
  Conversion conv;
  conv.width = width;
  if (flags & LEFT_JUSTIFY) conv.flags |= kLeft;
  if (flags & COMMA_TYPE) conv.flags |= kComma;
  if ((flags & PREFIX_ZERO) && !(flags & LEFT_JUSTIFY)) conv.flags |= kZero;
  const bool hex = (flags & RADIX_HEX) != 0;
  // Hex shows the two's complement bits, so -1 becomes sixteen F digits and has no sign.
  const UINT64 magnitude = hex ? static_cast<UINT64>(value) : Magnitude(value);
  const bool negative = !hex && value < 0;

  // A counting pass comes first, so a buffer that is too small is left untouched. For example,
  // -1234 with COMMA_TYPE is "-1,234", 6 characters, and needs 14 bytes as CHAR16.
  Sink<Out> counter(nullptr, 0);
  PutNumber(counter, magnitude, negative, hex ? 16 : 10, true, conv);
  if ((counter.Needed() + 1) * sizeof(Out) > bufferSize) return EFI_BUFFER_TOO_SMALL;
  Sink<Out> sink(buffer, counter.Needed());
  PutNumber(sink, magnitude, negative, hex ? 16 : 10, true, conv);
  sink.Finish();
  return EFI_SUCCESS;
}

}  // namespace

UINTN UnicodeVSPrint(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, va_list Marker) {
  return PrintToBuffer(StartOfBuffer, BufferSize, FormatString, Marker);
}
UINTN UnicodeVSPrintAsciiFormat(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString,
                                va_list Marker) {
  return PrintToBuffer(StartOfBuffer, BufferSize, FormatString, Marker);
}
UINTN AsciiVSPrint(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, va_list Marker) {
  return PrintToBuffer(StartOfBuffer, BufferSize, FormatString, Marker);
}
UINTN AsciiVSPrintUnicodeFormat(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString,
                                va_list Marker) {
  return PrintToBuffer(StartOfBuffer, BufferSize, FormatString, Marker);
}

UINTN UnicodeSPrint(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, ...) {
  va_list marker;
  va_start(marker, FormatString);
  const UINTN n = UnicodeVSPrint(StartOfBuffer, BufferSize, FormatString, marker);
  va_end(marker);
  return n;
}
UINTN UnicodeSPrintAsciiFormat(CHAR16* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, ...) {
  va_list marker;
  va_start(marker, FormatString);
  const UINTN n = UnicodeVSPrintAsciiFormat(StartOfBuffer, BufferSize, FormatString, marker);
  va_end(marker);
  return n;
}
UINTN AsciiSPrint(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR8* FormatString, ...) {
  va_list marker;
  va_start(marker, FormatString);
  const UINTN n = AsciiVSPrint(StartOfBuffer, BufferSize, FormatString, marker);
  va_end(marker);
  return n;
}
UINTN AsciiSPrintUnicodeFormat(CHAR8* StartOfBuffer, UINTN BufferSize, const CHAR16* FormatString, ...) {
  va_list marker;
  va_start(marker, FormatString);
  const UINTN n = AsciiVSPrintUnicodeFormat(StartOfBuffer, BufferSize, FormatString, marker);
  va_end(marker);
  return n;
}

UINTN SPrintLength(const CHAR16* FormatString, va_list Marker) { return PrintLength(FormatString, Marker); }
UINTN SPrintLengthAsciiFormat(const CHAR8* FormatString, va_list Marker) { return PrintLength(FormatString, Marker); }

CHAR16* CatSPrint(const CHAR16* String, const CHAR16* FormatString, ...) {
  va_list measure, print;
  va_start(measure, FormatString);
  // Measuring uses up its argument list, so the copy for printing must be taken before
  // SPrintLength runs.
  va_copy(print, measure);
  const UINTN added = SPrintLength(FormatString, measure);
  va_end(measure);
  const UINTN base = StrLen(String);
  const UINTN size = (base + added + 1) * sizeof(CHAR16);
  // Plain AllocatePool is enough: the prefix and the formatted text fill the buffer, and printing
  // writes the terminator.
  auto* result = static_cast<CHAR16*>(AllocatePool(size));
  if (result != nullptr) {
    CopyMem(result, String, base * sizeof(CHAR16));
    UnicodeVSPrint(result + base, (added + 1) * sizeof(CHAR16), FormatString, print);
  }
  va_end(print);
  return result;
}

EFI_STATUS UnicodeValueToStringS(CHAR16* Buffer, UINTN BufferSize, UINTN Flags, INT64 Value, UINTN Width) {
  return ValueToString(Buffer, BufferSize, Flags, Value, Width);
}
EFI_STATUS AsciiValueToStringS(CHAR8* Buffer, UINTN BufferSize, UINTN Flags, INT64 Value, UINTN Width) {
  return ValueToString(Buffer, BufferSize, Flags, Value, Width);
}
