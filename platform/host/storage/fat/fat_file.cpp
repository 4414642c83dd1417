#include "platform/host/storage/fat/fat_file.h"

#include <algorithm>
#include <cstring>

#include "platform/host/storage/fat/fat_names.h"

namespace host::fat {
namespace {

// Open accepts exactly these three mode combinations and rejects others, such as write without
// read.
constexpr UINT64 kModeRead = EFI_FILE_MODE_READ;
constexpr UINT64 kModeReadWrite = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
constexpr UINT64 kModeCreate = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE;
// A FAT directory entry stores the file size in 32 bits, so a file ends at 4 GiB minus one byte.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

// Needs a non-null, zero-terminated string; Open checks for null before calling.
std::u16string FromCString(const CHAR16* s) {
  std::u16string out;
  for (; *s; ++s) out += *s;
  return out;
}

}  // namespace

// With base {A, B}, "..\C" gives {A, C} and "\C" gives {C}. A ".." with nothing left to remove is
// ignored, so a path cannot climb above the root.
std::vector<std::u16string> ResolvePath(const std::vector<std::u16string>& base, const std::u16string& path) {
  std::vector<std::u16string> parts;
  size_t i = 0;
  if (!path.empty() && (path[0] == u'\\' || path[0] == u'/')) i = 1;
  else parts = base;
  // The bound includes path.size() so that the last component is handled like the others; a
  // trailing or doubled separator only yields an empty part, which is dropped.
  while (i <= path.size()) {
    size_t end = path.find_first_of(u"\\/", i);
    if (end == std::u16string::npos) end = path.size();
    std::u16string part = path.substr(i, end - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  return parts;
}

// The fixed date is what new entries get when the firmware offers no GetTime.
EFI_TIME MountedVolume::Now() const {
  EFI_TIME now{2026, 1, 1, 0, 0, 0, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};
  if (runtime && runtime->GetTime) runtime->GetTime(&now, nullptr);
  return now;
}

FatFile::FatFile(std::shared_ptr<MountedVolume> mount) : mount_(std::move(mount)) {
  slot_.protocol = {EFI_FILE_PROTOCOL_REVISION, Open,   Close,   Delete, Read,
                    Write,                      GetPosition, SetPosition, GetInfo, SetInfo,
                    Flush,                      OpenEx, TokenUnsupported, TokenUnsupported, TokenUnsupported};
  slot_.owner = this;
  if (mount_->openFiles) mount_->openFiles->insert(this);
}

FatFile::~FatFile() {
  if (mount_->openFiles) mount_->openFiles->erase(this);
}

// A new FatFile already describes the root through its member defaults, so only writable_ needs
// setting. The caller owns the raw pointer until Close or Delete frees it.
FatFile* FatFile::OpenRoot(std::shared_ptr<MountedVolume> mount) {
  auto* root = new FatFile(std::move(mount));
  root->writable_ = !root->Volume().ReadOnly();
  return root;
}

uint32_t FatFile::DirectoryCluster() const { return isRoot_ ? Volume().RootCluster() : FirstCluster(entry_); }

// Reloads chain_ only when clusters were freed since it was read. The handle starts at generation
// 0 and the mount at 1, so the first call always loads; a failed load leaves the old generation,
// so the next call tries again.
EFI_STATUS FatFile::LoadChain() {
  if (chainGeneration_ == mount_->chainGeneration) return EFI_SUCCESS;
  EFI_STATUS status = Volume().Chain(isRoot_ ? Volume().RootCluster() : FirstCluster(entry_), chain_);
  if (!EFI_ERROR(status)) chainGeneration_ = mount_->chainGeneration;
  return status;
}

EFI_STATUS FatFile::SaveEntry() {
  // The root has no directory entry of its own to write.
  if (isRoot_) return EFI_SUCCESS;
  return Directory::WriteEntry(Volume(), entryOffset_, entry_);
}

// Builds the entry and, for a directory, its first cluster, before the parent names it, so a
// listed directory already has its dot entries. A new file gets no cluster until data is written.
// The changes are committed even when adding the entry failed, but that first error is the one
// returned.
EFI_STATUS FatFile::CreateEntry(Directory& parent, const std::u16string& name, UINT64 attributes, DirRecord& created) {
  DirEntry entry{};
  StampTimes(entry, mount_->Now(), true);
  std::vector<uint32_t> cluster;
  if (attributes & EFI_FILE_DIRECTORY) {
    entry.attributes = uint8_t(kAttrDirectory | (attributes & (EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN | EFI_FILE_SYSTEM)));
    // A previous cluster of 0 starts a new chain instead of lengthening one.
    EFI_STATUS status = Volume().Extend(0, 1, cluster);
    if (EFI_ERROR(status)) return status;
    // "." and ".." lead every subdirectory; ".." of a root child points at cluster 0.
    std::vector<uint8_t> block(Volume().ClusterBytes(), 0);
    DirEntry dot = entry;
    // Short names are 11 raw bytes padded with spaces, without a terminator. The ".." entry is
    // copied from this one, so it only needs its second character and its cluster changed.
    std::memset(dot.name, ' ', 11);
    dot.name[0] = '.';
    SetFirstCluster(dot, cluster[0]);
    DirEntry dotDot = dot;
    dotDot.name[1] = '.';
    SetFirstCluster(dotDot, parent.FirstClusterOfDirectory() == Volume().RootCluster() ? 0 : parent.FirstClusterOfDirectory());
    std::memcpy(block.data(), &dot, sizeof(dot));
    std::memcpy(block.data() + sizeof(dot), &dotDot, sizeof(dotDot));
    status = Volume().Write(Volume().ClusterOffset(cluster[0]), block.size(), block.data());
    if (EFI_ERROR(status)) return status;
    SetFirstCluster(entry, cluster[0]);
  } else {
    entry.attributes = uint8_t(kAttrArchive | (attributes & (EFI_FILE_READ_ONLY | EFI_FILE_HIDDEN | EFI_FILE_SYSTEM)));
  }
  EFI_STATUS status = parent.Add(name, entry, created);
  if (EFI_ERROR(status) && !cluster.empty()) {
    // No entry refers to the new cluster, so it is given back; a last kept cluster of 0 frees the
    // chain from its first cluster on.
    Volume().FreeAfter(cluster[0], 0);
    ++mount_->chainGeneration;
  }
  EFI_STATUS commit = Volume().Commit();
  return EFI_ERROR(status) ? status : commit;
}

// Walks down from the root, loading one directory per component; a count of 0 gives the root
// itself. A component that exists but is a file ends the walk with EFI_NOT_FOUND.
EFI_STATUS FatFile::FindDirectory(const std::vector<std::u16string>& parts, size_t count, uint32_t* cluster) const {
  uint32_t directory = Volume().RootCluster();
  for (size_t i = 0; i < count; ++i) {
    Directory dir;
    EFI_STATUS status = Directory::Load(Volume(), directory, dir);
    if (EFI_ERROR(status)) return status;
    const DirRecord* r = dir.Find(parts[i]);
    if (!r || !(r->entry.attributes & kAttrDirectory)) return EFI_NOT_FOUND;
    directory = FirstCluster(r->entry);
    if (directory == 0) directory = Volume().RootCluster();  // a ".." entry naming the root
  }
  *cluster = directory;
  return EFI_SUCCESS;
}

EFI_STATUS FatFile::OpenChild(const std::u16string& path, UINT64 mode, UINT64 attributes, FatFile** opened) {
  const bool relative = path.empty() || (path[0] != u'\\' && path[0] != u'/');
  // A file handle can open absolute paths only, since a relative one needs a directory to start
  // from.
  if (!isDirectory_ && relative) return EFI_NOT_FOUND;
  std::vector<std::u16string> parts = ResolvePath(path_, path);
  for (std::u16string& part : parts) part = TrimName(part);

  // The unique_ptr frees the new handle on each early return; release passes it to the caller once
  // nothing can fail.
  auto child = std::unique_ptr<FatFile>(new FatFile(mount_));
  child->writable_ = (mode & EFI_FILE_MODE_WRITE) != 0;
  // Paths such as "\" or enough ".." components lead here, and the untouched defaults of child
  // describe the root.
  if (parts.empty()) {
    *opened = child.release();
    return EFI_SUCCESS;
  }
  uint32_t directory = 0;
  EFI_STATUS status = FindDirectory(parts, parts.size() - 1, &directory);
  if (EFI_ERROR(status)) return status;
  Directory parent;
  status = Directory::Load(Volume(), directory, parent);
  if (EFI_ERROR(status)) return status;
  const std::u16string& name = parts.back();
  DirRecord record;
  // An existing name is opened even in create mode, and the attributes argument is then not used.
  if (const DirRecord* found = parent.Find(name)) {
    record = *found;
    // Only entries already present are tested, so a file created with the read-only attribute
    // stays writable through the handle that created it.
    if ((mode & EFI_FILE_MODE_WRITE) && (record.entry.attributes & kAttrReadOnly)) return EFI_ACCESS_DENIED;
  } else {
    if (!(mode & EFI_FILE_MODE_CREATE)) return EFI_NOT_FOUND;
    if (!IsValidLongName(name)) return EFI_INVALID_PARAMETER;
    status = CreateEntry(parent, name, attributes, record);
    if (EFI_ERROR(status)) return status;
  }
  // The handle keeps the name as the directory records it, not as the caller typed it; GetInfo
  // reports this spelling and Rename compares against it.
  parts.back() = record.name;
  child->path_ = std::move(parts);
  child->isRoot_ = false;
  child->isDirectory_ = (record.entry.attributes & kAttrDirectory) != 0;
  child->parentCluster_ = directory;
  child->entryOffset_ = record.entryOffset;
  child->entry_ = record.entry;
  *opened = child.release();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FatFile::Open(EFI_FILE_PROTOCOL* self, EFI_FILE_PROTOCOL** newHandle, const CHAR16* fileName,
                                UINT64 openMode, UINT64 attributes) {
  FatFile* file = From(self);
  if (!file || !newHandle || !fileName) return EFI_INVALID_PARAMETER;
  if (openMode != kModeRead && openMode != kModeReadWrite && openMode != kModeCreate) return EFI_INVALID_PARAMETER;
  if (attributes & ~EFI_FILE_VALID_ATTR) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  // Create mode includes the write bit, so this also stops creation on a read-only volume.
  if ((openMode & EFI_FILE_MODE_WRITE) && file->Volume().ReadOnly()) return EFI_WRITE_PROTECTED;
  FatFile* opened = nullptr;
  EFI_STATUS status = file->OpenChild(FromCString(fileName), openMode, attributes, &opened);
  if (EFI_ERROR(status)) return status;
  *newHandle = opened->Protocol();
  return EFI_SUCCESS;
}

// The handle is gone afterwards, whether or not the mount was abandoned; an abandoned volume is
// not committed to.
EFI_STATUS EFIAPI FatFile::Close(EFI_FILE_PROTOCOL* self) {
  FatFile* file = From(self);
  if (!file) return EFI_INVALID_PARAMETER;
  if (!file->Volume().abandoned && file->writable_) file->Volume().Commit();
  delete file;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FatFile::Delete(EFI_FILE_PROTOCOL* self) {
  FatFile* file = From(self);
  if (!file) return EFI_INVALID_PARAMETER;
  // Deleting also closes: from here each return frees the handle, including those that leave the
  // file in place. Refusals are reported as a warning, which EFI_ERROR does not count as an error.
  std::unique_ptr<FatFile> closing(file);
  if (file->isRoot_ || !file->writable_ || file->Volume().abandoned || file->Volume().ReadOnly())
    return EFI_WARN_DELETE_FAILURE;
  if (file->isDirectory_) {
    Directory contents;
    if (EFI_ERROR(Directory::Load(file->Volume(), FirstCluster(file->entry_), contents)) || !contents.IsEmpty())
      return EFI_WARN_DELETE_FAILURE;
  }
  Directory parent;
  if (EFI_ERROR(Directory::Load(file->Volume(), file->parentCluster_, parent))) return EFI_WARN_DELETE_FAILURE;
  // The entry is matched by its offset on the volume, which identifies this file without comparing
  // names.
  auto it = std::find_if(parent.Records().begin(), parent.Records().end(),
                         [&](const DirRecord& r) { return r.entryOffset == file->entryOffset_; });
  if (it == parent.Records().end()) return EFI_WARN_DELETE_FAILURE;
  if (EFI_ERROR(parent.Remove(*it))) return EFI_WARN_DELETE_FAILURE;
  // Clusters are freed only after the entry is removed, so no entry is left naming free clusters.
  // An empty file has first cluster 0 and nothing to free.
  if (FirstCluster(file->entry_)) file->Volume().FreeAfter(FirstCluster(file->entry_), 0);
  ++file->mount_->chainGeneration;
  file->Volume().Commit();
  return EFI_SUCCESS;
}

// Requires a loaded chain_ that covers offset + size, as indexes are not checked here. With
// 4096-byte clusters, chain {10, 11, 20}, offset 1000 and size 9000, the first pass moves 8192 -
// 1000 = 7192 bytes from clusters 10 and 11, and the second moves the remaining 1808 from cluster
// 20.
EFI_STATUS FatFile::TransferClusters(uint64_t offset, size_t size, uint8_t* data, bool write) {
  const uint64_t cb = Volume().ClusterBytes();
  while (size > 0) {
    size_t index = size_t(offset / cb);
    const uint64_t within = offset % cb;
    // Extend the run over physically consecutive clusters, so one call moves it.
    size_t runClusters = 1;
    while (index + runClusters < chain_.size() && chain_[index + runClusters] == chain_[index] + runClusters &&
           runClusters * cb - within < size)
      ++runClusters;
    const size_t run = size_t(std::min<uint64_t>(size, runClusters * cb - within));
    const uint64_t device = Volume().ClusterOffset(chain_[index]) + within;
    EFI_STATUS status = write ? Volume().Write(device, run, data) : Volume().Read(device, run, data);
    if (EFI_ERROR(status)) return status;
    offset += run;
    data += run;
    size -= run;
  }
  return EFI_SUCCESS;
}

// Reading exactly at the end succeeds with a size of 0, while a position beyond the end is an
// error. A request across the end is cut short: at position 90 of a 100-byte file, asking for 50
// returns 10.
EFI_STATUS FatFile::ReadFile(UINTN* size, VOID* buffer) {
  if (position_ > entry_.fileSize) return EFI_DEVICE_ERROR;
  const size_t count = size_t(std::min<uint64_t>(*size, entry_.fileSize - position_));
  EFI_STATUS status = LoadChain();
  if (EFI_ERROR(status)) return status;
  const uint64_t cb = Volume().ClusterBytes();
  if ((position_ + count + cb - 1) / cb > chain_.size()) return EFI_VOLUME_CORRUPTED;  // size beyond the chain
  status = TransferClusters(position_, count, static_cast<uint8_t*>(buffer), false);
  if (EFI_ERROR(status)) return status;
  position_ += count;
  *size = count;
  return EFI_SUCCESS;
}

// Returns one entry per call and reloads the directory each time, so changes made between calls
// are seen. A size of 0 with success marks the end.
EFI_STATUS FatFile::ReadDirectory(UINTN* size, VOID* buffer) {
  Directory dir;
  EFI_STATUS status = Directory::Load(Volume(), DirectoryCluster(), dir);
  if (EFI_ERROR(status)) return status;
  // The position is a slot index, so entries deleted while the directory is read do not
  // make later ones be skipped.
  auto next = std::find_if(dir.Records().begin(), dir.Records().end(),
                           [&](const DirRecord& r) { return r.firstSlot + r.slotCount > position_; });
  if (next == dir.Records().end()) {
    *size = 0;
    return EFI_SUCCESS;
  }
  const DirRecord& r = *next;
  std::vector<uint32_t> chain;
  const bool dotEntry = r.name == u"." || r.name == u"..";
  // Dot entries report a physical size of 0; their chains are not followed, as ".." may hold
  // cluster 0 for the root.
  if (!dotEntry) Volume().Chain(FirstCluster(r.entry), chain);
  status = PutFileInfo(r.name, r.entry, uint64_t(chain.size()) * Volume().ClusterBytes(), size, buffer);
  // The position moves only after a successful copy, so a caller told that its buffer is too small
  // can retry and get the same entry. A record at slot 4 that spans 3 slots moves it to 7.
  if (!EFI_ERROR(status)) position_ = r.firstSlot + r.slotCount;
  return status;
}

// Changes the chain and entry_ but does not store the entry; the caller must follow with SaveEntry
// and Commit. With 4096-byte clusters, 5000 bytes need (5000 + 4095) / 4096 = 2 clusters.
EFI_STATUS FatFile::ResizeTo(uint64_t size) {
  if (size > kMaxFileSize) return EFI_VOLUME_FULL;
  EFI_STATUS status = LoadChain();
  if (EFI_ERROR(status)) return status;
  const uint64_t cb = Volume().ClusterBytes();
  const size_t needed = size_t((size + cb - 1) / cb);
  if (needed > chain_.size()) {
    std::vector<uint32_t> added;
    status = Volume().Extend(chain_.empty() ? 0 : chain_.back(), uint32_t(needed - chain_.size()), added);
    if (EFI_ERROR(status)) return status;
    // A file that was empty has no first cluster yet, so its entry must take the first one added.
    if (chain_.empty()) SetFirstCluster(entry_, added.front());
    chain_.insert(chain_.end(), added.begin(), added.end());
  } else if (needed < chain_.size()) {
    // Keeps clusters up to the given one and frees the rest; for size 0 the whole chain goes and
    // the entry's first cluster is cleared below.
    status = Volume().FreeAfter(FirstCluster(entry_), needed ? chain_[needed - 1] : 0);
    if (EFI_ERROR(status)) return status;
    chain_.resize(needed);
    if (needed == 0) SetFirstCluster(entry_, 0);
    // This handle has already trimmed its own list, so it adopts the new generation; other handles
    // see a mismatch and reload.
    chainGeneration_ = ++mount_->chainGeneration;
  }
  // Bytes between the old end and the new one read as zero.
  if (size > entry_.fileSize) {
    // The buffer is capped at 1 MiB and reused, so a large gap does not need a buffer of its full
    // length.
    std::vector<uint8_t> zeros(size_t(std::min<uint64_t>(size - entry_.fileSize, 1 << 20)), 0);
    for (uint64_t at = entry_.fileSize; at < size;) {
      const size_t n = size_t(std::min<uint64_t>(zeros.size(), size - at));
      status = TransferClusters(at, n, zeros.data(), true);
      if (EFI_ERROR(status)) return status;
      at += n;
    }
  }
  entry_.fileSize = uint32_t(size);
  return EFI_SUCCESS;
}

// Stores the data first, then the entry with its new size and times, then commits. Clusters for
// the whole write are obtained before any caller data is written.
EFI_STATUS FatFile::WriteFile(UINTN* size, const VOID* buffer) {
  const uint64_t end = position_ + *size;
  if (end > kMaxFileSize) {
    *size = 0;
    return EFI_VOLUME_FULL;
  }
  EFI_STATUS status = LoadChain();
  if (EFI_ERROR(status)) return status;
  // With 4096-byte clusters, a 100-byte file, position 5000 and 10 bytes to write, ResizeTo(5000)
  // adds a second cluster and zeroes bytes 100 to 4999. The end, 5010, still needs 2 clusters, so
  // no more are added. For a plain append, ResizeTo gets the old size and zeroes nothing.
  if (end > entry_.fileSize) {
    const uint64_t oldSize = entry_.fileSize;
    // Grow first (zero-filling any gap before the position), then overwrite.
    status = ResizeTo(std::max<uint64_t>(position_, oldSize));
    const uint64_t cb = Volume().ClusterBytes();
    const size_t needed = size_t((end + cb - 1) / cb);
    if (!EFI_ERROR(status) && needed > chain_.size()) {
      std::vector<uint32_t> added;
      status = Volume().Extend(chain_.empty() ? 0 : chain_.back(), uint32_t(needed - chain_.size()), added);
      if (!EFI_ERROR(status)) {
        if (chain_.empty()) SetFirstCluster(entry_, added.front());
        chain_.insert(chain_.end(), added.begin(), added.end());
      }
    }
    if (EFI_ERROR(status)) {
      *size = 0;
      SaveEntry();  // a zero-filled gap may have been added before the volume ran out
      Volume().Commit();
      return status;
    }
  }
  // TransferClusters takes one pointer type for both directions; when writing it only passes the
  // data on to the volume.
  status = TransferClusters(position_, *size, static_cast<uint8_t*>(const_cast<VOID*>(buffer)), true);
  if (EFI_ERROR(status)) return status;
  position_ = end;
  // Overwriting inside the file must not shorten it, so the larger size wins.
  entry_.fileSize = uint32_t(std::max<uint64_t>(entry_.fileSize, end));
  entry_.attributes |= kAttrArchive;
  StampTimes(entry_, mount_->Now(), false);
  status = SaveEntry();
  if (EFI_ERROR(status)) return status;
  return Volume().Commit();
}

EFI_STATUS EFIAPI FatFile::Read(EFI_FILE_PROTOCOL* self, UINTN* bufferSize, VOID* buffer) {
  FatFile* file = From(self);
  // A null buffer is allowed with size 0, which lets a caller ask how large the next directory
  // record is.
  if (!file || !bufferSize || (*bufferSize && !buffer)) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  return file->isDirectory_ ? file->ReadDirectory(bufferSize, buffer) : file->ReadFile(bufferSize, buffer);
}

EFI_STATUS EFIAPI FatFile::Write(EFI_FILE_PROTOCOL* self, UINTN* bufferSize, VOID* buffer) {
  FatFile* file = From(self);
  if (!file || !bufferSize || (*bufferSize && !buffer)) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  if (file->isDirectory_) return EFI_UNSUPPORTED;
  if (file->Volume().ReadOnly()) return EFI_WRITE_PROTECTED;
  if (!file->writable_) return EFI_ACCESS_DENIED;
  return file->WriteFile(bufferSize, buffer);
}

EFI_STATUS EFIAPI FatFile::GetPosition(EFI_FILE_PROTOCOL* self, UINT64* position) {
  FatFile* file = From(self);
  if (!file || !position) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  if (file->isDirectory_) return EFI_UNSUPPORTED;
  *position = file->position_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FatFile::SetPosition(EFI_FILE_PROTOCOL* self, UINT64 position) {
  FatFile* file = From(self);
  if (!file) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  if (file->isDirectory_) {
    if (position != 0) return EFI_UNSUPPORTED;  // directories rewind only
    file->position_ = 0;
    return EFI_SUCCESS;
  }
  // A position past the end is accepted: a later write zero-fills the gap, and a later read
  // returns EFI_DEVICE_ERROR.
  file->position_ = position == EFI_FILE_POSITION_END ? file->entry_.fileSize : position;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FatFile::Flush(EFI_FILE_PROTOCOL* self) {
  FatFile* file = From(self);
  if (!file) return EFI_INVALID_PARAMETER;
  if (file->Volume().abandoned) return EFI_MEDIA_CHANGED;
  if (!file->writable_) return EFI_ACCESS_DENIED;
  if (file->Volume().ReadOnly()) return EFI_WRITE_PROTECTED;
  // The volume's own pending changes must reach the device before the device is asked to flush.
  EFI_STATUS status = file->Volume().Commit();
  if (EFI_ERROR(status)) return status;
  return file->mount_->blockIo->FlushBlocks(file->mount_->blockIo);
}

EFI_STATUS EFIAPI FatFile::OpenEx(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL**, const CHAR16*, UINT64, UINT64,
                                  EFI_FILE_IO_TOKEN*) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FatFile::TokenUnsupported(EFI_FILE_PROTOCOL*, EFI_FILE_IO_TOKEN*) { return EFI_UNSUPPORTED; }

}  // namespace host::fat
