// EFI_FILE_PROTOCOL semantics of the FAT driver: opening and paths, directory reads,
// positions, information records, deletion, a full volume, and remounting.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/storage/fat_image.h"

namespace {

using namespace storage_test;

// Exercises the file protocol on real FAT images made by host tools and attached to the storage
// stack. The fixture mounts a 16 MiB FAT16 volume and keeps its root directory open; tests open
// files from that root, check status codes and returned sizes, and read back what they changed.
// Several finish by running fsck.fat or mtools on the image, so an error that the driver makes
// alike in reading and writing still shows. Tests that need another volume must close the root,
// clear it and restart the stack before mounting again.
constexpr UINT64 kRW = EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE;
// Creating needs read and write as well; create with read alone is refused, as the failure table
// of the open test shows.
constexpr UINT64 kCreate = kRW | EFI_FILE_MODE_CREATE;

class FatFileTest : public StorageTest {
 protected:
  void SetUp() override { Mount({"vol", 16, 16, "-n VELKVOL"}); }

  // A failed ASSERT here leaves only this method, so the calling test carries on with whatever
  // root holds. The check for exactly one file system relies on a freshly started stack.
  void Mount(const FatImageRecipe& recipe, bool readOnly = false) {
    image = MakeFatImage(dir, recipe);
    host::ImageAttachment attachment;
    attachment.file = image;
    attachment.readOnly = readOnly;
    ASSERT_EQ(stack->AttachImage(attachment, &disk), EFI_SUCCESS);
    ASSERT_EQ(FileSystems().size(), 1u);
    root = OpenRoot(FileSystems()[0]);
    ASSERT_NE(root, nullptr);
  }
  void TearDown() override {
    // Root is null if a mount failed, or if a test closed it before restarting and did not get as
    // far as a new one.
    if (root) root->Close(root);
  }

  // Failure is recorded but does not stop the test, and the caller then gets null. The caller
  // closes the file.
  EFI_FILE_PROTOCOL* Open(const char16_t* path, UINT64 mode = EFI_FILE_MODE_READ, UINT64 attributes = 0) {
    EFI_FILE_PROTOCOL* file = nullptr;
    EXPECT_EQ(root->Open(root, &file, path, mode, attributes), EFI_SUCCESS) << Utf8(path);
    return file;
  }
  // Asks twice, as the protocol intends: a call with size zero fails but returns the size needed,
  // and the second call fills a buffer of that size. Names and labels make these records variable
  // in length.
  std::vector<uint8_t> Info(EFI_FILE_PROTOCOL* file, const EFI_GUID& type) {
    UINTN size = 0;
    EXPECT_EQ(file->GetInfo(file, &type, &size, nullptr), EFI_BUFFER_TOO_SMALL);
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(file->GetInfo(file, &type, &size, buffer.data()), EFI_SUCCESS);
    return buffer;
  }
  // The pointer looks into the vector, so it is good only until that vector is reassigned or
  // resized.
  static EFI_FILE_INFO* AsFileInfo(std::vector<uint8_t>& bytes) { return reinterpret_cast<EFI_FILE_INFO*>(bytes.data()); }

  TempDir dir;
  std::filesystem::path image;
  // The handle of the whole attached disk, needed by the test that reinstalls block I/O on it.
  EFI_HANDLE disk = nullptr;
  EFI_FILE_PROTOCOL* root = nullptr;
};

TEST_F(FatFileTest, OpenResolvesPathsCaseInsensitivelyWithEitherSeparator) {
  ASSERT_EQ(MakeDirectory(root, u"\\Alpha"), EFI_SUCCESS);
  ASSERT_EQ(MakeDirectory(root, u"\\Alpha\\Beta Gamma"), EFI_SUCCESS);
  ASSERT_EQ(WriteFile(root, u"\\Alpha\\Beta Gamma\\Target File.bin", Pattern(10, 1)), EFI_SUCCESS);

  // Beyond case and separator, these cover "." and ".." inside a path, ".." at the root, which
  // stays at the root, and doubled separators, which count as one.
  for (const char16_t* path : {u"\\alpha\\BETA GAMMA\\target file.BIN", u"/Alpha/Beta Gamma/Target File.bin",
                               u"Alpha\\.\\Beta Gamma\\..\\Beta Gamma\\Target File.bin", u"\\..\\Alpha/Beta Gamma\\Target File.bin",
                               u"\\\\Alpha\\\\Beta Gamma\\Target File.bin"}) {
    SCOPED_TRACE(Utf8(path));
    EFI_FILE_PROTOCOL* file = Open(path);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> info = Info(file, EFI_FILE_INFO_ID);
    // The name comes back as it was created, not as it was typed in the path.
    EXPECT_EQ(std::u16string(AsFileInfo(info)->FileName), u"Target File.bin");
    EXPECT_EQ(AsFileInfo(info)->FileSize, 10u);
    file->Close(file);
  }
  // Relative to an open directory, and ".." back out of it.
  EFI_FILE_PROTOCOL* alpha = Open(u"\\Alpha");
  EFI_FILE_PROTOCOL* file = nullptr;
  EXPECT_EQ(alpha->Open(alpha, &file, u"Beta Gamma\\Target File.bin", EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
  // The output pointer is the same variable as the file being used. The failed open must leave it
  // untouched, since the next line closes it.
  EXPECT_EQ(file->Open(file, &file, u"relative", EFI_FILE_MODE_READ, 0), EFI_NOT_FOUND);  // a file has no children
  file->Close(file);
  EXPECT_EQ(alpha->Open(alpha, &file, u"..\\Alpha\\Beta Gamma", EFI_FILE_MODE_READ, 0), EFI_SUCCESS);
  file->Close(file);
  alpha->Close(alpha);

  struct Failure {
    const char16_t* path;
    UINT64 mode;
    EFI_STATUS expected;
  };
  // Create makes only the last component, so a missing parent is still not found. The last two
  // rows are mode errors: write without read, and create without write.
  const Failure failures[] = {
      {u"\\missing", EFI_FILE_MODE_READ, EFI_NOT_FOUND},
      {u"\\missing\\child", kCreate, EFI_NOT_FOUND},
      {u"\\Alpha\\Beta Gamma\\Target File.bin\\below", EFI_FILE_MODE_READ, EFI_NOT_FOUND},
      {u"\\bad*name", kCreate, EFI_INVALID_PARAMETER},
      {u"\\x", EFI_FILE_MODE_WRITE, EFI_INVALID_PARAMETER},
      {u"\\x", EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ, EFI_INVALID_PARAMETER},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(Utf8(f.path));
    EXPECT_EQ(root->Open(root, &file, f.path, f.mode, 0), f.expected);
  }
}

TEST_F(FatFileTest, DirectoryReadsFollowTheBufferTooSmallRule) {
  ASSERT_EQ(MakeDirectory(root, u"\\dir"), EFI_SUCCESS);
  ASSERT_EQ(WriteFile(root, u"\\dir\\A file with a long name.txt", Pattern(123, 1)), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* dir = Open(u"\\dir");
  std::vector<std::u16string> seen;
  for (;;) {
    // Each round starts with a size query, then tries a buffer one byte short, then the right
    // size. The entry may be consumed only by the last of these.
    UINTN size = 0;
    EFI_STATUS status = dir->Read(dir, &size, nullptr);
    if (status == EFI_SUCCESS) {
      EXPECT_EQ(size, 0u);  // the end
      break;
    }
    ASSERT_EQ(status, EFI_BUFFER_TOO_SMALL);
    std::vector<uint8_t> buffer(size);
    UINTN shorter = size - 1;
    ASSERT_EQ(dir->Read(dir, &shorter, buffer.data()), EFI_BUFFER_TOO_SMALL);  // the position stays
    // Even the failed read reports the full size needed.
    EXPECT_EQ(shorter, size);
    ASSERT_EQ(dir->Read(dir, &size, buffer.data()), EFI_SUCCESS);
    EFI_FILE_INFO* info = AsFileInfo(buffer);
    EXPECT_EQ(info->Size, size);
    seen.push_back(info->FileName);
    if (seen.back() == u"A file with a long name.txt") {
      EXPECT_EQ(info->FileSize, 123u);
      // 123 bytes still occupy a whole 2048-byte cluster, which is what the physical size counts.
      EXPECT_EQ(info->PhysicalSize, 2048u);  // one cluster
      EXPECT_EQ(info->Attribute, EFI_FILE_ARCHIVE);
    } else {
      EXPECT_TRUE(info->Attribute & EFI_FILE_DIRECTORY);
    }
  }
  // In a subdirectory the two dot entries are returned like other entries, and come first.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u".", u"..", u"A file with a long name.txt"}));
  UINT64 position = 0;
  EXPECT_EQ(dir->GetPosition(dir, &position), EFI_UNSUPPORTED);
  // The only position a directory accepts is 0, which restarts the listing.
  EXPECT_EQ(dir->SetPosition(dir, 5), EFI_UNSUPPORTED);
  EXPECT_EQ(dir->SetPosition(dir, 0), EFI_SUCCESS);
  UINTN size = 0;
  EXPECT_EQ(dir->Read(dir, &size, nullptr), EFI_BUFFER_TOO_SMALL);  // rewound
  UINTN written = 1;
  EXPECT_EQ(dir->Write(dir, &written, &size), EFI_UNSUPPORTED);
  dir->Close(dir);
}

TEST_F(FatFileTest, PositionsReadsAndWritesOfAFile) {
  EFI_FILE_PROTOCOL* file = Open(u"\\data.bin", kCreate);
  std::vector<uint8_t> head = Pattern(3000, 1);
  UINTN size = head.size();
  ASSERT_EQ(file->Write(file, &size, head.data()), EFI_SUCCESS);
  // Writing past the end leaves a zero-filled gap.
  ASSERT_EQ(file->SetPosition(file, 10000), EFI_SUCCESS);
  uint8_t tail[4] = {1, 2, 3, 4};
  size = sizeof(tail);
  // Four bytes at 10000 make the file 10004 bytes long, with a gap from 3000 to 9999 that must
  // read as zeros and not as old disk contents.
  ASSERT_EQ(file->Write(file, &size, tail), EFI_SUCCESS);
  UINT64 position = 0;
  ASSERT_EQ(file->GetPosition(file, &position), EFI_SUCCESS);
  EXPECT_EQ(position, 10004u);
  ASSERT_EQ(file->SetPosition(file, 0), EFI_SUCCESS);
  std::vector<uint8_t> all(20000);
  // More than the file holds is requested, so the read must shorten size to the 10004 bytes
  // delivered.
  size = all.size();
  ASSERT_EQ(file->Read(file, &size, all.data()), EFI_SUCCESS);
  ASSERT_EQ(size, 10004u);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), all.begin()));
  EXPECT_TRUE(std::all_of(all.begin() + 3000, all.begin() + 10000, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(all[10003], 4);
  // At the end a read returns nothing; beyond it, an error.
  size = 10;
  // The read above left the position at exactly 10004, the end of the file.
  EXPECT_EQ(file->Read(file, &size, all.data()), EFI_SUCCESS);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(file->SetPosition(file, 20000), EFI_SUCCESS);
  // Read writes its result into size, which is now 0, so it has to be set again before each call.
  size = 10;
  // Seeking to 20000 was accepted, but reading there is an error and not an empty result.
  EXPECT_EQ(file->Read(file, &size, all.data()), EFI_DEVICE_ERROR);
  ASSERT_EQ(file->SetPosition(file, EFI_FILE_POSITION_END), EFI_SUCCESS);
  ASSERT_EQ(file->GetPosition(file, &position), EFI_SUCCESS);
  // Still 10004: moving the position past the end and reading there did not lengthen the file.
  EXPECT_EQ(position, 10004u);
  EXPECT_EQ(file->Flush(file), EFI_SUCCESS);
  file->Close(file);

  // Opened for reading only: no writes, no flush.
  file = Open(u"\\DATA.BIN");
  size = 1;
  EXPECT_EQ(file->Write(file, &size, tail), EFI_ACCESS_DENIED);
  EXPECT_EQ(file->Flush(file), EFI_ACCESS_DENIED);
  file->Close(file);
}

TEST_F(FatFileTest, InfoRecordsAreReadAndSet) {
  ASSERT_EQ(WriteFile(root, u"\\file.txt", Pattern(5000, 1)), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* file = Open(u"\\file.txt", kRW);

  // Truncate, extend with zeros, change attributes, rename: all through EFI_FILE_INFO.
  std::vector<uint8_t> info = Info(file, EFI_FILE_INFO_ID);
  // A size smaller than the current one cuts the file; the record's other fields go back as they
  // were read.
  AsFileInfo(info)->FileSize = 100;
  ASSERT_EQ(file->SetInfo(file, &EFI_FILE_INFO_ID, info.size(), info.data()), EFI_SUCCESS);
  info = Info(file, EFI_FILE_INFO_ID);
  EXPECT_EQ(AsFileInfo(info)->FileSize, 100u);
  // One record now carries three changes: a size of 4103 bytes, new attributes, and the new name
  // added below.
  AsFileInfo(info)->FileSize = 4096 + 7;
  AsFileInfo(info)->Attribute = EFI_FILE_HIDDEN | EFI_FILE_ARCHIVE;
  const std::u16string renamed = u"Renamed to a long name.txt";
  // The record just read has room only for the old name. The new one needs the fixed part plus 27
  // two-byte units, 26 for the name and one for its terminator.
  std::vector<uint8_t> record(SIZE_OF_EFI_FILE_INFO + (renamed.size() + 1) * 2);
  std::memcpy(record.data(), info.data(), SIZE_OF_EFI_FILE_INFO);
  std::memcpy(record.data() + SIZE_OF_EFI_FILE_INFO, renamed.c_str(), (renamed.size() + 1) * 2);
  // Size counts the whole record including the name, so it must follow the longer name.
  AsFileInfo(record)->Size = record.size();
  ASSERT_EQ(file->SetInfo(file, &EFI_FILE_INFO_ID, record.size(), record.data()), EFI_SUCCESS);
  file->Close(file);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadFile(root, u"\\file.txt", bytes), EFI_NOT_FOUND);
  ASSERT_EQ(ReadFile(root, u"\\renamed to a LONG name.txt", bytes), EFI_SUCCESS);
  ASSERT_EQ(bytes.size(), 4103u);
  const std::vector<uint8_t> original = Pattern(5000, 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100, original.begin()));
  // Bytes from 100 on held pattern data before the cut. Growing the file again must show zeros
  // there and not bring the old contents back.
  EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.end(), [](uint8_t b) { return b == 0; }));
  file = Open(u"\\Renamed to a long name.txt", kRW);
  info = Info(file, EFI_FILE_INFO_ID);
  EXPECT_EQ(AsFileInfo(info)->Attribute, EFI_FILE_HIDDEN | EFI_FILE_ARCHIVE);
  // A file cannot become a directory, nor take a taken name.
  AsFileInfo(info)->Attribute |= EFI_FILE_DIRECTORY;
  EXPECT_EQ(file->SetInfo(file, &EFI_FILE_INFO_ID, info.size(), info.data()), EFI_ACCESS_DENIED);
  file->Close(file);
  // The root directory refuses a file information record.
  EXPECT_EQ(root->SetInfo(root, &EFI_FILE_INFO_ID, info.size(), info.data()), EFI_ACCESS_DENIED);

  // The volume: label read, set through both records, and the sizes.
  std::vector<uint8_t> fsInfo = Info(root, EFI_FILE_SYSTEM_INFO_ID);
  auto* system = reinterpret_cast<EFI_FILE_SYSTEM_INFO*>(fsInfo.data());
  EXPECT_EQ(std::u16string(system->VolumeLabel), u"VELKVOL");
  EXPECT_FALSE(system->ReadOnly);
  // The volume's block size is its cluster size, 2048, not the 512-byte sector.
  EXPECT_EQ(system->BlockSize, 2048u);
  // The image is 16 MiB; the limit of 15 MiB leaves room for the boot sector, FATs and root
  // directory.
  EXPECT_GT(system->VolumeSize, 15u << 20);
  EXPECT_LT(system->FreeSpace, system->VolumeSize);
  const char16_t label[] = u"RECOVERY";
  ASSERT_EQ(root->SetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, sizeof(label), const_cast<char16_t*>(label)), EFI_SUCCESS);
  std::vector<uint8_t> labelInfo = Info(root, EFI_FILE_SYSTEM_VOLUME_LABEL_ID);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(labelInfo.data())), u"RECOVERY");
  const char16_t tooLong[] = u"TWELVE CHARS";
  // A FAT label holds 11 characters and this one has 12.
  EXPECT_EQ(root->SetInfo(root, &EFI_FILE_SYSTEM_VOLUME_LABEL_ID, sizeof(tooLong), const_cast<char16_t*>(tooLong)),
            EFI_INVALID_PARAMETER);
  UINTN size = 0;
  EXPECT_EQ(root->GetInfo(root, &EFI_FILE_SYSTEM_INFO_ID, &size, nullptr), EFI_BUFFER_TOO_SMALL);
  // The size includes the label and its terminator, 9 units or 18 bytes, so it follows the label
  // set just above and not the one the volume was made with.
  EXPECT_EQ(size, SIZE_OF_EFI_FILE_SYSTEM_INFO + sizeof(u"RECOVERY"));
  const EFI_GUID unknown = {1, 2, 3, {4}};
  EXPECT_EQ(root->GetInfo(root, &unknown, &size, fsInfo.data()), EFI_UNSUPPORTED);
  // mtools reads the image itself, which shows that the label reached the disk and not only the
  // driver's memory.
  EXPECT_NE(RunCommand(Mtools("mlabel -s -i " + image.string() + " ::")).output.find("RECOVERY"), std::string::npos);
}

TEST_F(FatFileTest, SetInfoWithAPathMovesFilesAndDirectories) {
  ASSERT_EQ(MakeDirectory(root, u"\\from"), EFI_SUCCESS);
  ASSERT_EQ(MakeDirectory(root, u"\\from\\sub dir"), EFI_SUCCESS);
  ASSERT_EQ(MakeDirectory(root, u"\\to"), EFI_SUCCESS);
  ASSERT_EQ(WriteFile(root, u"\\from\\sub dir\\inner.bin", Pattern(3000, 1)), EFI_SUCCESS);
  ASSERT_EQ(WriteFile(root, u"\\from\\file.txt", Pattern(100, 2)), EFI_SUCCESS);

  // Moves by writing the file's own information record back with a path in place of the name. The
  // record is rebuilt because its length depends on the target. The file is closed on failure as
  // well, and the status is returned for the caller to judge.
  auto move = [&](const char16_t* from, const std::u16string& to) {
    EFI_FILE_PROTOCOL* file = Open(from, kRW);
    std::vector<uint8_t> info = Info(file, EFI_FILE_INFO_ID);
    std::vector<uint8_t> record(SIZE_OF_EFI_FILE_INFO + (to.size() + 1) * 2);
    std::memcpy(record.data(), info.data(), SIZE_OF_EFI_FILE_INFO);
    std::memcpy(record.data() + SIZE_OF_EFI_FILE_INFO, to.c_str(), (to.size() + 1) * 2);
    AsFileInfo(record)->Size = record.size();
    EFI_STATUS status = file->SetInfo(file, &EFI_FILE_INFO_ID, record.size(), record.data());
    file->Close(file);
    return status;
  };
  // A target without a leading separator starts from the directory holding the file, here \from,
  // so ".." leads to the root.
  EXPECT_EQ(move(u"\\from\\file.txt", u"..\\to\\moved file.txt"), EFI_SUCCESS);
  EXPECT_EQ(move(u"\\from\\sub dir", u"\\to\\sub dir moved"), EFI_SUCCESS);
  // The target lies inside the directory being moved; allowing it would cut the whole branch off
  // from the root.
  EXPECT_EQ(move(u"\\to", u"\\to\\sub dir moved\\loop"), EFI_ACCESS_DENIED);
  // Missing directories in the target path are not created.
  EXPECT_EQ(move(u"\\to\\moved file.txt", u"\\nowhere\\x"), EFI_NOT_FOUND);

  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadFile(root, u"\\to\\moved file.txt", bytes), EFI_SUCCESS);
  EXPECT_TRUE(bytes == Pattern(100, 2));
  // Going through ".." of the moved directory shows that it now leads to \to and no longer to
  // \from.
  ASSERT_EQ(ReadFile(root, u"\\to\\sub dir moved\\..\\sub dir moved\\inner.bin", bytes), EFI_SUCCESS);
  EXPECT_TRUE(bytes == Pattern(3000, 1));
  EFI_FILE_PROTOCOL* from = Open(u"\\from");
  // The old entries must be gone, or files would be reachable from two places.
  EXPECT_TRUE(ListDirectory(from).empty());
  from->Close(from);
  CommandResult fsck = RunCommand("fsck.fat -n " + image.string());  // ".." of the moved directory is right
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(FatFileTest, DeleteRemovesFilesAndEmptyDirectoriesOnly) {
  ASSERT_EQ(MakeDirectory(root, u"\\full"), EFI_SUCCESS);
  ASSERT_EQ(WriteFile(root, u"\\full\\inside", Pattern(9000, 1)), EFI_SUCCESS);
  ASSERT_EQ(MakeDirectory(root, u"\\empty dir"), EFI_SUCCESS);
  // Taken while the files exist, for comparison with the free space after they are deleted.
  std::vector<uint8_t> fsBefore = Info(root, EFI_FILE_SYSTEM_INFO_ID);

  EFI_FILE_PROTOCOL* full = Open(u"\\full", kRW);
  // Delete closes the handle even when it only warns, so none of the handles deleted in this test
  // is closed again, and \full is opened anew further down.
  EXPECT_EQ(full->Delete(full), EFI_WARN_DELETE_FAILURE);
  EFI_FILE_PROTOCOL* readOnly = Open(u"\\full\\inside");
  // A handle opened for reading cannot delete; the file must survive this for the next open to
  // succeed.
  EXPECT_EQ(readOnly->Delete(readOnly), EFI_WARN_DELETE_FAILURE);
  EFI_FILE_PROTOCOL* file = Open(u"\\full\\inside", kRW);
  EXPECT_EQ(file->Delete(file), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* dir = Open(u"\\full", kRW);
  // The same directory that was refused above can go now that its only file is gone.
  EXPECT_EQ(dir->Delete(dir), EFI_SUCCESS);
  dir = Open(u"\\empty dir", kRW);
  EXPECT_EQ(dir->Delete(dir), EFI_SUCCESS);
  EFI_FILE_PROTOCOL* again = Open(u"\\", kRW);
  EXPECT_EQ(again->Delete(again), EFI_WARN_DELETE_FAILURE);  // never the root
  EXPECT_TRUE(ListDirectory(root).empty());
  std::vector<uint8_t> fsAfter = Info(root, EFI_FILE_SYSTEM_INFO_ID);
  // The 9000-byte file alone gives back five 2048-byte clusters.
  EXPECT_GT(reinterpret_cast<EFI_FILE_SYSTEM_INFO*>(fsAfter.data())->FreeSpace,
            reinterpret_cast<EFI_FILE_SYSTEM_INFO*>(fsBefore.data())->FreeSpace);
  CommandResult fsck = RunCommand("fsck.fat -n " + image.string());
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(FatFileTest, DeletingWhileReadingADirectorySkipsNothing) {
  ASSERT_EQ(MakeDirectory(root, u"\\many"), EFI_SUCCESS);
  // Names run from "entry number 00" to "entry number 39". They are long names, each taking
  // several directory slots, so a deletion frees a run of slots and not just one.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(WriteFile(root, u"\\many\\entry number " + std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)},
                        Pattern(10, i)),
              EFI_SUCCESS);
  // This one handle stays open through the whole loop, so its read position must remain right
  // while entries around it disappear.
  EFI_FILE_PROTOCOL* dir = Open(u"\\many", kRW);
  std::vector<uint8_t> buffer(602);
  int deleted = 0;
  for (;;) {
    UINTN size = buffer.size();
    ASSERT_EQ(dir->Read(dir, &size, buffer.data()), EFI_SUCCESS);
    if (size == 0) break;
    const std::u16string name = AsFileInfo(buffer)->FileName;
    if (name == u"." || name == u"..") continue;
    EFI_FILE_PROTOCOL* file = nullptr;
    ASSERT_EQ(dir->Open(dir, &file, name.c_str(), kRW, 0), EFI_SUCCESS);
    // The entry just returned is deleted before the next read. If deletion shifted the position, a
    // following entry would be missed and the count would fall short of 40.
    ASSERT_EQ(file->Delete(file), EFI_SUCCESS);
    ++deleted;
  }
  EXPECT_EQ(deleted, 40);
  EXPECT_TRUE(ListDirectory(dir).empty());
  dir->Close(dir);
}

TEST_F(FatFileTest, FullVolumeReportsVolumeFullAndStaysConsistent) {
  // The root belongs to the stack that Restart replaces, so it is closed first. Clearing it keeps
  // TearDown from closing it a second time if the new mount fails.
  root->Close(root);
  root = nullptr;
  Restart();
  // A 1 MiB FAT12 volume with 16 root entries, small enough to fill quickly in both directory
  // slots and clusters.
  Mount({"tiny", 12, 1, "-r 16"});
  // The fixed root of 16 entries cannot grow.
  EFI_STATUS status = EFI_SUCCESS;
  // The counter also advances for the attempt that fails: FA to FP take the 16 entries, FQ is
  // refused, and the count ends at 17. The short names take one entry each.
  int created = 0;
  for (; created < 40 && status == EFI_SUCCESS; ++created)
    status = WriteFile(root, u"\\F" + std::u16string(1, char16_t(u'A' + created)), {});
  EXPECT_EQ(status, EFI_VOLUME_FULL);
  EXPECT_EQ(created, 17);

  // A write that does not fit changes nothing.
  EFI_FILE_PROTOCOL* file = Open(u"\\FB", kRW);
  // 2 MiB, twice the size of the whole volume.
  std::vector<uint8_t> big = Pattern(2 << 20, 1);
  UINTN size = big.size();
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_VOLUME_FULL);
  // The size reports what was written, and a refused write must report nothing, even though part
  // of the data would have fitted.
  EXPECT_EQ(size, 0u);
  std::vector<uint8_t> info = Info(file, EFI_FILE_INFO_ID);
  EXPECT_EQ(AsFileInfo(info)->FileSize, 0u);
  // What fits, fits.
  size = 200 * 1024;
  // Success here also shows that the refused write did not keep clusters for itself.
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_SUCCESS);
  file->Close(file);
  // A write far past the end whose gap fits but whose data does not.
  file = Open(u"\\FC", kRW);
  // With 200 KiB already in use, a gap of 300 KiB still fits in 1 MiB, so the failure comes from
  // the data after it.
  ASSERT_EQ(file->SetPosition(file, 300 * 1024), EFI_SUCCESS);
  size = big.size();
  EXPECT_EQ(file->Write(file, &size, big.data()), EFI_VOLUME_FULL);
  file->Close(file);
  // fsck.fat would report clusters left allocated without a file, the likely trace of a write
  // abandoned halfway.
  CommandResult fsck = RunCommand("fsck.fat -n " + image.string());
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
}

TEST_F(FatFileTest, ReadOnlyMediaRefusesWrites) {
  root->Close(root);
  root = nullptr;
  Restart();
  Mount({"ro", 16, 16, ""}, true);
  EFI_FILE_PROTOCOL* file = nullptr;
  // The image itself is sound and writable; the readOnly flag given at attach is what causes the
  // refusal.
  EXPECT_EQ(root->Open(root, &file, u"\\new", kCreate, 0), EFI_WRITE_PROTECTED);
  std::vector<uint8_t> fsInfo = Info(root, EFI_FILE_SYSTEM_INFO_ID);
  EXPECT_TRUE(reinterpret_cast<EFI_FILE_SYSTEM_INFO*>(fsInfo.data())->ReadOnly);
}

TEST_F(FatFileTest, ReinstallingBlockIoRemountsTheVolume) {
  ASSERT_EQ(WriteFile(root, u"\\before.txt", Pattern(10, 1)), EFI_SUCCESS);
  // Kept open across the remount to see what becomes of a handle from the earlier mount.
  EFI_FILE_PROTOCOL* open = Open(u"\\before.txt");
  EFI_BLOCK_IO_PROTOCOL* blockIo = nullptr;
  ASSERT_EQ(bs->HandleProtocol(disk, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID**>(&blockIo)), EFI_SUCCESS);
  // Change the volume behind the driver's back, then tell the firmware.
  ASSERT_EQ(RunCommand(Mtools("mmd -i " + image.string() + " ::/made-outside")).exitCode, 0);
  // The same interface is given as old and new: nothing about it changes, but reinstalling makes
  // the firmware connect the disk again, and the driver reads the volume afresh.
  ASSERT_EQ(bs->ReinstallProtocolInterface(disk, &EFI_BLOCK_IO_PROTOCOL_GUID, blockIo, blockIo), EFI_SUCCESS);

  std::vector<uint8_t> buffer(16);
  UINTN size = buffer.size();
  // The old handle fails cleanly instead of reading through outdated state, and can still be
  // closed.
  EXPECT_EQ(open->Read(open, &size, buffer.data()), EFI_MEDIA_CHANGED);
  EXPECT_EQ(open->Close(open), EFI_SUCCESS);
  // The fixture's root predates the remount as well, so it is closed and opened again from the new
  // file system.
  root->Close(root);
  // The remounted volume replaces the old one; two would mean the earlier one was left installed.
  ASSERT_EQ(FileSystems().size(), 1u);
  root = OpenRoot(FileSystems()[0]);
  std::vector<std::u16string> names = ListDirectory(root);
  // The directory made by mtools shows that the listing comes from the disk and not from a cache.
  // The earlier file shows that the driver's own write had reached the image.
  EXPECT_NE(std::find(names.begin(), names.end(), u"made-outside"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"before.txt"), names.end());
}

}  // namespace
