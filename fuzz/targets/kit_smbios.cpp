// The platform kit's SMBIOS summary as the firmware's tables reach it: an entry point
// published as a configuration table (3.0 or 2.x, anchor and checksum as the input has them
// or made right), pointing at the structure table, read through PLATFORM_INFO_PROTOCOL; and
// the structure walk over the table bytes directly.
// Input: a flags byte (bit 0: 2.x entry point; bit 1: keep the input's checksum; bit 2: keep
// the input's anchor), the entry point (0x18 or 0x1F bytes), then the structure table.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_platform.h"
#include "lib/globals.h"
#include "platform/kit/kit.h"
#include "velk/setup_forms_platform.h"

namespace {

constexpr EFI_GUID kSmbiosTableGuid = {0xeb9d2d31, 0x2d88, 0x11d3, {0x9a, 0x16, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
constexpr EFI_GUID kSmbios3TableGuid = {0xf2fd1544, 0x9794, 0x4a2c, {0x99, 0x2e, 0xe5, 0xbb, 0xcf, 0x20, 0xe3, 0x94}};

void Put(UINT8* At, UINT64 Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) At[i] = static_cast<UINT8>(Value >> (8 * i));
}

// A copy of Bytes in memory that a 32-bit physical address can name (a 2.x entry point has
// no other kind), ending right before an inaccessible page so that a read past it faults.
class LowCopy {
 public:
  explicit LowCopy(const std::vector<uint8_t>& Bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (Bytes.size() + page - 1) / page * page + page;
    void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<UINT8*>(map);
    mprotect(base_ + size_ - page, page, PROT_NONE);
    data_ = base_ + size_ - page - Bytes.size();
    if (!Bytes.empty()) std::memcpy(data_, Bytes.data(), Bytes.size());
  }
  ~LowCopy() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  UINTN Address() const { return reinterpret_cast<UINTN>(data_); }

 private:
  UINT8* base_ = nullptr;
  UINT8* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::InputReader in(data, size);
  const UINT8 flags = in.Byte();
  const bool legacy = (flags & 1) != 0;
  // Firmware memory around an entry point is readable for any length byte it states.
  std::vector<uint8_t> entry = in.Take(legacy ? 0x1F : 0x18);
  entry.resize(256, 0);
  // The table in a buffer of exactly its size: the walk must stay inside what the entry states.
  const std::vector<uint8_t> rest = in.Rest();
  auto* table = new UINT8[rest.empty() ? 1 : rest.size()];
  std::copy(rest.begin(), rest.end(), table);

  PLATFORM_INFO_RECORD direct;
  KitPlatformRecordFromSmbios(table, rest.size(), &direct);

  bool whole = false;  // the entry point states the whole table
  if (!legacy) {
    if (!(flags & 4)) std::copy_n("_SM3_", 5, entry.begin());
    const UINT32 stated = entry[0x0C] | entry[0x0D] << 8 | entry[0x0E] << 16 | static_cast<UINT32>(entry[0x0F]) << 24;
    whole = stated >= rest.size();
    Put(&entry[0x0C], whole ? rest.size() : stated, 4);
    Put(&entry[0x10], reinterpret_cast<UINTN>(table), 8);
  } else {
    if (!(flags & 4)) std::copy_n("_SM_", 4, entry.begin());
    const UINT16 stated = static_cast<UINT16>(entry[0x16] | entry[0x17] << 8);
    whole = stated >= rest.size();
    Put(&entry[0x16], whole ? rest.size() : stated, 2);
  }
  const LowCopy low(legacy ? rest : std::vector<uint8_t>());
  if (legacy) Put(&entry[0x18], low.Address() <= 0xFFFFFFFFu ? low.Address() : 0, 4);
  if (!(flags & 2)) {
    const UINTN at = legacy ? 4 : 5, length = entry[legacy ? 5 : 6];
    UINT8 sum = 0;
    entry[at] = 0;
    for (UINTN i = 0; i < length; ++i) sum = static_cast<UINT8>(sum + entry[i]);
    entry[at] = static_cast<UINT8>(0 - sum);
  }

  {
    fuzz::FuzzPlatform platform;
    gBS->InstallConfigurationTable(const_cast<EFI_GUID*>(legacy ? &kSmbiosTableGuid : &kSmbios3TableGuid),
                                   entry.data());
    VOID* found = nullptr;
    if (!EFI_ERROR(InstallKitPlatformInfo()) &&
        !EFI_ERROR(gBS->LocateProtocol(const_cast<EFI_GUID*>(&PLATFORM_INFO_PROTOCOL_GUID), nullptr, &found))) {
      PLATFORM_INFO_RECORD record;
      const EFI_STATUS status = static_cast<PLATFORM_INFO_PROTOCOL*>(found)->GetRecord(&record);
      // A right entry point with a right length stating the whole table gives the table's record.
      const bool named = !legacy || low.Address() != 0;
      const bool right = !(flags & 6) && entry[legacy ? 5 : 6] >= (legacy ? 0x1F : 0x18) && whole && named;
      if (right && (EFI_ERROR(status) || std::memcmp(&record, &direct, sizeof record) != 0)) std::abort();
    }
  }
  delete[] table;
  return 0;
}
