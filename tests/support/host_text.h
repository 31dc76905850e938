#pragma once

#include <string>

namespace test_support {

// The last complete command line in what the host sent, without its carriage return; empty
// when the host completed none. Data the host sent after it (packages, answer bytes) does not
// count, so this tells the exchange where the host stopped.
std::string LastCommand(const std::string& host);

}  // namespace test_support
