/*
 * Inspects a Linux serial device before it is opened, through the folders and user held in a
 * DoctorSystem, and turns each observation into a Finding with its fix. CheckDevice resolves the
 * given path to its real device; a missing device is reported along with the USB serial devices
 * that do exist, while a present one is checked for permissions and holding processes, then,
 * unless it is a pseudo-terminal, for ModemManager and the FTDI latency timer. brltty is checked
 * in both cases. Reads of /proc, /sys and udev data that fail give a weaker finding, not an error.
 */
#include "cli/doctor/posix_doctor.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>

namespace cli {
namespace {

namespace fs = std::filesystem;

// The fix that the udev rule this program ships brings, as the README names it.
constexpr const char* kInstallRule = "install the udev rule 60-stbflash.rules (see the README)";

// A folder's entries; nothing when it can not be read.
std::optional<std::vector<fs::path>> ReadFolder(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // Iteration stops at the first error, and any error discards what was read, so a folder that
  // fails partway gives nothing rather than a partial list.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) {
    return std::nullopt;
  }
  return entries;
}

std::vector<fs::path> Entries(const fs::path& folder) {
  // An unreadable folder becomes an empty list, for callers that need not tell the two apart.
  return ReadFolder(folder).value_or(std::vector<fs::path>{});
}

// A file's first line; nothing when it can not be read.
std::optional<std::string> FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  // A missing file or an empty one gives nothing; a file whose first line is blank gives an empty
  // string.
  if (!in || !std::getline(in, line)) {
    return std::nullopt;
  }
  return line;
}

bool IsNumber(const std::string& text) {
  // At least one character and only decimal digits, no sign: "1234" passes, "" and "self" do not.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The processes' folders under /proc.
std::vector<fs::path> Processes(const DoctorSystem& system) {
  std::vector<fs::path> processes;
  for (const fs::path& entry : Entries(system.proc)) {
    // Only all-digit names are process ids; entries such as self are skipped.
    if (IsNumber(entry.filename().string())) {
      processes.push_back(entry);
    }
  }
  return processes;
}

std::string CommandName(const fs::path& process) {
  // A process whose comm can not be read, such as one that has just ended, shows as "?".
  return FirstLine(process / "comm").value_or("?");
}

bool IsPseudoTerminal(const fs::path& device, const DoctorSystem& system) {
  // Only the parent folder is compared: dev/pts/3 is one, dev/ttyUSB0 is not.
  return device.parent_path() == system.dev / "pts";
}

std::string Mode(mode_t mode) {
  char text[8];
  // Only the permission bits are kept, as three octal digits: a mode of 020660 prints as "660".
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
  return text;
}

std::string GroupName(gid_t gid) {
  const group* entry = getgrgid(gid);
  // A group the database does not know is shown by its number.
  return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

// Whether the user database lists the user in the group, as a login would give it.
bool ListedInGroup(uid_t uid, gid_t gid) {
  const passwd* user = getpwuid(uid);
  const group* entry = getgrgid(gid);
  if (user == nullptr || entry == nullptr) {
    return false;
  }
  // The group's member list is searched by user name first; the user's primary group counts too,
  // since member lists need not repeat it. An unknown user or group gives false.
  for (char** member = entry->gr_mem; *member != nullptr; ++member) {
    if (std::string(*member) == user->pw_name) {
      return true;
    }
  }
  return user->pw_gid == gid;
}

// Whether the file's mode lets the user read and write it.
bool ModeAllows(const struct stat& status, const DoctorSystem& system) {
  constexpr mode_t kReadWrite = 06;
  // Root passes whatever the mode.
  if (system.uid == 0) {
    return true;
  }
  // Only one class of bits decides: for the owner, mode 0066 refuses even though the group and
  // other bits would allow.
  if (status.st_uid == system.uid) {
    return ((status.st_mode >> 6) & kReadWrite) == kReadWrite;
  }
  // groups holds the effective group as well (ThisSystem appends it), so a file owned by that
  // group is judged by the group bits.
  const bool member =
      std::find(system.groups.begin(), system.groups.end(), status.st_gid) != system.groups.end();
  if (member) {
    return ((status.st_mode >> 3) & kReadWrite) == kReadWrite;
  }
  // Others' bits: 0666 allows, while 0660 refuses a user outside the file's group.
  return (status.st_mode & kReadWrite) == kReadWrite;
}

Finding Missing(const std::string& device, const DoctorSystem& system) {
  std::string present;
  for (const fs::path& entry : Entries(system.dev)) {
    const std::string name = entry.filename().string();
    // Each ttyUSB and ttyACM entry under dev is collected, comma-separated, so the finding shows
    // what could be named instead.
    if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
      present += present.empty() ? " (present: " : ", ";
      present += entry.string();
    }
  }
  present += present.empty() ? " (no USB serial device is present)" : ")";
  return {Mark::Problem, device +
                             " does not exist: plug the adapter in, or correct --port or the "
                             "[COMn]: line of setting.txt" +
                             present};
}

std::string NotAllowedFix(const struct stat& status, const DoctorSystem& system) {
  const std::string group = GroupName(status.st_gid);
  // Listed in the group yet not running with it means the session's groups predate the change.
  if (ListedInGroup(system.uid, status.st_gid)) {
    return "you were added to the group " + group + " after this session began: log in again";
  }
  // Joining the group is offered only when the group bits grant both read and write (060);
  // otherwise only the udev rule is.
  if ((status.st_mode & 060) == 060) {
    std::string fix = "sudo usermod -aG ";
    fix += group;
    fix += " $USER, then log in again; or ";
    return fix + kInstallRule;
  }
  return kInstallRule;
}

std::string ReadWrite(const std::string& device) {
  std::string text = "you may read and write ";
  return text + device;
}

Finding Access(const std::string& device, const struct stat& status, const DoctorSystem& system) {
  std::string owner = "(mode ";
  owner += Mode(status.st_mode);
  owner += ", group ";
  owner += GroupName(status.st_gid) + ")";
  if (ModeAllows(status, system)) {
    return {Mark::Ok, ReadWrite(device) + " " + owner};
  }
  // access(2) is asked only when it speaks for system.uid; it also honours access control lists
  // that the mode bits do not show.
  if (system.kernelAnswersForUser && access(device.c_str(), R_OK | W_OK) == 0) {
    return {Mark::Ok, ReadWrite(device) + " through its access control list (the udev rule's " +
                          "uaccess) " + owner};
  }
  std::string text = "you may not open ";
  text += device;
  return {Mark::Problem, text + " " + owner + ": " + NotAllowedFix(status, system)};
}

// The processes that hold the device open, and whether some could not be looked into.
struct Holders {
  std::vector<Finding> found;
  size_t unreadable = 0;
};

// mark: what a holder is; a pseudo-terminal's other end (stbsim) keeps it open by design.
Holders FindHolders(const fs::path& device, const DoctorSystem& system, Mark mark) {
  const char* fix = mark == Mark::Problem ? " open: end it, or close the port in it"
                                          : " open (the other end, as a rule)";
  Holders holders;
  for (const fs::path& process : Processes(system)) {
    const std::optional<std::vector<fs::path>> fds = ReadFolder(process / "fd");
    // A process whose fd folder can not be read is counted rather than skipped, so the Ok finding
    // can say how many were not looked into.
    if (!fds) {
      ++holders.unreadable;
      continue;
    }
    const auto holds = [&](const fs::path& fd) {
      std::error_code error;
      // Each fd entry is a link to what the process has open; it is compared with the resolved
      // device path that CheckDevice passes in.
      return fs::read_symlink(fd, error) == device && !error;
    };
    if (std::any_of(fds->begin(), fds->end(), holds)) {
      std::string text = "process ";
      text += process.filename().string() + " (" + CommandName(process) + ") holds ";
      holders.found.push_back({mark, text + device.string() + fix});
    }
  }
  return holders;
}

std::vector<Finding> HolderFindings(const fs::path& device, const DoctorSystem& system) {
  // Holders of a pseudo-terminal are only notes, since its other end keeps it open.
  const Mark mark = IsPseudoTerminal(device, system) ? Mark::Note : Mark::Problem;
  Holders holders = FindHolders(device, system, mark);
  if (!holders.found.empty()) {
    return holders.found;
  }
  std::string text = "no process holds ";
  text += device.string() + " open";
  // The count of unreadable processes is given only when no holder was found.
  if (holders.unreadable != 0) {
    text += " (";
    text += std::to_string(holders.unreadable);
    text += " processes of other users were not looked into: sudo fuser -v ";
    text += device.string() + " sees them)";
  }
  return {{Mark::Ok, text}};
}

bool ModemManagerRuns(const DoctorSystem& system) {
  const std::vector<fs::path> processes = Processes(system);
  return std::any_of(processes.begin(), processes.end(), [](const fs::path& process) {
    return CommandName(process) == "ModemManager";
  });
}

// Whether udev told ModemManager to leave the tty alone (ID_MM_DEVICE_IGNORE, as the rule does).
bool IgnoredByModemManager(const std::string& tty, const DoctorSystem& system) {
  // The tty's dev file holds its device numbers; udev's data file is named "c" followed by them,
  // so "M:N" gives cM:N.
  const std::optional<std::string> numbers = FirstLine(system.sys / "class/tty" / tty / "dev");
  if (!numbers) {
    return false;
  }
  std::ifstream data(system.udevData / ("c" + *numbers));
  std::string line;
  while (std::getline(data, line)) {
    // Only this exact line counts; a data file that can not be opened reads as no lines and gives
    // false.
    if (line == "E:ID_MM_DEVICE_IGNORE=1") {
      return true;
    }
  }
  return false;
}

Finding ModemManager(const std::string& tty, const DoctorSystem& system) {
  std::string text = "ModemManager runs";
  if (!ModemManagerRuns(system)) {
    return {Mark::Ok, "ModemManager is not running"};
  }
  // ModemManager's probing matters only for ttyUSB and ttyACM devices, so any other tty gets a
  // note.
  if (!tty.starts_with("ttyUSB") && !tty.starts_with("ttyACM")) {
    return {Mark::Note, text + "; it probes USB serial devices, not " + tty};
  }
  if (IgnoredByModemManager(tty, system)) {
    return {Mark::Ok, text + " and is told to leave " + tty + " alone"};
  }
  text += " and probes " + tty + " when it appears, which can eat the box's first bytes: ";
  return {Mark::Problem,
          text + kInstallRule + " (ID_MM_DEVICE_IGNORE), or sudo systemctl stop ModemManager"};
}

Finding Brltty(bool deviceExists, const DoctorSystem& system) {
  // The first path in brlttyPrograms that exists is the one named in the finding.
  const auto installed = std::find_if(system.brlttyPrograms.begin(), system.brlttyPrograms.end(),
                                      [](const fs::path& program) {
                                        std::error_code error;
                                        return fs::exists(program, error);
                                      });
  if (installed == system.brlttyPrograms.end()) {
    return {Mark::Ok, "brltty is not installed"};
  }
  std::string text = "brltty is installed (";
  text += installed->string() +
          ") and claims some USB serial adapters (CH340, CP210x), which "
          "then vanish";
  text += deviceExists ? "; if the adapter goes away after plugging in: sudo apt remove brltty"
                       : ": sudo apt remove brltty, then plug the adapter in again";
  // A missing device may be brltty's doing, so it is a problem then; with the device present,
  // brltty is only a note.
  return {deviceExists ? Mark::Note : Mark::Problem, text};
}

// An FTDI adapter passes on what it received after latency_timer ms (16 unless told).
std::optional<Finding> Latency(const std::string& tty, const DoctorSystem& system) {
  const fs::path file = system.sys / "class/tty" / tty / "device/latency_timer";
  const std::optional<std::string> value = FirstLine(file);
  // No readable latency_timer file, as for a driver without one, gives no finding at all.
  if (!value) {
    return std::nullopt;
  }
  std::string text = "the FTDI latency timer of ";
  text += tty;
  // Only one to three digits reach stoi, so it can neither throw nor overflow; anything else is
  // shown as read.
  if (!IsNumber(*value) || value->size() > 3) {
    return Finding{Mark::Note, text + " reads '" + *value + "'"};
  }
  text += " is " + *value + " ms";
  // 0 or 1 ms is Ok; 16 gives a problem with the fix.
  if (std::stoi(*value) <= 1) {
    return Finding{Mark::Ok, text};
  }
  text += ", which adds up to that to every answer: ";
  return Finding{Mark::Problem, text + kInstallRule + ", or echo 1 | sudo tee " + file.string()};
}

// What can be seen of a device that exists.
std::vector<Finding> PresentDevice(const std::string& device, const fs::path& real,
                                   const struct stat& status, const DoctorSystem& system) {
  std::string exists = device;
  exists += " exists";
  // The resolved path is shown when the given one was a link, such as a by-id name.
  if (real != device) {
    exists += " (";
    exists += real.string() + ")";
  }
  std::vector<Finding> findings = {{Mark::Ok, exists}, Access(device, status, system)};
  // Holders are looked up by the resolved path, since the fd links under proc point at the real
  // device.
  for (Finding& holder : HolderFindings(real, system)) {
    findings.push_back(std::move(holder));
  }
  const std::string tty = real.filename().string();
  // A pseudo-terminal ends the checks here: ModemManager and the latency timer do not apply to it.
  if (IsPseudoTerminal(real, system)) {
    findings.push_back({Mark::Note, device + " is a pseudo-terminal (as stbsim offers): no "
                                             "adapter, driver or modem service is involved"});
    return findings;
  }
  findings.push_back(ModemManager(tty, system));
  if (std::optional<Finding> latency = Latency(tty, system)) {
    findings.push_back(std::move(*latency));
  }
  return findings;
}

}  // namespace

DoctorSystem ThisSystem() {
  DoctorSystem system;
  system.uid = geteuid();
  // getgroups(0, nullptr) only asks for the count; a failure (-1) becomes an empty list rather
  // than a huge size.
  const int count = getgroups(0, nullptr);
  system.groups.resize(size_t(std::max(count, 0)));
  // The second call may fill fewer entries than asked, and the list is trimmed to what it filled.
  system.groups.resize(size_t(std::max(getgroups(count, system.groups.data()), 0)));
  // The effective group is added, since getgroups need not include it.
  system.groups.push_back(getegid());
  // access(2) answers for the process's own user, which is the user set here.
  system.kernelAnswersForUser = true;
  return system;
}

std::vector<Finding> CheckDevice(const std::string& device, const DoctorSystem& system) {
  struct stat status {};
  std::error_code error;
  // canonical follows every link and fails on a missing target, so a dangling link counts as a
  // missing device.
  const fs::path real = fs::canonical(device, error);
  const bool exists = !error && stat(real.c_str(), &status) == 0;
  std::vector<Finding> findings =
      exists ? PresentDevice(device, real, status, system) : std::vector{Missing(device, system)};
  // brltty is checked whether or not the device exists, since it can make a device vanish.
  findings.push_back(Brltty(exists, system));
  return findings;
}

std::vector<Finding> SystemFindings(const std::string& device) {
  return CheckDevice(device, ThisSystem());
}

}  // namespace cli
