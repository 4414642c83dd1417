// The information records of a FAT file handle: EFI_FILE_INFO (size, attributes, times,
// name, set to resize or rename), EFI_FILE_SYSTEM_INFO and the volume label.
#include <algorithm>
#include <cstring>

#include "platform/host/storage/fat/fat_file.h"
#include "platform/host/storage/fat/fat_names.h"

namespace host::fat {
namespace {

// FAT and EFI use the same bit values for these attributes, so masking is enough; FAT's
// volume-label bit is dropped.
UINT64 InfoAttributes(const DirEntry& entry) { return entry.attributes & EFI_FILE_VALID_ATTR; }

// Upper-cased, space-padded 11-byte label; false when it does not fit.
bool ToLabelField(const std::u16string& label, char (&field)[11]) {
  // Padding comes first so that a short label leaves spaces after it. The field may be partly
  // filled when false is returned, so callers must not use it then.
  std::memset(field, ' ', 11);
  if (label.size() > 11) return false;
  for (size_t i = 0; i < label.size(); ++i) {
    const char16_t c = FoldCase(label[i]);
    // Only printable ASCII outside the listed punctuation passes, so the narrowing to char below
    // loses nothing.
    if (c < 0x20 || c > 0x7E || std::u16string_view(u"\"*+,./:;<=>?[\\]|").find(c) != std::u16string_view::npos)
      return false;
    field[i] = char(c);
  }
  return true;
}

}  // namespace

// Shared by GetInfo and ReadDirectory, which rely on the required size being reported on failure.
// A 5-character name needs the fixed part plus 6 * 2 = 12 bytes, as the terminator is counted.
EFI_STATUS PutFileInfo(const std::u16string& name, const DirEntry& entry, uint64_t physicalSize, UINTN* bufferSize,
                       VOID* buffer) {
  const UINTN needed = SIZE_OF_EFI_FILE_INFO + (name.size() + 1) * sizeof(CHAR16);
  if (*bufferSize < needed || !buffer) {
    *bufferSize = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  auto* info = static_cast<EFI_FILE_INFO*>(buffer);
  // Clears just the fixed part; the name that follows is fully written below, terminator included.
  std::memset(info, 0, SIZE_OF_EFI_FILE_INFO);
  info->Size = needed;
  // Directories report size 0 here, and SetFileInfo likewise refuses any other size for them.
  info->FileSize = (entry.attributes & kAttrDirectory) ? 0 : entry.fileSize;
  info->PhysicalSize = physicalSize;
  info->CreateTime = EntryTime(entry.createDate, entry.createTime);
  info->LastAccessTime = EntryTime(entry.accessDate, 0);
  info->ModificationTime = EntryTime(entry.writeDate, entry.writeTime);
  info->Attribute = InfoAttributes(entry);
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
  *bufferSize = needed;
  return EFI_SUCCESS;
}

// Prefers the label entry in the root directory and falls back to the boot sector when there is
// none or the root cannot be loaded.
std::u16string FatFile::Label() const {
  char raw[11];
  // entry comes from this object, so root must stay alive until the bytes are copied.
  Directory root;
  const DirEntry* entry = nullptr;
  if (!EFI_ERROR(Directory::Load(Volume(), Volume().RootCluster(), root))) entry = root.VolumeLabel();
  std::memcpy(raw, entry ? entry->name : Volume().BootSectorLabel(), 11);
  std::u16string label;
  // Going through uint8_t avoids sign extension where char is signed: byte 0xE9 becomes 0x00E9,
  // not 0xFFE9.
  for (char c : raw) label += char16_t(uint8_t(c));
  while (!label.empty() && label.back() == u' ') label.pop_back();
  return label == u"NO NAME" ? u"" : label;
}

// The label is kept both in the root directory and in the boot sector, so both are updated before
// the commit. Each step runs only if the one before it succeeded, and the first error is returned.
EFI_STATUS FatFile::SetLabel(const std::u16string& label) {
  char field[11];
  if (!ToLabelField(label, field)) return EFI_INVALID_PARAMETER;
  if (Volume().ReadOnly()) return EFI_WRITE_PROTECTED;
  Directory root;
  EFI_STATUS status = Directory::Load(Volume(), Volume().RootCluster(), root);
  if (!EFI_ERROR(status)) status = root.SetVolumeLabel(field);
  if (!EFI_ERROR(status)) status = Volume().SetBootSectorLabel(field);
  if (!EFI_ERROR(status)) status = Volume().Commit();
  return status;
}

// Answers three record types; for each, a buffer that is too small gets EFI_BUFFER_TOO_SMALL and
// the needed size, so callers can ask first with size 0.
EFI_STATUS EFIAPI FatFile::GetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN* bufferSize, VOID* buffer) {
  FatFile* file = From(self);
  if (!file || !type || !bufferSize || (*bufferSize && !buffer)) return EFI_INVALID_PARAMETER;
  FatVolume& volume = file->Volume();
  if (volume.abandoned) return EFI_MEDIA_CHANGED;
  if (*type == EFI_FILE_INFO_ID) {
    // The physical size is counted from the cluster chain, which may have changed since the last
    // call.
    EFI_STATUS status = file->LoadChain();
    if (EFI_ERROR(status)) return status;
    DirEntry entry = file->entry_;
    // The root's entry_ was never read from the volume and is all zero, so its directory attribute
    // is supplied here.
    if (file->isRoot_) entry.attributes = kAttrDirectory;
    const std::u16string name = file->path_.empty() ? u"" : file->path_.back();
    return PutFileInfo(name, entry, uint64_t(file->chain_.size()) * volume.ClusterBytes(), bufferSize, buffer);
  }
  const std::u16string label = file->Label();
  if (*type == EFI_FILE_SYSTEM_INFO_ID) {
    const UINTN needed = SIZE_OF_EFI_FILE_SYSTEM_INFO + (label.size() + 1) * sizeof(CHAR16);
    // The needed size is above 0, so a null buffer, allowed only with size 0, returns here before
    // it is used.
    if (*bufferSize < needed) {
      *bufferSize = needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    auto* info = static_cast<EFI_FILE_SYSTEM_INFO*>(buffer);
    info->Size = needed;
    info->ReadOnly = volume.ReadOnly();
    // Widening before the multiplication matters: 2,097,152 clusters of 4096 bytes make 8 GiB,
    // which does not fit in 32 bits.
    info->VolumeSize = uint64_t(volume.DataClusters()) * volume.ClusterBytes();
    info->FreeSpace = uint64_t(volume.FreeClusters()) * volume.ClusterBytes();
    info->BlockSize = volume.ClusterBytes();
    std::memcpy(info->VolumeLabel, label.c_str(), (label.size() + 1) * sizeof(CHAR16));
    *bufferSize = needed;
    return EFI_SUCCESS;
  }
  if (*type == EFI_FILE_SYSTEM_VOLUME_LABEL_ID) {
    const UINTN needed = (label.size() + 1) * sizeof(CHAR16);
    if (*bufferSize < needed) {
      *bufferSize = needed;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, label.c_str(), needed);
    *bufferSize = needed;
    return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

// A new name in the same directory, or a move when the name is a path (absolute, or
// relative to the directory that holds the file).
EFI_STATUS FatFile::Rename(const std::u16string& requested) {
  // Drops the file's own name to get the base, so path_ must not be empty; SetFileInfo turns the
  // root away first. For \A\F, "G" gives \A\G and "\B\G" gives \B\G.
  std::vector<std::u16string> target = ResolvePath({path_.begin(), path_.end() - 1}, requested);
  for (std::u16string& part : target) part = TrimName(part);
  if (target.empty()) return EFI_ACCESS_DENIED;  // the root's place is taken
  if (!IsValidLongName(target.back())) return EFI_INVALID_PARAMETER;
  if (target == path_) return EFI_SUCCESS;
  // If the whole current path is a prefix of the longer target, the target lies inside this
  // directory, as when \A is moved to \A\B.
  if (isDirectory_ && target.size() > path_.size() &&
      std::equal(path_.begin(), path_.end(), target.begin(), NamesEqual))
    return EFI_ACCESS_DENIED;  // a directory cannot move below itself
  uint32_t targetCluster = 0;
  EFI_STATUS status = FindDirectory(target, target.size() - 1, &targetCluster);
  if (EFI_ERROR(status)) return status;
  const bool sameDirectory = targetCluster == parentCluster_;

  Directory source, destination;
  status = Directory::Load(Volume(), parentCluster_, source);
  if (!EFI_ERROR(status) && !sameDirectory) status = Directory::Load(Volume(), targetCluster, destination);
  if (EFI_ERROR(status)) return status;
  // Within one directory, removal and addition must work on the same loaded copy, so that the
  // second step sees the first.
  Directory& into = sameDirectory ? source : destination;
  const DirRecord* existing = into.Find(target.back());
  // Finding the file's own entry is allowed, so a name can be changed to another spelling that
  // matches itself.
  if (existing && existing->entryOffset != entryOffset_) return EFI_ACCESS_DENIED;
  auto it = std::find_if(source.Records().begin(), source.Records().end(),
                         [&](const DirRecord& r) { return r.entryOffset == entryOffset_; });
  if (it == source.Records().end()) return EFI_NOT_FOUND;
  status = source.Remove(*it);
  if (EFI_ERROR(status)) return status;
  DirRecord added;
  // entry_ carries the first cluster, size and times along, so a move rewrites directory entries
  // and leaves file data where it is.
  status = into.Add(target.back(), entry_, added);
  if (EFI_ERROR(status)) return status;

  if (isDirectory_ && !sameDirectory) {  // its ".." now names the new parent
    Directory self;
    status = Directory::Load(Volume(), FirstCluster(entry_), self);
    if (EFI_ERROR(status)) return status;
    if (const DirRecord* dotDot = self.Find(u"..")) {
      DirEntry entry = dotDot->entry;
      SetFirstCluster(entry, targetCluster == Volume().RootCluster() ? 0 : targetCluster);
      status = Directory::WriteEntry(Volume(), dotDot->entryOffset, entry);
      if (EFI_ERROR(status)) return status;
    }
  }
  // The handle must follow the entry to its new place, since SaveEntry and Delete locate it by
  // these fields.
  parentCluster_ = targetCluster;
  entryOffset_ = added.entryOffset;
  entry_ = added.entry;
  target.back() = added.name;
  path_ = std::move(target);
  return EFI_SUCCESS;
}

// Checks the whole request before changing anything, then applies size, attributes, modification
// time and finally the name.
EFI_STATUS FatFile::SetFileInfo(UINTN size, const EFI_FILE_INFO* info) {
  if (size < SIZE_OF_EFI_FILE_INFO + sizeof(CHAR16) || info->Size > size || info->Size < SIZE_OF_EFI_FILE_INFO + 2)
    return EFI_BAD_BUFFER_SIZE;
  // Counts the characters the record can hold, terminator included: a Size of the fixed part plus
  // 6 bytes gives 3, enough for a two-letter name.
  const size_t maxChars = (info->Size - SIZE_OF_EFI_FILE_INFO) / sizeof(CHAR16);
  std::u16string name;
  size_t n = 0;
  for (; n < maxChars && info->FileName[n]; ++n) name += info->FileName[n];
  if (n == maxChars) return EFI_INVALID_PARAMETER;  // not terminated inside the record
  if (info->Attribute & ~EFI_FILE_VALID_ATTR) return EFI_INVALID_PARAMETER;
  if (isRoot_) return EFI_ACCESS_DENIED;
  // The directory bit must match what the handle is; a file cannot be turned into a directory or
  // back.
  if (bool(info->Attribute & EFI_FILE_DIRECTORY) != isDirectory_) return EFI_ACCESS_DENIED;
  if (isDirectory_ && info->FileSize != 0) return EFI_ACCESS_DENIED;
  if (!writable_) return EFI_ACCESS_DENIED;
  if (Volume().ReadOnly()) return EFI_WRITE_PROTECTED;

  EFI_STATUS status = EFI_SUCCESS;
  if (!isDirectory_ && info->FileSize != entry_.fileSize) {
    status = ResizeTo(info->FileSize);
    if (EFI_ERROR(status)) return status;
  }
  // Replaces only the bits EFI defines and keeps the other FAT bits of the entry.
  entry_.attributes = uint8_t((entry_.attributes & ~EFI_FILE_VALID_ATTR) | (info->Attribute & EFI_FILE_VALID_ATTR));
  if (info->ModificationTime.Year != 0) {
    // Stamping a copy lets just the write date and time be taken over; a year of 0 means the
    // caller leaves the time alone.
    DirEntry stamped = entry_;
    StampTimes(stamped, info->ModificationTime, false);
    entry_.writeDate = stamped.writeDate;
    entry_.writeTime = stamped.writeTime;
  }
  status = SaveEntry();
  // The entry is saved at its old place first, so the new size and attributes are stored even if
  // the rename is refused.
  if (!EFI_ERROR(status) && name != path_.back()) status = Rename(name);
  EFI_STATUS commit = Volume().Commit();
  return EFI_ERROR(status) ? status : commit;
}

// File records go to SetFileInfo; the two label types differ only in where the text starts and how
// much room it has, so they share the code below.
EFI_STATUS EFIAPI FatFile::SetInfo(EFI_FILE_PROTOCOL* self, const EFI_GUID* type, UINTN bufferSize, VOID* buffer) {
  FatFile* file = From(self);
  if (!file || !type || !buffer) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  if (*type == EFI_FILE_INFO_ID) return file->SetFileInfo(bufferSize, static_cast<const EFI_FILE_INFO*>(buffer));
  const CHAR16* label = nullptr;
  size_t maxChars = 0;
  if (*type == EFI_FILE_SYSTEM_INFO_ID) {
    // Demands room for at least one character, which also keeps the subtraction below from
    // wrapping around.
    if (bufferSize < SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof(CHAR16)) return EFI_BAD_BUFFER_SIZE;
    label = static_cast<const EFI_FILE_SYSTEM_INFO*>(buffer)->VolumeLabel;
    maxChars = (bufferSize - SIZE_OF_EFI_FILE_SYSTEM_INFO) / sizeof(CHAR16);
  } else if (*type == EFI_FILE_SYSTEM_VOLUME_LABEL_ID) {
    if (bufferSize < sizeof(CHAR16)) return EFI_BAD_BUFFER_SIZE;
    label = static_cast<const CHAR16*>(buffer);
    maxChars = bufferSize / sizeof(CHAR16);
  } else {
    return EFI_UNSUPPORTED;
  }
  std::u16string text;
  size_t n = 0;
  for (; n < maxChars && label[n]; ++n) text += label[n];
  // Reaching the limit means no terminator was found inside the buffer. A 24-byte label buffer
  // holds 12 characters, so 11 letters and a terminator just fit.
  if (n == maxChars) return EFI_BAD_BUFFER_SIZE;
  if (!file->writable_) return EFI_ACCESS_DENIED;
  return file->SetLabel(text);
}

}  // namespace host::fat
