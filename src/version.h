#pragma once

#include <string>

// The project's version and the build type these programs were built as, from CMake.
inline constexpr const char* kProjectVersion = STBFLASH_VERSION;
inline constexpr const char* kBuildType = STBFLASH_BUILD_TYPE;

// What --version prints: "NAME VERSION (BUILD TYPE)".
inline std::string VersionLine(const char* program) {
  return std::string(program) + " " + kProjectVersion + " (" + kBuildType + ")";
}
