// A small directory tree of files with generated contents, written to and compared
// against a volume through EFI_FILE_PROTOCOL.
#pragma once
#include "tests/firmware/app/check_list.h"
#include "uefi/protocol/simple_file_system.h"

struct TREE_FILE {
  const CHAR16* Path;  // from the root, directories before the files in them
  UINTN Size;          // bytes; a directory when IsDirectory
  bool IsDirectory;
};

// Creates every directory and file of Tree under Root (contents generated from the path).
bool WriteFileTree(EFI_FILE_PROTOCOL* Root, const TREE_FILE* Tree, UINTN Count, CheckList& Check);

// Reads every file back and compares size, contents and directory attribute.
bool VerifyFileTree(EFI_FILE_PROTOCOL* Root, const TREE_FILE* Tree, UINTN Count, CheckList& Check);

// The entry names of directory Path ("." and ".." left out), comma-separated, in the
// order the volume returns them.
bool ListDirectory(EFI_FILE_PROTOCOL* Root, const CHAR16* Path, CHAR16* Names, UINTN NamesSize);
