/*
 * Opens a regular file for binary reading, taking its size once at open, and reads byte ranges at
 * given offsets. ReadWholeFile reads the whole file with one ReadAt from offset 0.
 */
#include "image/input_file.h"

#include <filesystem>

#include "platform/files.h"

std::optional<InputFile> InputFile::Open(const std::string& name) {
  const std::filesystem::path path = platform::FilePath(name);
  std::error_code error;
  // A missing path, a folder or a status error all give nothing.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  const auto size = std::filesystem::file_size(path, error);
  std::ifstream stream(path, std::ios::binary);
  if (error || !stream.is_open()) {
    return std::nullopt;
  }
  return InputFile(std::move(stream), size);
}

bool InputFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) {
  // Clears the eof or fail state that an earlier short read left, which would otherwise make this
  // seek and read fail.
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return stream_.gcount() == static_cast<std::streamsize>(bytes.size());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  auto file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  std::string text(file->Size(), '\0');
  if (!file->ReadAt(0, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()))) {
    return std::nullopt;
  }
  return text;
}
