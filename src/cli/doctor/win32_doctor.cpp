#include "cli/doctor/doctor.h"

namespace cli {

// Windows tells nothing of a port that is not opened: the doctor's open says it all.
std::vector<Finding> SystemFindings(const std::string& /*device*/) {
  return {};
}

}  // namespace cli
