// stbimage: writes a firmware image from a short description of its chunks, for demos and for
// trying the tool against the simulated set-top box.

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "sim/image_builder.h"
#include "version.h"

namespace {

// A usage mistake exits with 2, a failed write with 1.
constexpr int kUsageError = 2;
constexpr int kWriteError = 1;

void PrintUsage(std::ostream& out) {
  out << "usage: stbimage OUT [--chunk DESCRIPTION]... [--from FILE]...\n"
         "Writes a firmware image of chained 128-byte-headed chunks to OUT.\n"
         "  --chunk DESCRIPTION  one chunk, as comma-separated items:\n"
         "      id=N          chunk id (required); after the first chunk its two top\n"
         "                    bytes must add up to 255 (0x04FB0100, 0x01FE0200, ...)\n"
         "      name=TEXT, version=TEXT, extra=TEXT\n"
         "                    header texts, 15 characters at most\n"
         "      payload=N     payload bytes after the header (default 0)\n"
         "      extent=N      bytes the chunk occupies, at most 0x200000 (default: header\n"
         "                    and payload rounded up to align)\n"
         "      align=N       default 1024\n"
         "      seed=N        payload pattern, 0 to 255 (default 1)\n"
         "      crc | ncrc    the header carries a CRC-32 (default) or NCRC\n"
         "    Numbers are decimal or 0x-prefixed hexadecimal.\n"
         "  --from FILE          one description per line; blank lines and lines that start\n"
         "                       with # are skipped\n"
         "  --version            print the program's name, version and build type\n"
         "Chunks are laid out in the order given. Without any chunk the demo layout is\n"
         "written:\n";
  // The demo layout is printed in the same --chunk form the parser reads, so each line can be
  // passed back as it stands.
  for (const auto& chunk : sim::DemoLayout()) {
    out << "  --chunk " << sim::DescribeChunk(chunk) << "\n";
  }
}

// Reports the problem and then the full usage on standard error, and returns the usage exit code
// for main to return.
int UsageError(const std::string& problem) {
  std::cerr << "stbimage: " << problem << "\n";
  PrintUsage(std::cerr);
  return kUsageError;
}

bool AddChunk(const std::string& description, std::vector<sim::ChunkDescription>& chunks,
              std::string& error) {
  // On failure the parser has already set error, and nothing is added.
  auto chunk = sim::ParseChunkDescription(description, error);
  if (chunk) {
    chunks.push_back(std::move(*chunk));
  }
  return chunk.has_value();
}

bool AddChunksFromFile(const std::string& path, std::vector<sim::ChunkDescription>& chunks,
                       std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  for (std::string line; std::getline(file, line);) {
    // Drops the carriage return of a CRLF line, which would otherwise end up inside the line's
    // last item.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // Empty lines and lines starting with # are skipped. The first bad line stops reading, with
    // its reason already in error.
    if (!line.empty() && line.front() != '#' && !AddChunk(line, chunks, error)) {
      return false;
    }
  }
  return true;
}

void PrintLayout(const std::vector<sim::ChunkDescription>& chunks) {
  // Offsets come from summing extents the way BuildImage lays the chunks; the demo layout prints
  // 0x00000000, 0x00010000, 0x00090000, 0x000B0000 and 0x000F0000.
  uint32_t offset = 0;
  for (const auto& chunk : chunks) {
    std::cout << sim::HexNumber(offset) << "  " << sim::DescribeChunk(chunk) << "  ("
              << sim::ExtentOf(chunk) << " bytes)\n";
    offset += sim::ExtentOf(chunk);
  }
}

bool WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  // Closing first lets fail() report a failed open, write or close, since the stream's failure
  // state stays set.
  file.close();
  return !file.fail();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help and --version count only when given as the sole argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    PrintUsage(std::cout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << VersionLine("stbimage") << "\n";
    return 0;
  }
  // The image path comes first so that the options after it can be read in pairs.
  if (args.empty() || args[0].starts_with("-")) {
    return UsageError("name the image file to write first");
  }
  std::vector<sim::ChunkDescription> chunks;
  std::string error;
  // Options and values alternate from the second argument on. Chunks are appended in the order
  // given, with --chunk and --from mixed freely.
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      return UsageError(args[i] + " needs a value");
    }
    const bool added = args[i] == "--chunk"  ? AddChunk(args[i + 1], chunks, error)
                       : args[i] == "--from" ? AddChunksFromFile(args[i + 1], chunks, error)
                                             : (error = "unknown option " + args[i], false);
    if (!added) {
      return UsageError(error);
    }
  }
  if (chunks.empty()) {
    chunks = sim::DemoLayout();
  }
  // Checked before building, which also keeps ExtentOf from throwing in BuildImage and
  // PrintLayout.
  if (const auto problem = sim::LayoutProblem(chunks)) {
    return UsageError(*problem);
  }
  if (!WriteImage(args[0], sim::BuildImage(chunks))) {
    std::cerr << "stbimage: cannot write " << args[0] << "\n";
    return kWriteError;
  }
  // The layout is printed only after the image has been written.
  PrintLayout(chunks);
  return 0;
}
