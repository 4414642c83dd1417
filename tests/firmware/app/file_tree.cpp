/*
 * Writes a described tree of files and directories through the firmware's file protocol and later
 * checks that it reads back the same. File contents are computed from path and offset, so
 * verification regenerates them and needs nothing kept from the writing step. Entries are handled
 * in array order, so a directory belongs before the files inside it. A failed entry does not stop
 * the others; the combined result goes to the check list as one check.
 */
#include "tests/firmware/app/file_tree.h"

#include "lib/mem.h"
#include "lib/pool.h"
#include "lib/unicode_string.h"

namespace {

// Contents differ per file and per offset, so a swapped, shifted or stale block shows.
UINT8 ContentByte(const CHAR16* Path, UINTN Offset) {
  UINT32 hash = 2166136261u;
  for (const CHAR16* c = Path; *c != 0; ++c) hash = (hash ^ *c) * 16777619u;
  // The last term changes every 4096 bytes: it is 0 for offsets 0 to 4095 and 1 from 4096, so the
  // pattern also depends on which block a byte lies in.
  UINT32 x = hash ^ static_cast<UINT32>(Offset * 2654435761u) ^ static_cast<UINT32>(Offset >> 12);
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  return static_cast<UINT8>(x ^ (x >> 15));
}

void FillContents(const CHAR16* Path, UINT8* Buffer, UINTN Size) {
  for (UINTN i = 0; i < Size; ++i) Buffer[i] = ContentByte(Path, i);
}

// Owns one open file and closes it at the end of the scope. Copying is disabled because two owners
// would close the same handle twice.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (mFile != nullptr) mFile->Close(mFile);
  }
  // Does not close a file already held, so pass it only for an object that is still empty.
  EFI_FILE_PROTOCOL** OutParam() { return &mFile; }
  EFI_FILE_PROTOCOL* operator->() const { return mFile; }
  EFI_FILE_PROTOCOL* Get() const { return mFile; }

 private:
  EFI_FILE_PROTOCOL* mFile = nullptr;
};

EFI_STATUS OpenPath(EFI_FILE_PROTOCOL* Root, const CHAR16* Path, UINT64 Mode, UINT64 Attributes,
                    FileHandle& File) {
  return Root->Open(Root, File.OutParam(), Path, Mode, Attributes);
}

// The information ends in a file name of variable length, so a first call without a buffer asks
// for the size and a second fetches the data. An empty pointer stands for failure at either step.
PoolPtr<EFI_FILE_INFO> GetFileInfo(EFI_FILE_PROTOCOL* File) {
  UINTN size = 0;
  if (File->GetInfo(File, &EFI_FILE_INFO_ID, &size, nullptr) != EFI_BUFFER_TOO_SMALL) return {};
  PoolPtr<EFI_FILE_INFO> info(static_cast<EFI_FILE_INFO*>(AllocateZeroPool(size)));
  if (!info || EFI_ERROR(File->GetInfo(File, &EFI_FILE_INFO_ID, &size, info.Get()))) return {};
  return info;
}

bool WriteOne(EFI_FILE_PROTOCOL* Root, const TREE_FILE& Entry) {
  constexpr UINT64 kCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
  FileHandle file;
  if (EFI_ERROR(OpenPath(Root, Entry.Path, kCreate, Entry.IsDirectory ? EFI_FILE_DIRECTORY : 0, file)))
    return false;
  // Opening with the create mode has already made the directory or the empty file, so nothing is
  // left to write.
  if (Entry.IsDirectory || Entry.Size == 0) return true;
  PoolPtr<UINT8> data(static_cast<UINT8*>(AllocatePool(Entry.Size)));
  if (!data) return false;
  FillContents(Entry.Path, data.Get(), Entry.Size);
  UINTN written = Entry.Size;
  // A short write counts as a failure even when the status is success, and so does an error that
  // only appears on flushing.
  return !EFI_ERROR(file->Write(file.Get(), &written, data.Get())) && written == Entry.Size &&
         !EFI_ERROR(file->Flush(file.Get()));
}

bool VerifyOne(EFI_FILE_PROTOCOL* Root, const TREE_FILE& Entry) {
  FileHandle file;
  if (EFI_ERROR(OpenPath(Root, Entry.Path, EFI_FILE_MODE_READ, 0, file))) return false;
  PoolPtr<EFI_FILE_INFO> info = GetFileInfo(file.Get());
  if (!info || ((info->Attribute & EFI_FILE_DIRECTORY) != 0) != Entry.IsDirectory) return false;
  if (Entry.IsDirectory) return true;
  if (info->FileSize != Entry.Size) return false;
  // One byte more than expected must come back short: nothing follows the contents.
  PoolPtr<UINT8> data(static_cast<UINT8*>(AllocatePool(Entry.Size + 1)));
  // The extra byte also keeps the allocation from being zero bytes long for an empty file.
  PoolPtr<UINT8> expected(static_cast<UINT8*>(AllocatePool(Entry.Size + 1)));
  if (!data || !expected) return false;
  // For a 4096-byte file this asks for 4097 and accepts only 4096 in return.
  UINTN read = Entry.Size + 1;
  if (EFI_ERROR(file->Read(file.Get(), &read, data.Get())) || read != Entry.Size) return false;
  FillContents(Entry.Path, expected.Get(), Entry.Size);
  return CompareMem(data.Get(), expected.Get(), Entry.Size) == 0;
}

}  // namespace

bool WriteFileTree(EFI_FILE_PROTOCOL* Root, const TREE_FILE* Tree, UINTN Count, CheckList& Check) {
  bool all = true;
  // WriteOne stands on the left of && so that it still runs after an earlier entry has failed.
  for (UINTN i = 0; i < Count; ++i) all = WriteOne(Root, Tree[i]) && all;
  return Check(all, "directory tree written through the firmware's file protocol");
}

bool VerifyFileTree(EFI_FILE_PROTOCOL* Root, const TREE_FILE* Tree, UINTN Count, CheckList& Check) {
  bool all = true;
  for (UINTN i = 0; i < Count; ++i) {
    if (VerifyOne(Root, Tree[i])) continue;
    HarnessLog("mismatch: %s", Tree[i].Path);
    all = false;
  }
  return Check(all, "every file and directory reads back byte-identical");
}

bool ListDirectory(EFI_FILE_PROTOCOL* Root, const CHAR16* Path, CHAR16* Names, UINTN NamesSize) {
  if (NamesSize < sizeof(CHAR16)) return false;
  Names[0] = 0;
  FileHandle dir;
  if (EFI_ERROR(OpenPath(Root, Path, EFI_FILE_MODE_READ, 0, dir))) return false;
  // Aligned for the 64-bit fields of EFI_FILE_INFO. The 512 extra bytes hold a name of 255
  // characters and its terminator; an entry that does not fit makes the read, and so the listing,
  // fail.
  alignas(8) UINT8 buffer[SIZE_OF_EFI_FILE_INFO + 512];
  for (;;) {
    UINTN size = sizeof buffer;
    if (EFI_ERROR(dir->Read(dir.Get(), &size, buffer))) return false;
    // A successful read of zero bytes marks the end of the directory.
    if (size == 0) return true;
    const CHAR16* name = reinterpret_cast<EFI_FILE_INFO*>(buffer)->FileName;
    if (StrCmp(name, u".") == 0 || StrCmp(name, u"..") == 0) continue;
    // NamesSize is in bytes but StrCatS counts characters, so 64 bytes become 32. Names that no
    // longer fit make the call fail rather than return a shortened list as complete.
    if (Names[0] != 0 && EFI_ERROR(StrCatS(Names, NamesSize / sizeof(CHAR16), u","))) return false;
    if (EFI_ERROR(StrCatS(Names, NamesSize / sizeof(CHAR16), name))) return false;
  }
}
