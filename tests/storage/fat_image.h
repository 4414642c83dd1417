// FAT images made by mkfs.fat and filled by mcopy, for the file-system tests.
#pragma once
#include <filesystem>
#include <string>

#include "tests/storage/storage_test_support.h"

namespace storage_test {

struct FatImageRecipe {
  const char* name;
  int fatBits;
  int sizeMiB;
  std::string extraOptions;  // more mkfs.fat options
};

// A superfloppy FAT image (no partition table).
inline std::filesystem::path MakeFatImage(const TempDir& dir, const FatImageRecipe& recipe) {
  const std::filesystem::path image = dir / (std::string(recipe.name) + ".img");
  std::filesystem::remove(image);
  const CommandResult made = RunCommand("truncate -s " + std::to_string(recipe.sizeMiB) + "M " + image.string() +
                                        " && mkfs.fat -F " + std::to_string(recipe.fatBits) + " " + recipe.extraOptions +
                                        " " + image.string());
  EXPECT_EQ(made.exitCode, 0) << made.output;
  return image;
}

inline std::string Mtools(const std::string& command) { return "LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 " + command; }

}  // namespace storage_test
