#include "platform/host/variables/variable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/host/core/crc32.h"

namespace host {
namespace {

// Layout (all integers little-endian):
//   "VELKVARS"  u32 version  u32 count
//   count x { u32 attributes, 16-byte GUID, u32 nameChars, u32 dataSize, name (UTF-16), data }
//   u32 CRC-32 of every byte before it
constexpr char kMagic[8] = {'V', 'E', 'L', 'K', 'V', 'A', 'R', 'S'};
constexpr UINT32 kVersion = 1;

// Shifts instead of copying memory, so the file is little-endian on a host of any byte order:
// 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<UINT8>& out, UINT32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UINT8>(v >> (8 * i)));
}
void PutU16(std::vector<UINT8>& out, UINT16 v) {
  out.push_back(static_cast<UINT8>(v));
  out.push_back(static_cast<UINT8>(v >> 8));
}

std::string Hex(UINT32 v) {
  char text[9];
  std::snprintf(text, sizeof(text), "%X", v);
  return text;
}

// Cursor over the bytes before end. It keeps references to the buffer and the path, so both must
// outlive it; a read that would pass end throws before touching the data.
class Reader {
 public:
  Reader(const std::vector<UINT8>& bytes, size_t end, const std::filesystem::path& file)
      : bytes_(bytes), end_(end), file_(file) {}
  UINT32 U32() {
    Need(4, "a number");
    UINT32 v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<UINT32>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  UINT16 U16() {
    Need(2, "a number");
    UINT16 v = static_cast<UINT16>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  void Bytes(UINT8* out, size_t n, const char* what) {
    Need(n, what);
    if (n) std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
  }
  size_t Remaining() const { return end_ - pos_; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("variable file " + file_.string() + " is damaged: " + what + " at byte " +
                             std::to_string(pos_));
  }

 private:
  void Need(size_t n, const char* what) const {
    // Compares with what is left instead of adding n to pos_, which could wrap for a large n.
    if (Remaining() < n) Fail(std::string("truncated ") + what);
  }
  const std::vector<UINT8>& bytes_;
  size_t end_;
  size_t pos_ = 0;
  const std::filesystem::path& file_;
};

}  // namespace

std::vector<VariableRecord> ReadVariableFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open variable file " + file.string());
  std::vector<UINT8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read variable file " + file.string());

  constexpr size_t kHeaderSize = sizeof(kMagic) + 8;
  if (bytes.size() < kHeaderSize + 4 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
    throw std::runtime_error("variable file " + file.string() + " is not a variable file (bad header)");
  const size_t crcAt = bytes.size() - 4;
  UINT32 storedCrc = 0;
  for (int i = 0; i < 4; ++i) storedCrc |= static_cast<UINT32>(bytes[crcAt + i]) << (8 * i);
  if (storedCrc != Crc32(bytes.data(), crcAt))
    throw std::runtime_error("variable file " + file.string() + " is damaged: checksum mismatch");

  Reader r(bytes, crcAt, file);
  UINT8 magic[sizeof(kMagic)];
  r.Bytes(magic, sizeof(magic), "header");
  const UINT32 version = r.U32();
  if (version != kVersion)
    throw std::runtime_error("variable file " + file.string() + " has unsupported version " + std::to_string(version));
  const UINT32 count = r.U32();
  std::vector<VariableRecord> records;
  UINT64 used = 0;  // as the store counts it against its capacity
  for (UINT32 i = 0; i < count; ++i) {
    VariableRecord rec;
    rec.attributes = r.U32();
    rec.guid.Data1 = r.U32();
    rec.guid.Data2 = r.U16();
    rec.guid.Data3 = r.U16();
    r.Bytes(rec.guid.Data4, 8, "GUID");
    const UINT32 nameChars = r.U32();
    const UINT32 dataSize = r.U32();
    if (nameChars == 0) r.Fail("empty variable name");
    if (static_cast<UINT64>(nameChars) * 2 + dataSize > r.Remaining()) r.Fail("record larger than the file");
    for (UINT32 c = 0; c < nameChars; ++c) rec.name.push_back(static_cast<char16_t>(r.U16()));
    // Only what SetVariable itself would have stored: the file is written by no one else.
    if (EFI_ERROR(VariableStore::CheckStoredVariable(rec.name, rec.attributes, dataSize)) ||
        (rec.attributes & EFI_VARIABLE_NON_VOLATILE) == 0)
      r.Fail("record " + std::to_string(i) + " (attributes 0x" + Hex(rec.attributes) + ", " + std::to_string(nameChars) +
             " name characters, " + std::to_string(dataSize) + " data bytes) is not a variable SetVariable stores");
    used += (static_cast<UINT64>(nameChars) + 1) * sizeof(CHAR16) + dataSize;
    if (used > VariableStore::kNonVolatileCapacity) r.Fail("more variables than the store holds");
    rec.data.resize(dataSize);
    r.Bytes(rec.data.data(), dataSize, "data");
    records.push_back(std::move(rec));
  }
  if (r.Remaining() != 0) r.Fail("trailing bytes after the last record");
  return records;
}

bool WriteVariableFile(const std::filesystem::path& file, const std::vector<const VariableRecord*>& records) {
  std::vector<UINT8> out(kMagic, kMagic + sizeof(kMagic));
  PutU32(out, kVersion);
  PutU32(out, static_cast<UINT32>(records.size()));
  for (const VariableRecord* rec : records) {
    PutU32(out, rec->attributes);
    PutU32(out, rec->guid.Data1);
    PutU16(out, rec->guid.Data2);
    PutU16(out, rec->guid.Data3);
    out.insert(out.end(), rec->guid.Data4, rec->guid.Data4 + 8);
    PutU32(out, static_cast<UINT32>(rec->name.size()));
    PutU32(out, static_cast<UINT32>(rec->data.size()));
    for (char16_t c : rec->name) PutU16(out, static_cast<UINT16>(c));
    out.insert(out.end(), rec->data.begin(), rec->data.end());
  }
  // The checksum is computed before PutU32 appends it, so it covers all the bytes up to itself.
  PutU32(out, Crc32(out.data(), out.size()));

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path temp = file.string() + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; an error or
  // a zero result ends it and leaves written short.
  while (written < out.size()) {
    const ssize_t n = ::write(fd, out.data() + written, out.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The data must be flushed before the rename makes it the current file.
  const bool ok = written == out.size() && ::fsync(fd) == 0;
  // close comes first so the descriptor is released whatever happened before; the rename runs only
  // if everything up to it succeeded.
  if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace host
