/*
 * Carries out each run on one box's Session and writes what it learns into the session's reporter.
 * Every run builds a WorkerFrame from the session with a JobReport as its events. Info and the
 * writes first call Connect, which runs ConnectWorker and keeps the connected UpgradeJob. Info
 * then prints the chunk table, while the writes build a ChunkChoice and hand it with that job to
 * DownloadWorker; dump goes straight to UploadWorker. Refused arguments or settings return
 * kRefused, while failed workers and chunk files judged unfit return kFailed.
 */
#include "cli/commands/runs.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <variant>

#include "cli/output/console.h"
#include "cli/output/job_report.h"
#include "cli/output/json.h"
#include "cli/output/terminal_text.h"
#include "image/choose_chunk.h"
#include "image/settings.h"
#include "image/sha256.h"
#include "workflow/changed_chunks.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"
#include "workflow/upload_job.h"

namespace cli {
namespace {

// The complaint fact keeps only the last text given; the printed line has the same "name: text"
// shape as Refuse's.
void Complain(Reporter& reporter, const std::string& text) {
  reporter.Facts().complaint = text;
  reporter.Line(kProgramName + (": " + text));
}

// The facts a result reports of the box a run connected to.
void NoteBox(Reporter& reporter, const TargetInfo& info) {
  reporter.Facts().flashSize = info.flashSize;
  reporter.Facts().protocolVersion = info.protocolVersion;
}

// The session's line, port and stop token for a job that reports to events.
WorkerFrame FrameFor(const Session& session, JobEvents& events, UpgradeJob job = {},
                     ChunkChoice choice = {}) {
  WorkerFrame frame{session.line, events,         session.port,
                    session.stop, std::move(job), std::move(choice)};
  frame.journal = session.journal;
  return frame;
}

// Connects to the box on the session's port; what it learnt of the box, or nothing when the
// connect failed or the user asked to stop meanwhile.
std::optional<UpgradeJob> Connect(const Session& session) {
  session.reporter.Line("Connect to STB, Please Wait");
  JobReport report(session.reporter, session.port.name, ReportedJob::Connect);
  WorkerFrame frame = FrameFor(session, report);
  // The stop check follows the worker, so a connect that succeeds after a stop was requested still
  // yields nothing and no write follows.
  if (!ConnectWorker(frame) || session.stop.stop_requested()) {
    return std::nullopt;
  }
  // The box's facts are noted only after a connect, from the target info the worker left in
  // frame.job.
  NoteBox(session.reporter, frame.job.targetInfo);
  return frame.job;
}

bool Download(const Session& session, const UpgradeJob& connected, ChunkChoice choice) {
  JobReport report(session.reporter, session.port.name, ReportedJob::Download);
  WorkerFrame frame = FrameFor(session, report, connected, std::move(choice));
  return DownloadWorker(frame);
}

// A 16-byte field need not end in a NUL: "BOOT" followed by NULs gives "BOOT", and a field filled
// to the end gives all 16 characters.
std::string Text(const char (&field)[16]) {
  return {field, strnlen(field, sizeof(field))};
}

// One row of the chunk table, its columns as wide as the heading's.
std::string TableRow(const std::string& index, const std::string& id, const std::string& name,
                     const std::string& version, const std::string& length,
                     const std::string& nextOffset, const std::string& crc) {
  // Each %-Ns pads to at least N characters, so "Index" (5) and "Next offset" (11) fill theirs
  // exactly. A longer value pushes the later columns right instead of being cut, and snprintf cuts
  // a row past 255 characters.
  char row[256];
  std::snprintf(row, sizeof row, "%-5s  %-10s  %-15s  %-15s  %-10s  %-11s  %s\n", index.c_str(),
                id.c_str(), name.c_str(), version.c_str(), length.c_str(), nextOffset.c_str(),
                crc.c_str());
  return row;
}

std::string CrcText(const ChunkInfo& chunk) {
  return chunk.crc == NCRC ? "NCRC" : Hex(chunk.crc);
}

// The chunk table as the answer of "info", and its rows as a fact.
void ReportChunkTable(Reporter& reporter, const TargetInfo& info) {
  char heading[128];
  std::snprintf(heading, sizeof heading, "Flash size %u bytes, protocol version %u, %u chunks\n",
                info.flashSize, info.protocolVersion, info.chunkCount);
  std::string table = heading;
  table += TableRow("Index", "ID", "Name", "Version", "Length", "Next offset", "CRC");
  JsonArray chunks;
  // Rows stop at kMaxChunks even when the chunkCount in the heading is larger.
  for (uint32_t i = 0; i < std::min(info.chunkCount, kMaxChunks); ++i) {
    const ChunkInfo& chunk = info.chunks[i];
    // Names and versions are escaped in the text table but go raw to AddString. Length and next
    // offset are hex in the table and plain numbers in the JSON.
    table += TableRow(std::to_string(i), Hex(chunk.id), Escaped(Text(chunk.name)),
                      Escaped(Text(chunk.version)), Hex(chunk.length), Hex(chunk.nextOffset),
                      CrcText(chunk));
    chunks.Add(JsonObject()
                   .AddNumber("index", i)
                   .AddString("id", Hex(chunk.id))
                   .AddString("name", Text(chunk.name))
                   .AddString("version", Text(chunk.version))
                   .AddNumber("length", chunk.length)
                   .AddNumber("next_offset", chunk.nextOffset)
                   .AddString("crc", CrcText(chunk))
                   .Text());
  }
  reporter.Facts().chunksJson = chunks.Text();
  reporter.Answer(table);
}

// A chunk named by its name, or by its id in hexadecimal (with or without 0x).
std::optional<uint32_t> FindChunk(const TargetInfo& info, const std::string& nameOrId) {
  // Names are tried before ids, so "1a" picks a chunk named "1a" even if another has id 0x1a. The
  // result is the chunk's index, not its id.
  const uint32_t count = std::min(info.chunkCount, kMaxChunks);
  for (uint32_t i = 0; i < count; ++i) {
    if (Text(info.chunks[i].name) == nameOrId) {
      return i;
    }
  }
  std::string_view digits = nameOrId;
  // from_chars does not take a 0x prefix itself, so it is removed first: "0x1A" leaves "1A", read
  // as 26.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
  }
  uint32_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
  // Empty digits ("0x" alone), trailing characters ("1g" stops at "g") or a value too large for 32
  // bits give no chunk.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (info.chunks[i].id == id) {
      return i;
    }
  }
  return std::nullopt;
}

struct ChunkFile {
  std::string chunk;
  std::string file;
};

std::optional<std::vector<ChunkFile>> ParseChunkFiles(Reporter& reporter,
                                                      const std::vector<std::string>& args) {
  std::vector<ChunkFile> chunkFiles;
  for (const std::string& arg : args) {
    const size_t equals = arg.find('=');
    // Both sides of the first '=' must be non-empty: "kernel=a=b.bin" gives chunk "kernel" and
    // file "a=b.bin", while "kernel", "=a.bin" and "kernel=" are refused.
    if (equals == std::string::npos || equals == 0 || equals + 1 == arg.size()) {
      Complain(reporter, "'" + arg + "' is not NAME_OR_ID=FILE");
      return std::nullopt;
    }
    chunkFiles.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
  }
  return chunkFiles;
}

// Takes each file for its chunk as the wizard's "Open File" does; kSucceeded fills selections.
ExitStatus ChooseFiles(const UpgradeJob& job, const Session& session,
                       const std::vector<ChunkFile>& chunkFiles,
                       std::vector<ChunkSelection>& selections) {
  const TargetInfo& info = job.targetInfo;
  Reporter& reporter = session.reporter;
  // One empty selection per chunk slot, indexed like info.chunks; a slot has no path until a file
  // is chosen for it.
  selections.assign(std::min(info.chunkCount, kMaxChunks), ChunkSelection{});
  for (const ChunkFile& chunkFile : chunkFiles) {
    const std::optional<uint32_t> index = FindChunk(info, chunkFile.chunk);
    if (!index) {
      Complain(reporter, "the target has no chunk '" + chunkFile.chunk + "'");
      return kRefused;
    }
    const ChunkInfo& chunk = info.chunks[*index];
    if (IsMaskedChunk(session.settings, chunk.id)) {
      Complain(reporter,
               "chunk '" + chunkFile.chunk + "' is masked in setting.txt and is never written");
      return kRefused;
    }
    // Duplicates are caught by index, so naming one chunk once by name and once by id is refused
    // too.
    if (selections[*index].path) {
      Complain(reporter, "chunk '" + chunkFile.chunk + "' is given twice");
      return kRefused;
    }
    // Files are judged in argument order. The first unfit one ends the run with kFailed and the
    // refusal's own message, unlike the kRefused of the argument problems above.
    const ChunkFileVerdict verdict = JudgeChunkFile(chunkFile.file, chunk, job.bootVersionText);
    if (const auto* refusal = std::get_if<ChunkFileRefusal>(&verdict)) {
      reporter.Message(RefusalMessage(*refusal));
      return kFailed;
    }
    selections[*index] = std::get<ChunkSelection>(verdict);
  }
  return kSucceeded;
}

// The whole-image choice narrowed to the chunks that differ from what the box holds, with one
// line saying what is sent; the whole image when that can not be done; nothing when the box
// already holds the image.
std::optional<ChunkChoice> ChangedOnly(Reporter& reporter, const UpgradeJob& job,
                                       const ChunkChoice& whole) {
  if (whole.includeBootloader) {
    reporter.Line("writing the whole image: --include-boot sends every chunk");
    return whole;
  }
  const ChangedChunks plan = PlanChangedChunks(job, whole.imagePath);
  // When the image's table and the box's differ, the whole image is written and the mismatch text
  // says why.
  if (!plan.tablesMatch) {
    reporter.Line("writing the whole image: " + plan.mismatch);
    return whole;
  }
  if (plan.sentNames.empty()) {
    reporter.Line("the box already holds this image: nothing to send");
    return std::nullopt;
  }
  std::string names;
  for (const std::string& name : plan.sentNames) {
    names += ' ';
    names += Escaped(name);
  }
  // E.g. two changed chunks out of seven print "sending 2 of 7 chunks: kernel rootfs".
  reporter.Line("sending " + std::to_string(plan.sentNames.size()) + " of " +
                std::to_string(plan.choice.selections.size()) + " chunks:" + names);
  // The plan's choice carries the narrowed selections; verify and backup are copied over from the
  // whole-image choice.
  ChunkChoice changed = plan.choice;
  changed.verifyAfterBurn = whole.verifyAfterBurn;
  changed.backupPath = whole.backupPath;
  return changed;
}

}  // namespace

ExitStatus RunInfo(const Session& session) {
  const std::optional<UpgradeJob> connected = Connect(session);
  if (!connected) {
    return kFailed;
  }
  ReportChunkTable(session.reporter, connected->targetInfo);
  return kSucceeded;
}

ExitStatus RunWrite(const Session& session, const std::string& image, bool includeBootloader,
                    const WriteOptions& options) {
  // Checked before connecting, so a bootloader write that setting.txt does not offer is refused
  // without touching the box.
  if (includeBootloader && session.settings.includeBootOption == 0) {
    Complain(session.reporter,
             "setting.txt does not offer the bootloader ([Include_Boot]: 0): --include-boot "
             "refused");
    return kRefused;
  }
  const std::optional<UpgradeJob> connected = Connect(session);
  if (!connected) {
    return kFailed;
  }
  // The image's SHA-256 is recorded before anything is sent, so it is among the facts even when
  // the download fails.
  session.reporter.Facts().sha256 = FileSha256(image);
  ChunkChoice choice{true, includeBootloader, image, {}, options.verify, options.backupPath};
  if (options.changedOnly) {
    const std::optional<ChunkChoice> changed = ChangedOnly(session.reporter, *connected, choice);
    if (!changed) {
      return kSucceeded;  // the box already holds the image
    }
    choice = *changed;
  }
  return Download(session, *connected, std::move(choice)) ? kSucceeded : kFailed;
}

ExitStatus RunWriteChunks(const Session& session, const std::vector<std::string>& args,
                          const WriteOptions& options) {
  // Arguments are checked before Connect, so a malformed one is refused without talking to the
  // box.
  const std::optional<std::vector<ChunkFile>> chunkFiles = ParseChunkFiles(session.reporter, args);
  if (!chunkFiles) {
    return kRefused;
  }
  const std::optional<UpgradeJob> connected = Connect(session);
  if (!connected) {
    return kFailed;
  }
  ChunkChoice choice{false, false, {}, {}, options.verify, options.backupPath};
  if (const ExitStatus chosen = ChooseFiles(*connected, session, *chunkFiles, choice.selections);
      chosen != kSucceeded) {
    return chosen;
  }
  return Download(session, *connected, std::move(choice)) ? kSucceeded : kFailed;
}

ExitStatus RunDump(const Session& session, const std::string& file) {
  // Dump has no Connect step: UploadWorker gets a frame with an empty job, and the box's facts are
  // read from frame.job afterwards.
  JobReport report(session.reporter, session.port.name, ReportedJob::Upload);
  WorkerFrame frame = FrameFor(session, report);
  if (!UploadWorker(frame, file)) {
    if (session.stop.stop_requested()) {
      Complain(session.reporter, "upload cancelled; " + file + " is left as it was");
    }
    return kFailed;
  }
  RunFacts& facts = session.reporter.Facts();
  NoteBox(session.reporter, frame.job.targetInfo);
  facts.file = file;
  // On success the facts name the file and its SHA-256, and the answer is the file's name on a
  // line of its own.
  facts.sha256 = FileSha256(file);
  session.reporter.Answer(file + "\n");
  return kSucceeded;
}

bool ConfirmRestore(const std::string& file, const std::vector<std::string>& ports) {
  std::string names;
  for (const std::string& port : ports) {
    // Names are joined with ", ": {"COM1", "COM3"} gives "COM1, COM3" and "each of the boxes",
    // while one port gives "the box".
    names += (names.empty() ? "" : ", ") + port;
  }
  const char* boxes = ports.size() == 1 ? "the box" : "each of the boxes";
  return AskYesNo("Write " + file + " over the whole flash of " + boxes + " on " + names +
                  ", its bootloader included?");
}

bool AskYesNo(const std::string& question) {
  // The question goes to standard error, leaving standard output to the --json lines.
  std::cerr << question << " [y/N] " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // Only the exact answers y, Y and yes agree; "YES", " y", an empty line and end of input all
  // decline.
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace cli
