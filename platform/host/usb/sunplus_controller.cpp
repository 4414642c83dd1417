#include "platform/host/usb/sunplus_controller.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <openssl/sha.h>

#include "platform/host/platform.h"

namespace host {
namespace {

constexpr UINT8 kGetLen = 0x85;
constexpr UINT8 kGetInfo = 0x86;
constexpr UINT8 kGetCur = 0x81;
constexpr UINT8 kSetCur = 0x01;
constexpr UINT16 kSpiData = 0x2C24;
constexpr UINT16 kSpiControl = 0x2C25;
constexpr UINT16 kSpiWriteLength = 0x2C26;
constexpr UINT16 kSpiReadLength = 0x2C27;
constexpr size_t kSectorSize = 4096;
constexpr UINT16 kHandshake = 0x6000;
constexpr UINT16 kModeRegister = 0x20D8;
constexpr UINT16 kDualImageRegister = 0x20D9;
constexpr UINT16 kLinkRegister = 0x20DC;
constexpr UINT16 kPortRegister = 0x20DD;
constexpr UINT32 kBankMemory = 0x806000;
constexpr size_t kBankRevisionAt = 0x6000;

// Capacity named by the third JEDEC ID byte (2^n bytes); 0x10..0x18 are the parts modelled.
size_t CapacityOf(const std::array<UINT8, 3>& id) {
  if (id[2] < 0x10 || id[2] > 0x18) throw std::invalid_argument("JEDEC capacity byte out of the modelled range");
  return size_t{1} << id[2];
}

EFI_USB_DEVICE_DESCRIPTOR DescriptorOf(const SunplusControllerConfig& config) {
  return {18, USB_DESC_TYPE_DEVICE, 0x0200, 0xEF, 0x02, 0x01, 64, config.idVendor, config.idProduct, config.bcdDevice,
          1, 2, 0, 1};
}

UINT32 Le32(const UINT8* bytes) {
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<UINT32>(bytes[3]) << 24);
}

UINT16 Be16(const std::vector<UINT8>& bytes, size_t at) { return static_cast<UINT16>((bytes[at] << 8) | bytes[at + 1]); }

void PutLe16(std::vector<UINT8>& bytes, size_t at, UINT16 value) {
  bytes[at] = static_cast<UINT8>(value);
  bytes[at + 1] = static_cast<UINT8>(value >> 8);
}

// Where the firmware in `flash` keeps its idVendor, idProduct and bcdDevice words.
std::optional<size_t> IdWordsOf(const SunplusControllerConfig& config, const std::vector<UINT8>& flash) {
  if (config.idTableStep) {
    if (flash.size() < 6) return std::nullopt;
    const size_t entry = static_cast<size_t>(Be16(flash, 4)) + *config.idTableStep;
    if (entry + 2 > flash.size()) return std::nullopt;
    return static_cast<size_t>(Be16(flash, entry)) + 10;
  }
  return config.idWordsAt;
}

}  // namespace

std::vector<UINT8> MakeSunplusImage(UINT16 idVendor, UINT16 idProduct, UINT16 bcdDevice) {
  constexpr size_t kTable = 0x40;
  constexpr size_t kDescriptor = 0x200;
  std::vector<UINT8> image(32 * 1024);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<UINT8>(i * 7 + 3);
  image[0] = 0x89;
  image[1] = 0x16;
  image[26497] = 0;  // not the marker of the older header variant
  PutSunplusIdsByTable(image, SUNPLUS_DESCRIBED_TABLE_STEP, idVendor, idProduct, bcdDevice, kTable, kDescriptor);
  return image;
}

void PutSunplusIdsByTable(std::vector<UINT8>& image, size_t step, UINT16 idVendor, UINT16 idProduct,
                          UINT16 bcdDevice, size_t table, size_t descriptor) {
  image[4] = static_cast<UINT8>(table >> 8);
  image[5] = static_cast<UINT8>(table);
  image[table + step] = static_cast<UINT8>(descriptor >> 8);
  image[table + step + 1] = static_cast<UINT8>(descriptor);
  PutLe16(image, descriptor + 10, idVendor);
  PutLe16(image, descriptor + 12, idProduct);
  PutLe16(image, descriptor + 14, bcdDevice);
}

SunplusController::SunplusController(const SunplusControllerConfig& config)
    : UsbDevice(DescriptorOf(config),
                CameraConfiguration(SUNPLUS_UNIT_GUID, static_cast<UINT8>(config.unitAddress >> 8),
                                    {0x02, 0x03, 0x07, 0x08, 0x09, 0x0D, 0x0E, 0x0F, 0x10, 0x1A, 0x1B, 0x1F}), config.position),
      config_(config),
      flash_(CapacityOf(config.jedecId), 0xFF),
      registers_(config.registers),
      status_(config.flashStatus) {
  std::copy_n(config.firmware.begin(), std::min(config.firmware.size(), flash_.size()), flash_.begin());
}

// A plain lookup in which unset registers read as 0. It takes no byte from the SPI reply queue,
// unlike ReadRegister.
UINT8 SunplusController::Register(UINT16 address) const {
  auto it = registers_.find(address);
  return it == registers_.end() ? 0 : it->second;
}

void SunplusController::Reenumerate() {
  const std::optional<size_t> at = IdWordsOf(config_, flash_);
  if (!at || *at + 6 > flash_.size()) return;
  const UINT8* words = flash_.data() + *at;
  Descriptor().IdVendor = static_cast<UINT16>(words[0] | (words[1] << 8));
  Descriptor().IdProduct = static_cast<UINT16>(words[2] | (words[3] << 8));
  Descriptor().BcdDevice = static_cast<UINT16>(words[4] | (words[5] << 8));
}

// Serves as the list of known selectors as well as their lengths: nullopt makes ClassRequest
// refuse the request. A new control needs an entry here as well as in SetCurrent or GetCurrent.
std::optional<UINT16> SunplusController::ControlLength(UINT8 selector) const {
  switch (selector) {
    case 0x02: return 2;                          // register address
    case 0x03: return 1;                          // register data
    case 0x07: case 0x08: case 0x09: case 0x10: return 1;  // SPI set-up index/value, program mode
    case 0x0D: case 0x0E: case 0x1A: case 0x1B: return 4;  // erase, flash address, memory address/data
    case 0x0F: return config_.chunkSize;            // flash data
    case 0x1F: return 32;                         // digest
    default: return std::nullopt;
  }
}

EFI_STATUS SunplusController::ClassRequest(const EFI_USB_DEVICE_REQUEST& request, UINT8* data, size_t length) {
  if ((request.RequestType & 0x60) != USB_REQ_TYPE_CLASS || request.Index != config_.unitAddress)
    return EFI_DEVICE_ERROR;
  const UINT8 selector = request.Value >> 8;
  const std::optional<UINT16> controlLength = ControlLength(selector);
  if (!controlLength) return EFI_DEVICE_ERROR;
  const bool in = (request.RequestType & USB_REQ_TYPE_DIR_IN) != 0;
  if (in && request.Request == kGetLen) {
    if (length != 2) return EFI_DEVICE_ERROR;
    data[0] = static_cast<UINT8>(*controlLength);
    data[1] = static_cast<UINT8>(*controlLength >> 8);
    return EFI_SUCCESS;
  }
  if (in && request.Request == kGetInfo) {  // GET_INFO: the control supports GET and SET
    if (length != 1) return EFI_DEVICE_ERROR;
    data[0] = 0x03;
    return EFI_SUCCESS;
  }
  // Every control moves exactly its length: a request of any other wLength stalls.
  if (length != *controlLength) return EFI_DEVICE_ERROR;
  if (in && request.Request == kGetCur) return GetCurrent(selector, data, length);
  if (!in && request.Request == kSetCur) return SetCurrent(selector, data, length);
  return EFI_DEVICE_ERROR;
}

EFI_STATUS SunplusController::SetCurrent(UINT8 selector, const UINT8* data, size_t length) {
  const bool flashRequest = selector == 0x0D || selector == 0x0E || selector == 0x0F;
  if (flashRequest && SpiBusy()) return EFI_DEVICE_ERROR;
  switch (selector) {
    case 0x02: registerAddress_ = static_cast<UINT16>(data[0] | (data[1] << 8)); return EFI_SUCCESS;
    case 0x03: WriteRegister(registerAddress_, data[0]); return EFI_SUCCESS;
    case 0x07: spiIndex_ = data[0]; return EFI_SUCCESS;
    case 0x08:
      if (spiIndex_ < 1 || spiIndex_ > 12) return EFI_DEVICE_ERROR;
      spiSetup[spiIndex_ - 1] = data[0];
      return EFI_SUCCESS;
    case 0x10: spiSetup[12] = data[0]; return EFI_SUCCESS;
    case 0x09: programMode = data[0] == 1; return EFI_SUCCESS;
    case 0x0D: {
      const UINT32 address = Le32(data);
      if (address % kSectorSize != 0 || address >= flash_.size()) return EFI_DEVICE_ERROR;
      if (!Protected()) std::fill_n(flash_.begin() + address, std::min(kSectorSize, flash_.size() - address), 0xFF);
      ++sectorErases;
      busyUntil_ = Platform::Current().Now() + static_cast<UINT64>(config_.sectorEraseUs) * 10;
      return EFI_SUCCESS;
    }
    case 0x0E: flashAddress_ = Le32(data); return EFI_SUCCESS;
    case 0x0F:
      if (flashAddress_ > flash_.size() || length > flash_.size() - flashAddress_) return EFI_DEVICE_ERROR;
      flashWriteLog.emplace_back(flashAddress_, std::vector<UINT8>(data, data + length));
      // Programming only clears bits; a protected array keeps what it holds.
      if (!Protected())
        for (size_t i = 0; i < length; ++i) flash_[flashAddress_ + i] &= data[i];
      if (armed_) {
        if (writtenTo_ == 0) writtenFrom_ = flashAddress_;
        writtenFrom_ = std::min<size_t>(writtenFrom_, flashAddress_);
        writtenTo_ = std::max<size_t>(writtenTo_, flashAddress_ + length);
      }
      if (corruptWriteAt && *corruptWriteAt >= flashAddress_ && *corruptWriteAt < flashAddress_ + length)
        flash_[*corruptWriteAt] ^= 0x01;
      ++flashWrites;
      busyUntil_ = Platform::Current().Now() + static_cast<UINT64>(config_.chunkProgramUs) * 10;
      return EFI_SUCCESS;
    case 0x1A: memoryAddress_ = Le32(data); return EFI_SUCCESS;
    case 0x1F: std::memcpy(digest_.data(), data, digest_.size()); return EFI_SUCCESS;
    default: return EFI_DEVICE_ERROR;
  }
}

EFI_STATUS SunplusController::GetCurrent(UINT8 selector, UINT8* data, size_t length) {
  if (selector == 0x0F && SpiBusy()) return EFI_DEVICE_ERROR;
  switch (selector) {
    case 0x03: data[0] = ReadRegister(registerAddress_); return EFI_SUCCESS;
    case 0x0F:
      if (flashAddress_ > flash_.size() || length > flash_.size() - flashAddress_) return EFI_DEVICE_ERROR;
      std::memcpy(data, flash_.data() + flashAddress_, length);
      return EFI_SUCCESS;
    case 0x1B: {
      if (memoryAddress_ == kBankMemory && (Register(kDualImageRegister) & 0x80) != 0) {
        const std::array<UINT8, 4> running = RunningBankMemory();
        std::memcpy(data, running.data(), 4);
        return EFI_SUCCESS;
      }
      auto it = config_.memory.find(memoryAddress_);
      if (it == config_.memory.end()) return EFI_DEVICE_ERROR;
      std::memcpy(data, it->second.data(), 4);
      return EFI_SUCCESS;
    }
    default: return EFI_DEVICE_ERROR;
  }
}

UINT8 SunplusController::ReadRegister(UINT16 address) {
  if (address == kSpiControl) return SpiBusy() ? 0x80 : 0x00;
  if (address == kSpiData) {
    if (spiIn_.empty()) return 0xFF;
    const UINT8 value = spiIn_.front();
    spiIn_.pop_front();
    return value;
  }
  return Register(address);
}

void SunplusController::WriteRegister(UINT16 address, UINT8 value) {
  if (address == kSpiData) {
    spiOut_.push_back(value);
    return;
  }
  if (address == kSpiControl) {
    if (value == 0x10) {
      spiOut_.clear();
      spiIn_.clear();
    } else if (value == 0x01) {
      RunSpiCommand();
    }
    return;
  }
  if (address == kModeRegister && value == 0x5A) {
    registers_[address] = value;
    SwitchMode();
    return;
  }
  if (address == kHandshake) {
    if (value == 1) {
      armed_ = true;
      writtenFrom_ = writtenTo_ = 0;
      registers_[address] = 1;
    } else if (value == 0 && armed_) {
      Commit();
    }
    return;
  }
  registers_[address] = value;
}

void SunplusController::Commit() {
  armed_ = false;
  // Rounds up to whole kilobytes: 1500 written bytes are hashed as 2048. The digest therefore
  // covers bytes after the written data as they stand in flash, and the host must hash the same
  // padding.
  const size_t length = (writtenTo_ - writtenFrom_ + 1023) / 1024 * 1024;
  std::array<UINT8, 32> digest{};
  if (writtenTo_ > writtenFrom_ && writtenFrom_ + length <= flash_.size())
    SHA256(flash_.data() + writtenFrom_, length, digest.data());
  if (writtenTo_ == writtenFrom_ || digest != digest_ || std::memcmp(flash_.data(), "SBNK", 4) != 0) {
    ++rejectedCommits;
    registers_[kHandshake] = 2;  // stays non-zero: the write was refused
    return;
  }
  UINT16 versions[2];
  UINT32 offsets[2];
  std::memcpy(versions, flash_.data() + 4, sizeof(versions));
  std::memcpy(offsets, flash_.data() + 8, sizeof(offsets));
  // The bank that starts exactly where the write started gets one more than the higher version:
  // with versions 3 and 5, a write to bank 0 makes it 6. If neither offset matches, the versions
  // stay as they are, yet the write still counts as accepted.
  for (int bank = 0; bank < 2; ++bank)
    if (offsets[bank] == writtenFrom_) versions[bank] = static_cast<UINT16>(std::max(versions[0], versions[1]) + 1);
  std::memcpy(flash_.data() + 4, versions, sizeof(versions));
  ++commits;
  registers_[kHandshake] = 0;
}

bool SunplusController::SpiBusy() const { return Platform::Current().Now() < busyUntil_; }

// Bytes 0x6000..0x6003 of the bank the device runs, as its memory shows them: revision first.
std::array<UINT8, 4> SunplusController::RunningBankMemory() const {
  const size_t half = flash_.size() / 2;
  auto revision = [&](size_t base) -> int {
    const UINT8* at = flash_.data() + base + kBankRevisionAt;
    return std::memcmp(at, "PRO", 3) == 0 ? at[3] : -1;
  };
  const int first = revision(0), second = revision(half);
  if (first < 0 && second < 0) return {0xFF, 0xFF, 0xFF, 0xFF};
  const int running = std::max(first, second);
  return {static_cast<UINT8>(running), 'O', 'R', 'P'};
}

void SunplusController::SwitchMode() {
  if ((Register(kPortRegister) & 0x03) != 0x03 && Register(kLinkRegister) == 1) return;  // stays on the bus
  if (config_.reenumerateAs) {
    Descriptor().IdVendor = config_.reenumerateAs->first;
    Descriptor().IdProduct = config_.reenumerateAs->second;
  }
  if (config_.reenumerateOnPort) {
    UsbPosition moved = Position();
    moved.port = *config_.reenumerateOnPort;
    MoveTo(moved);
  }
  ++reenumerations;
  Republish();
}

void SunplusController::RunSpiCommand() {
  const size_t sent = std::min<size_t>(Register(kSpiWriteLength), spiOut_.size());
  std::vector<UINT8> command(spiOut_.begin(), spiOut_.begin() + sent);
  spiCommands.push_back(command);
  std::vector<UINT8> reply;
  if (!command.empty()) {
    switch (command[0]) {
      case 0x9F: reply.assign(config_.jedecId.begin(), config_.jedecId.end()); break;
      case 0x90: reply = {config_.jedecId[0], 0x13, config_.jedecId[0]}; break;
      case 0xAB: reply = {0x13, 0x13, 0x13}; break;
      case 0x05: reply = {static_cast<UINT8>(status_)}; break;
      case 0x35: reply = {static_cast<UINT8>(status_ >> 8)}; break;
      case 0x06: writeEnabled_ = true; break;
      case 0x04: writeEnabled_ = false; break;
      case 0x01:
        // Without the latch the status write is ignored; with it the latch clears afterwards.
        if (writeEnabled_ && command.size() >= 2) {
          status_ = static_cast<UINT16>(command[1] | (command.size() >= 3 ? command[2] << 8 : status_ & 0xFF00));
          busyUntil_ = Platform::Current().Now() + static_cast<UINT64>(config_.statusWriteUs) * 10;
        }
        writeEnabled_ = false;
        break;
      default: break;
    }
  }
  const size_t wanted = Register(kSpiReadLength);
  reply.resize(wanted, 0xFF);
  spiIn_.assign(reply.begin(), reply.end());
}

}  // namespace host
