// Writes every fuzz target's seeds into <folder>/<target>/seed-<n>, one file per seed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/entries.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // Each target gets its own folder under the given one; create_directories leaves a folder that
  // already exists as it is.
  for (const fuzz::FuzzTarget& target : fuzz::FuzzTargets()) {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / target.name;
    std::filesystem::create_directories(folder);
    int number = 0;
    // Numbering starts at 0 and follows the order of seeds(), so a rerun overwrites files with the
    // same names.
    for (const fuzz::Bytes& seed : target.seeds()) {
      std::ofstream file(folder / ("seed-" + std::to_string(number++)), std::ios::binary);
      file.write(reinterpret_cast<const char*>(seed.data()),
                 static_cast<std::streamsize>(seed.size()));
      // A failed write stops the whole run with status 1.
      if (!file) {
        std::fprintf(stderr, "cannot write the seeds of %s\n", target.name);
        return 1;
      }
    }
  }
  return 0;
}
