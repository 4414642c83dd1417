#include "fuzz/support/volume_walk.h"

#include "lib/globals.h"
#include "uefi/protocol/simple_file_system.h"

namespace fuzz {

namespace {

// Bounds keep one input's run short whatever the volume claims.
constexpr int kMaxDepth = 6;
constexpr int kMaxEntries = 200;
constexpr int kMaxChunks = 16;

void Walk(EFI_FILE_PROTOCOL* directory, int depth) {
  if (depth > kMaxDepth) return;
  alignas(8) UINT8 buffer[1024];
  for (int entries = 0; entries < kMaxEntries; ++entries) {
    UINTN size = sizeof(buffer);
    if (directory->Read(directory, &size, buffer) != EFI_SUCCESS || size == 0) return;
    auto* info = reinterpret_cast<EFI_FILE_INFO*>(buffer);
    const CHAR16* name = info->FileName;
    if (name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0))) continue;
    EFI_FILE_PROTOCOL* child = nullptr;
    if (directory->Open(directory, &child, name, EFI_FILE_MODE_READ, 0) != EFI_SUCCESS) continue;
    if ((info->Attribute & EFI_FILE_DIRECTORY) != 0) {
      Walk(child, depth + 1);
    } else {
      static UINT8 data[4096];
      for (int chunks = 0; chunks < kMaxChunks; ++chunks) {
        UINTN n = sizeof(data);
        if (child->Read(child, &n, data) != EFI_SUCCESS || n == 0) break;
      }
      UINT64 position = 0;
      child->GetPosition(child, &position);
      child->SetPosition(child, 0);
    }
    child->Close(child);
  }
}

void Change(EFI_FILE_PROTOCOL* root) {
  EFI_FILE_PROTOCOL* directory = nullptr;
  if (root->Open(root, &directory, u"FUZZDIR", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE,
                 EFI_FILE_DIRECTORY) != EFI_SUCCESS)
    return;
  EFI_FILE_PROTOCOL* file = nullptr;
  if (directory->Open(directory, &file, u"A Long File Name.bin",
                      EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE, 0) == EFI_SUCCESS) {
    static UINT8 data[3000];
    for (UINTN i = 0; i < sizeof(data); ++i) data[i] = static_cast<UINT8>(i * 13);
    UINTN size = sizeof(data);
    file->Write(file, &size, data);
    file->Flush(file);
    file->SetPosition(file, 0);
    size = sizeof(data);
    file->Read(file, &size, data);
    file->Delete(file);  // closes the file
  }
  directory->Delete(directory);
}

}  // namespace

std::vector<EFI_HANDLE> FileSystemHandles() {
  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  std::vector<EFI_HANDLE> result;
  if (gBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles) ==
      EFI_SUCCESS) {
    result.assign(handles, handles + count);
    gBS->FreePool(handles);
  }
  return result;
}

void ExerciseVolume(EFI_HANDLE handle, bool change) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fileSystem = nullptr;
  if (gBS->HandleProtocol(handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID**>(&fileSystem)) !=
      EFI_SUCCESS)
    return;
  EFI_FILE_PROTOCOL* root = nullptr;
  if (fileSystem->OpenVolume(fileSystem, &root) != EFI_SUCCESS) return;
  Walk(root, 0);
  if (change) {
    Change(root);
    root->SetPosition(root, 0);
    Walk(root, 0);
  }
  root->Close(root);
}

}  // namespace fuzz
