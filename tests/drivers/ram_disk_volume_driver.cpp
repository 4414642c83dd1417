// A driver for scenario tests of velk-sim's storage: at entry it creates the recovery
// RAM-disk volume, writes a small tree onto its "os_boot" partition through
// EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, then prints the device path of every file system, so a
// test can check the saved RAM disk with disk tools and the paths of attached volumes.
#include <stdarg.h>

#include "lib/device_path.h"
#include "lib/driver_entry.h"
#include "lib/globals.h"
#include "lib/pool.h"
#include "lib/print.h"
#include "os_recovery/disk/ram_disk.h"
#include "uefi/protocol/simple_file_system.h"

namespace {

constexpr const CHAR16* kDirectories[] = {u"EFI", u"EFI\\Recovery Tools", u"EFI\\Recovery Tools\\Logs"};
constexpr const CHAR16* kFileName = u"EFI\\Recovery Tools\\Read me first.txt";
constexpr CHAR8 kFileText[] = "Written through EFI_FILE_PROTOCOL onto the recovery RAM disk.\r\n";

void Say(const CHAR16* format, ...) {
  CHAR16 line[256];
  va_list marker;
  va_start(marker, format);
  UnicodeVSPrint(line, sizeof(line), format, marker);
  va_end(marker);
  gST->ConOut->OutputString(gST->ConOut, line);
}

// An open EFI_FILE_PROTOCOL handle, closed when it goes out of scope.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (file_) file_->Close(file_);
  }
  EFI_FILE_PROTOCOL** Out() { return &file_; }
  EFI_FILE_PROTOCOL* operator->() const { return file_; }
  EFI_FILE_PROTOCOL* Get() const { return file_; }

 private:
  EFI_FILE_PROTOCOL* file_ = nullptr;
};

constexpr UINT64 kCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;

EFI_STATUS WriteTree(EFI_HANDLE partition) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fileSystem = nullptr;
  EFI_STATUS status = gBS->HandleProtocol(partition, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                          reinterpret_cast<VOID**>(&fileSystem));
  if (EFI_ERROR(status)) return status;
  OpenFile root;
  status = fileSystem->OpenVolume(fileSystem, root.Out());
  if (EFI_ERROR(status)) return status;

  for (const CHAR16* directory : kDirectories) {
    OpenFile made;
    status = root->Open(root.Get(), made.Out(), directory, kCreate, EFI_FILE_DIRECTORY);
    if (EFI_ERROR(status)) return status;
  }
  OpenFile file;
  status = root->Open(root.Get(), file.Out(), kFileName, kCreate, 0);
  if (EFI_ERROR(status)) return status;
  UINTN size = sizeof(kFileText) - 1;
  status = file->Write(file.Get(), &size, const_cast<CHAR8*>(kFileText));
  if (EFI_ERROR(status)) return status;
  return file->Flush(file.Get());
}

void PrintFileSystemPaths() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles)))
    return;
  for (UINTN i = 0; i < count; ++i) {
    CHAR16* text = ConvertDevicePathToText(DevicePathFromHandle(handles[i]), FALSE, FALSE);
    Say(u"file system: %s\r\n", text ? text : u"(no device path)");
    FreePool(text);
  }
  FreePool(handles);
}

}  // namespace

EFI_STATUS DriverMain(EFI_HANDLE, EFI_SYSTEM_TABLE*) {
  EFI_HANDLE partition = nullptr;
  EFI_STATUS status = CreateRamDiskVolume(&partition);
  if (EFI_ERROR(status)) {
    Say(u"RAM disk volume: creating it failed: %r\r\n", status);
    return status;
  }
  status = WriteTree(partition);
  Say(u"RAM disk volume: writing the files: %r\r\n", status);
  PrintFileSystemPaths();
  return status;
}
