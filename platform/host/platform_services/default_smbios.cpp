/*
 * Describes a sample machine as SMBIOS records and installs the setup-forms services in one call.
 * Small helpers fill a RecordBuilder using the field offsets of the SMBIOS structures, and
 * DefaultSmbiosRecords lists the results. Records refer to each other by handle number, so a
 * changed handle must be changed in every record that names it.
 */
#include <cstring>

#include "platform/host/platform_services/platform_services.h"

namespace host {
namespace {

// Fields are placed at their offsets in the record (header included).
class RecordBuilder {
 public:
  // The length counts the 4-byte header, which is kept apart as type and handle, so it must be at
  // least 4. The formatted bytes start at zero, and a field that is not set reads as 0.
  RecordBuilder(UINT8 type, UINT16 handle, size_t length) : record_{type, handle, std::vector<UINT8>(length - 4), {}} {}
  RecordBuilder& Byte(size_t offset, UINT8 v) { return Put(offset, &v, sizeof(v)); }
  RecordBuilder& Word(size_t offset, UINT16 v) { return Put(offset, &v, sizeof(v)); }
  RecordBuilder& Dword(size_t offset, UINT32 v) { return Put(offset, &v, sizeof(v)); }
  // The field receives the string's 1-based number, not its text. Equal texts are not merged: the
  // battery's "Primary", "Velk", "Primary" become strings 1, 2 and 3.
  RecordBuilder& String(size_t offset, const std::string& text) {
    record_.strings.push_back(text);
    return Byte(offset, static_cast<UINT8>(record_.strings.size()));
  }
  SmbiosRecord Build() const { return record_; }

 private:
  // Offset 0x04 lands at formatted[0]. Nothing is bounds-checked, so offset must be at least 4 and
  // offset + n must stay within the record length.
  RecordBuilder& Put(size_t offset, const void* v, size_t n) {
    std::memcpy(record_.formatted.data() + offset - 4, v, n);
    return *this;
  }
  SmbiosRecord record_;
};

// The words at 0x1A, 0x1C and 0x1E are the handles of the L1, L2 and L3 cache records. The bytes
// from 0x23 give 8 cores, 8 enabled and 16 threads.
SmbiosRecord Processor(UINT16 handle, const std::string& socket) {
  return RecordBuilder(4, handle, 0x30)
      .String(0x04, socket)
      .Byte(0x05, 3)
      .String(0x07, "Velk")
      .Dword(0x08, 0x00000671)
      .String(0x10, "Velk V8 Processor 2.40 GHz")
      .Word(0x14, 4700)
      .Word(0x16, 2400)
      .Word(0x1A, 0x0010)
      .Word(0x1C, 0x0012)
      .Word(0x1E, 0x0013)
      .Byte(0x23, 8)
      .Byte(0x24, 8)
      .Byte(0x25, 16)
      .Build();
}

// The size is written as both maximum and installed size. The low three bits of configuration hold
// the level minus one, so 0x0182 is L3. Sizes are in KB unless bit 15 is set, which selects 64 KB
// units: 0x8000 | 192 means 192 * 64 KB = 12 MB.
SmbiosRecord Cache(UINT16 handle, const std::string& name, UINT16 configuration, UINT16 installed, UINT8 type) {
  return RecordBuilder(7, handle, 0x13)
      .String(0x04, name)
      .Word(0x05, configuration)
      .Word(0x07, installed)
      .Word(0x09, installed)
      .Byte(0x11, type)
      .Build();
}

// The word at 0x04 names the memory array, handle 0x0030. The size is in MB, so two modules of
// 8192 make the 16 GB that the array and mapped-range records state in KB.
SmbiosRecord MemoryModule(UINT16 handle, const std::string& locator, const std::string& maker) {
  return RecordBuilder(17, handle, 0x28)
      .Word(0x04, 0x0030)
      .Word(0x0C, 8192)
      .String(0x10, locator)
      .String(0x11, "BANK 0")
      .Word(0x15, 3200)
      .String(0x17, maker)
      .Word(0x20, 3200)
      .Build();
}

}  // namespace

// The battery date packs the year since 1980 from bit 9, the month from bit 5 and the day below:
// 46, 3 and 14 give 0x5C6E.
std::vector<SmbiosRecord> DefaultSmbiosRecords() {
  return {
      RecordBuilder(0, 0x0000, 0x1A).String(0x04, "Velk").String(0x05, "VK1 1.02.03").String(0x08, "11/20/2026")
          .Build(),
      RecordBuilder(1, 0x0001, 0x1B)
          .String(0x04, "Velk")
          .String(0x05, "Velk Book 14")
          .String(0x07, "VK01234567")
          .String(0x19, "VB14-0001")
          .String(0x1A, "Velk Book")
          .Build(),
      RecordBuilder(2, 0x0002, 0x0F).String(0x04, "Velk").String(0x05, "VB14 Board").String(0x07, "CT0123456789").Build(),
      RecordBuilder(3, 0x0003, 0x15).String(0x04, "Velk").Byte(0x05, 10).String(0x08, "").Build(),
      Cache(0x0010, "L1 Cache", 0x0180, 48, 4),
      Cache(0x0011, "L1 Cache", 0x0180, 32, 3),
      Cache(0x0012, "L2 Cache", 0x0181, 1280, 5),
      Cache(0x0013, "L3 Cache", 0x0182, 0x8000 | 192, 5),
      Processor(0x0020, "CPU 1"),
      RecordBuilder(16, 0x0030, 0x17).Byte(0x04, 3).Byte(0x05, 3).Dword(0x07, 16 * 1024 * 1024).Word(0x0D, 2)
          .Build(),
      MemoryModule(0x0040, "Bottom-Slot 1(left)", "Velk Memory"),
      MemoryModule(0x0041, "Bottom-Slot 2(right)", "Velk Memory"),
      RecordBuilder(19, 0x0050, 0x1F).Dword(0x04, 0).Dword(0x08, 16 * 1024 * 1024 - 1).Word(0x0C, 0x0030).Build(),
      RecordBuilder(22, 0x0060, 0x1A)
          .String(0x04, "Primary")
          .String(0x05, "Velk")
          .String(0x08, "Primary")
          .Word(0x10, 1234)
          .Word(0x12, static_cast<UINT16>(((2026 - 1980) << 9) | (3 << 5) | 14))
          .Build(),
  };
}

// An empty optional leaves its service out. A requested SMM model is installed before the
// handlers, because they register with the platform's model.
void InstallSetupFormsPlatform(Platform& platform, const SetupFormsPlatformOptions& options) {
  if (options.platformInfo) InstallPlatformInfo(platform, *options.platformInfo);
  if (options.specialMode) InstallPlatformModeQuery(platform, *options.specialMode);
  if (options.reportGate) InstallReportGate(platform, *options.reportGate);
  if (options.smbios) InstallSmbios(platform, *options.smbios);
  if (options.smm) InstallSmm(platform, *options.smm);
  InstallSetupSmmHandlers(platform, options.smmHandlers);
  InstallStringUpdate(platform, options.stringUpdate);
}

}  // namespace host
