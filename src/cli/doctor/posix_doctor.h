#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/doctor/doctor.h"

namespace cli {

// The parts of a Linux system the doctor reads, as folders and files, and the user it speaks
// for; a test points them into a tree of its own.
struct DoctorSystem {
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
  std::filesystem::path udevData = "/run/udev/data";
  std::vector<std::filesystem::path> brlttyPrograms = {"/usr/bin/brltty", "/bin/brltty",
                                                       "/usr/sbin/brltty", "/sbin/brltty"};
  uid_t uid = 0;
  std::vector<gid_t> groups;  // the groups the user's processes run with now
  // Whether access(2) answers for this user, as it does for the program's own user: then an
  // access control list (the udev rule's uaccess) is seen too.
  bool kernelAnswersForUser = false;
};

// The running system and its user.
DoctorSystem ThisSystem();

// What the system tells of the device (a path, perhaps a link such as /dev/serial/by-id/...):
// that it exists, who may open it, who holds it, and what may get in the way of a serial line.
std::vector<Finding> CheckDevice(const std::string& device, const DoctorSystem& system);

}  // namespace cli
