// Directories, whole-file writes and reads, emptying and tree copies on file-system volumes.
#include "lib/cxx.h"
#include "lib/globals.h"
#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"
#include "os_recovery/transfer/volume_files.h"

namespace {

// Directory entries are read into a record of this size (a 255-character name fits).
constexpr UINTN DIRECTORY_ENTRY_BUFFER_SIZE = 602;
// Directory names are assembled in a buffer of this many characters.
constexpr UINTN COMPONENT_BUFFER_CHARS = RECOVERY_MAX_COMPONENT_LENGTH + 1;

// Closes the file on every path unless released (Delete closes it too).
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  EFI_FILE_PROTOCOL* Get() const { return file_; }
  EFI_FILE_PROTOCOL** OutParam() {
    Close();
    return &file_;
  }
  EFI_FILE_PROTOCOL* Release() { return velk::exchange(file_, nullptr); }
  VOID Close() {
    if (file_ == nullptr) return;
    EFI_FILE_PROTOCOL* file = velk::exchange(file_, nullptr);
    file->Close(file);
  }

 private:
  EFI_FILE_PROTOCOL* file_ = nullptr;
};

bool IsSeparator(CHAR16 c) { return c == u'/' || c == u'\\'; }

// The EFI_FILE_INFO of an open file (pool).
EFI_STATUS GetFileInfo(EFI_FILE_PROTOCOL* File, PoolPtr<EFI_FILE_INFO>& Info) {
  UINTN size = 0;
  EFI_STATUS status = File->GetInfo(File, &EFI_FILE_INFO_ID, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_DEVICE_ERROR;
  Info.Reset(static_cast<EFI_FILE_INFO*>(AllocateZeroPool(size)));
  if (!Info) return EFI_OUT_OF_RESOURCES;
  return File->GetInfo(File, &EFI_FILE_INFO_ID, &size, Info.Get());
}

bool IsDotEntry(const CHAR16* Name) {
  return (Name[0] == u'.' && Name[1] == 0) || (Name[0] == u'.' && Name[1] == u'.' && Name[2] == 0);
}

// Reads the next directory entry into Entry; FALSE at the end or on a read failure
// (*Status then holds the failure).
bool NextDirectoryEntry(EFI_FILE_PROTOCOL* Directory, EFI_FILE_INFO* Entry, EFI_STATUS* Status) {
  UINTN size = DIRECTORY_ENTRY_BUFFER_SIZE;
  *Status = Directory->Read(Directory, &size, Entry);
  return !EFI_ERROR(*Status) && size != 0;
}

// ParentPath + "/" + Name with "\" turned into "/" (pool).
CHAR16* ChildPath(const CHAR16* ParentPath, const CHAR16* Name) {
  const UINTN parent = StrLen(ParentPath), name = StrLen(Name);
  CHAR16* path = static_cast<CHAR16*>(AllocatePool((parent + 1 + name + 1) * sizeof(CHAR16)));
  if (path == nullptr) return nullptr;
  CopyMem(path, ParentPath, parent * sizeof(CHAR16));
  path[parent] = u'/';
  CopyMem(path + parent + 1, Name, (name + 1) * sizeof(CHAR16));
  for (CHAR16* c = path; *c != 0; ++c) {
    if (*c == u'\\') *c = u'/';
  }
  return path;
}

bool MatchesAny(const CHAR16* Path, const CHAR16* const* Keep, UINTN KeepCount) {
  for (UINTN i = 0; i < KeepCount; ++i) {
    if (RecoveryPathOverlaps(Path, Keep[i])) return true;
  }
  return false;
}

}  // namespace

EFI_STATUS OpenVolumeRoot(EFI_HANDLE Volume, EFI_FILE_PROTOCOL** Root) {
  if (Volume == nullptr || Root == nullptr) return EFI_INVALID_PARAMETER;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* fileSystem = nullptr;
  if (EFI_ERROR(gBS->HandleProtocol(Volume, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID,
                                    reinterpret_cast<VOID**>(&fileSystem))) ||
      fileSystem == nullptr) {
    return EFI_NOT_FOUND;
  }
  return fileSystem->OpenVolume(fileSystem, Root);
}

EFI_STATUS CreateDirectories(const CHAR16* Path, EFI_FILE_PROTOCOL* Directory) {
  if (Path == nullptr || Directory == nullptr) return EFI_INVALID_PARAMETER;
  if (IsSeparator(*Path)) ++Path;
  CHAR16 component[COMPONENT_BUFFER_CHARS];
  UINTN length = 0;
  bool tooLong = false;
  FileHandle current;  // the directory reached so far; Directory itself while empty
  for (; *Path != 0; ++Path) {
    if (!IsSeparator(*Path)) {
      if (length < COMPONENT_BUFFER_CHARS - 1) {
        component[length++] = *Path;
      } else {
        tooLong = true;
      }
      continue;
    }
    // A name longer than the buffer would be made under a cut name: refuse it instead.
    if (tooLong || length == 0) return EFI_INVALID_PARAMETER;
    component[length] = 0;
    length = 0;
    EFI_FILE_PROTOCOL* parent = current.Get() != nullptr ? current.Get() : Directory;
    FileHandle child;
    EFI_STATUS status = parent->Open(parent, child.OutParam(), component, EFI_FILE_MODE_READ, 0);
    if (EFI_ERROR(status)) {
      status = parent->Open(parent, child.OutParam(), component,
                            EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, EFI_FILE_DIRECTORY);
    }
    // Going on after a failure would only make the deeper directories in the wrong place.
    if (EFI_ERROR(status)) return status;
    current.Close();
    *current.OutParam() = child.Release();
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteFileAt(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, const VOID* Data, UINTN Size) {
  if (Directory == nullptr || Path == nullptr || *Path == 0 || (Data == nullptr && Size != 0)) {
    return EFI_INVALID_PARAMETER;
  }
  FileHandle file;
  EFI_STATUS status = Directory->Open(Directory, file.OutParam(), Path,
                                      EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  if (status == EFI_VOLUME_FULL) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(status)) return status;
  // An older, longer file of that name must not keep its tail behind the new bytes.
  PoolPtr<EFI_FILE_INFO> info;
  status = GetFileInfo(file.Get(), info);
  if (EFI_ERROR(status)) return status;
  if (info->FileSize != 0) {
    info->FileSize = 0;
    status = file.Get()->SetInfo(file.Get(), &EFI_FILE_INFO_ID, info->Size, info.Get());
    if (EFI_ERROR(status)) return status;
  }
  status = file.Get()->SetPosition(file.Get(), 0);
  if (EFI_ERROR(status)) return status;
  UINTN written = Size;
  status = file.Get()->Write(file.Get(), &written, const_cast<VOID*>(Data));
  if (status == EFI_VOLUME_FULL) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(status)) return status;
  if (written != Size) return EFI_OUT_OF_RESOURCES;
  return file.Get()->Flush(file.Get());
}

EFI_STATUS WriteVolumeFile(const VOID* Data, UINTN Size, EFI_HANDLE Volume, const CHAR16* Path) {
  if (Volume == nullptr || Path == nullptr || *Path == 0 || (Data == nullptr) != (Size == 0)) {
    return EFI_INVALID_PARAMETER;
  }
  FileHandle root;
  EFI_STATUS status = OpenVolumeRoot(Volume, root.OutParam());
  if (EFI_ERROR(status)) return status;
  return WriteFileAt(root.Get(), Path, Data, Size);
}

EFI_STATUS ReadFileInto(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, VOID** Buffer, UINTN* Capacity, UINTN* Size,
                        UINT64 Limit) {
  if (Directory == nullptr || Path == nullptr || Buffer == nullptr || Capacity == nullptr || Size == nullptr)
    return EFI_INVALID_PARAMETER;
  FileHandle file;
  EFI_STATUS status = Directory->Open(Directory, file.OutParam(), Path, EFI_FILE_MODE_READ, 0);
  if (EFI_ERROR(status)) return status;
  PoolPtr<EFI_FILE_INFO> info;
  status = GetFileInfo(file.Get(), info);
  if (EFI_ERROR(status)) return status;
  if ((info->Attribute & EFI_FILE_DIRECTORY) != 0) return EFI_NOT_FOUND;
  if (Limit != 0 && info->FileSize > Limit) return EFI_LOAD_ERROR;
  if (info->FileSize > ~static_cast<UINTN>(0) - 1) return EFI_OUT_OF_RESOURCES;
  const UINTN fileSize = static_cast<UINTN>(info->FileSize);
  if (*Buffer == nullptr || *Capacity < fileSize) {
    VOID* larger = AllocatePool(fileSize != 0 ? fileSize : 1);
    if (larger == nullptr) return EFI_OUT_OF_RESOURCES;
    FreePool(*Buffer);
    *Buffer = larger;
    *Capacity = fileSize != 0 ? fileSize : 1;
  }
  UINTN read = fileSize;
  status = file.Get()->Read(file.Get(), &read, *Buffer);
  if (EFI_ERROR(status)) return status;
  if (read != fileSize) return EFI_DEVICE_ERROR;
  *Size = fileSize;
  return EFI_SUCCESS;
}

EFI_STATUS ReadFileAt(EFI_FILE_PROTOCOL* Directory, const CHAR16* Path, VOID** Buffer, UINTN* Size, UINT64 Limit) {
  if (Directory == nullptr || Path == nullptr || Buffer == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer != nullptr) return EFI_BAD_BUFFER_SIZE;
  UINTN capacity = 0;
  const EFI_STATUS status = ReadFileInto(Directory, Path, Buffer, &capacity, Size, Limit);
  if (EFI_ERROR(status)) {
    FreePool(*Buffer);
    *Buffer = nullptr;
  }
  return status;
}

EFI_STATUS ReadVolumeFile(EFI_HANDLE Volume, const CHAR16* Path, VOID** Buffer, UINTN* Size, UINT64 Limit) {
  if (Buffer != nullptr && *Buffer != nullptr) return EFI_BAD_BUFFER_SIZE;
  FileHandle root;
  EFI_STATUS status = OpenVolumeRoot(Volume, root.OutParam());
  if (EFI_ERROR(status)) return status;
  return ReadFileAt(root.Get(), Path, Buffer, Size, Limit);
}

namespace {

EFI_STATUS EmptyLevel(EFI_FILE_PROTOCOL* Directory, const CHAR16* ParentPath, const CHAR16* const* Keep,
                      UINTN KeepCount, UINTN Depth) {
  PoolPtr<EFI_FILE_INFO> self;
  if (EFI_ERROR(GetFileInfo(Directory, self)) || (self->Attribute & EFI_FILE_DIRECTORY) == 0) return EFI_SUCCESS;
  PoolPtr<EFI_FILE_INFO> entry(static_cast<EFI_FILE_INFO*>(AllocateZeroPool(DIRECTORY_ENTRY_BUFFER_SIZE)));
  if (!entry) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = Directory->SetPosition(Directory, 0);
  if (EFI_ERROR(status)) return status;
  while (NextDirectoryEntry(Directory, entry.Get(), &status)) {
    if (IsDotEntry(entry->FileName)) continue;
    PoolPtr<CHAR16> path(ChildPath(ParentPath, entry->FileName));
    if (!path) return EFI_OUT_OF_RESOURCES;
    FileHandle child;
    if (EFI_ERROR(Directory->Open(Directory, child.OutParam(), entry->FileName,
                                  EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0))) {
      continue;
    }
    if ((entry->Attribute & EFI_FILE_DIRECTORY) != 0) {
      if (Depth + 1 >= RECOVERY_MAX_TREE_DEPTH) continue;  // too deep to empty: it stays
      EmptyLevel(child.Get(), path.Get(), Keep, KeepCount, Depth + 1);
    }
    if (!MatchesAny(path.Get(), Keep, KeepCount)) {
      EFI_FILE_PROTOCOL* doomed = child.Release();
      doomed->Delete(doomed);  // closes the handle; a failure leaves the entry (best effort)
    }
  }
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

EFI_STATUS CopyLevel(EFI_FILE_PROTOCOL* Source, EFI_FILE_PROTOCOL* Target, UINTN Depth) {
  PoolPtr<EFI_FILE_INFO> entry(static_cast<EFI_FILE_INFO*>(AllocateZeroPool(DIRECTORY_ENTRY_BUFFER_SIZE)));
  if (!entry) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = Source->SetPosition(Source, 0);
  if (EFI_ERROR(status)) return status;
  while (NextDirectoryEntry(Source, entry.Get(), &status)) {
    const CHAR16* name = entry->FileName;
    if (IsDotEntry(name)) continue;
    if ((entry->Attribute & EFI_FILE_DIRECTORY) != 0) {
      if (Depth + 1 >= RECOVERY_MAX_TREE_DEPTH) continue;
      FileHandle from, to;
      if (EFI_ERROR(Source->Open(Source, from.OutParam(), name, EFI_FILE_MODE_READ, 0))) continue;
      if (EFI_ERROR(Target->Open(Target, to.OutParam(), name,
                                 EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, EFI_FILE_DIRECTORY))) {
        continue;
      }
      CopyLevel(from.Get(), to.Get(), Depth + 1);
      continue;
    }
    VOID* data = nullptr;
    UINTN size = 0;
    if (!EFI_ERROR(ReadFileAt(Source, name, &data, &size, 0))) WriteFileAt(Target, name, data, size);
    FreePool(data);
  }
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EmptyDirectory(EFI_FILE_PROTOCOL* Directory, const CHAR16* ParentPath, const CHAR16* const* Keep,
                          UINTN KeepCount) {
  if (Directory == nullptr || ParentPath == nullptr) return EFI_INVALID_PARAMETER;
  return EmptyLevel(Directory, ParentPath, Keep, KeepCount, 0);
}

EFI_STATUS CopyTree(EFI_FILE_PROTOCOL* Source, EFI_FILE_PROTOCOL* Target) {
  if (Source == nullptr || Target == nullptr) return EFI_INVALID_PARAMETER;
  return CopyLevel(Source, Target, 0);
}
