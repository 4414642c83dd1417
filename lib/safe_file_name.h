// Names and paths that come from outside (manifests, platform variables) checked before they
// name a file, so that none can step out of the folder or volume it is meant for.
#pragma once
#include "uefi/base.h"

// TRUE when the Length characters at Name are one safe name: 1 to MaxLength printable ASCII
// characters, none of them "/", "\" or ":", and not ending in "." or " " (so neither "."
// nor "..", nor a name the file system would silently trim: "devfw." is "devfw").
BOOLEAN IsSafeFileName(const CHAR16* Name, UINTN Length, UINTN MaxLength);

// TRUE when Path is one or more safe names (IsSafeFileName with MaxNameLength) separated
// by "/" or "\", with at most one leading separator and no trailing one, and is at most
// MaxPathLength characters long.
BOOLEAN IsSafeRelativePath(const CHAR16* Path, UINTN MaxPathLength, UINTN MaxNameLength);
