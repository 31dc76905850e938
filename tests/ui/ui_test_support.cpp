#include "ui_test_support.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstring>

namespace ui_test {
namespace {

std::optional<std::string> NextAnswer(std::deque<std::optional<std::string>>& answers) {
  if (answers.empty()) {
    return std::nullopt;
  }
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<std::string> ScriptedDialogs::AskOpenFile(const std::string& filter,
                                                        const std::string& title) {
  openFilters.push_back(filter);
  openTitles.push_back(title);
  return NextAnswer(openAnswers);
}

std::optional<std::string> ScriptedDialogs::AskSaveFile(const std::string& filter,
                                                        const std::string& defaultExtension) {
  saveRequests.push_back(filter + " ext=" + defaultExtension);
  return NextAnswer(saveAnswers);
}

ChunkInfo MakeChunk(uint32_t id, const char* name, uint32_t nextOffset) {
  ChunkInfo chunk{};
  chunk.id = id;
  chunk.length = 0x100;
  chunk.nextOffset = nextOffset;
  chunk.crc = NCRC;
  std::strncpy(chunk.name, name, sizeof(chunk.name) - 1);
  std::strncpy(chunk.version, "1.0", sizeof(chunk.version) - 1);
  return chunk;
}

TargetInfo FourChunkTarget() {
  TargetInfo info{};
  info.flashSize = 0x200000;
  info.chunkCount = 4;
  info.chunks[0] = MakeChunk(kBootChunkId, "boot", 0x10000);
  info.chunks[1] = MakeChunk(0x01FE0001, "kernel", 0x10000);
  info.chunks[2] = MakeChunk(kMaskedChunkId, "rootfs", 0x10000);
  info.chunks[3] = MakeChunk(0x03FC0003, "user", 0);
  return info;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  // How often the condition is looked at while no event arrives.
  constexpr int kCheckIntervalMs = 5;
  const QDeadlineTimer deadline(timeoutMs);
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done() || deadline.hasExpired()) {
      loop.quit();
    }
  });
  check.start(kCheckIntervalMs);
  if (!done()) {
    loop.exec();
  }
  return done();
}

std::string SettingsText(int includeBoot, const std::string& masked) {
  return "[TRANSFER_FORMAT2]:2\n[Include_Boot]:" + std::to_string(includeBoot) +
         "\n[Chunk_Masked]:" + masked + "\n";
}

}  // namespace ui_test
