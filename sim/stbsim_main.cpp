// stbsim: serves a simulated set-top box bootloader on a pseudo-terminal until SIGINT, SIGTERM
// or SIGHUP, then saves the flash when asked to.

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sim/bootloader_pty.h"
#include "sim/stbsim.h"

namespace {

void Complain(const std::string& text) {
  std::fprintf(stderr, "stbsim: %s\n", text.c_str());
}

// A descriptor that becomes readable when a stop signal arrives. The signals are blocked so
// they only arrive there.
int StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

// A link at path to the slave. A stale link from an earlier run is replaced; anything else at
// the path is left alone and refused.
bool MakeLink(const std::string& path, const std::string& target) {
  std::error_code failure;
  if (std::filesystem::is_symlink(path, failure)) {
    std::filesystem::remove(path, failure);
  }
  std::filesystem::create_symlink(target, path, failure);
  if (failure) {
    Complain("cannot link " + path + ": " + failure.message());
    return false;
  }
  return true;
}

void RemoveLink(const std::string& path, const std::string& target) {
  std::error_code failure;
  if (std::filesystem::is_symlink(path, failure) &&
      std::filesystem::read_symlink(path, failure) == target) {
    std::filesystem::remove(path, failure);
  }
}

// Writes beside the file and renames, so the file is never left half written.
bool SaveFlash(const std::string& path, const std::vector<uint8_t>& flash) {
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(flash.data()),
               static_cast<std::streamsize>(flash.size()));
    if (!file.flush()) {
      Complain("cannot write " + temporary);
      return false;
    }
  }
  std::error_code failure;
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    Complain("cannot save " + path + ": " + failure.message());
    return false;
  }
  return true;
}

int Run(stbsim::Options& options) {
  std::string error;
  std::vector<uint8_t> flash;
  if (!stbsim::LoadFlash(options, flash, error)) {
    Complain(error);
    return 1;
  }
  const int stopFd = StopSignals();
  if (stopFd < 0) {
    Complain(std::string("signalfd: ") + std::strerror(errno));
    return 1;
  }
  const std::unique_ptr<sim::PtyServer> server = sim::PtyServer::Open(error);
  if (!server) {
    Complain(error);
    return 1;
  }
  const std::string& slave = server->SlavePath();
  if (!options.linkPath.empty() && !MakeLink(options.linkPath, slave)) {
    return 1;
  }
  std::printf("stbsim: serving %s\n", slave.c_str());
  std::fflush(stdout);

  sim::Bootloader box(std::move(flash), options.config);
  sim::PtyOptions serving;
  serving.baudRate = options.baudRate;
  serving.unplugWhenSilent = options.unplugWhenSilent;
  if (options.logCommands) {
    serving.onCommand = [](const std::string& command) { Complain("command: " + command); };
  }
  std::ofstream record;
  if (!options.recordPath.empty()) {
    record.open(options.recordPath, std::ios::binary | std::ios::trunc);
    if (!record) {
      Complain("cannot write " + options.recordPath);
      return 1;
    }
    // Flushed as it goes: a test reads it while the box still serves.
    serving.onHostBytes = [&record](std::span<const uint8_t> bytes) {
      record.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
      record.flush();
    };
  }
  const bool served = server->Serve(box, serving, stopFd, error);
  if (!served) {
    Complain(error);
  } else if (box.Silent() && options.unplugWhenSilent) {
    Complain("unplugged");
  }
  const bool saved = options.savePath.empty() || SaveFlash(options.savePath, box.Flash());
  if (!options.linkPath.empty()) {
    RemoveLink(options.linkPath, slave);
  }
  close(stopFd);
  return served && saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  stbsim::Options options;
  if (const std::optional<int> exitCode = stbsim::ParseOptions(argc, argv, options)) {
    return *exitCode;
  }
  return Run(options);
}
