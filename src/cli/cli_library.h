#pragma once
// korvane list / korvane describe: what a library holds, without a device.
//
//   korvane list [LIBRARY] [--names] [--json]
//       the configurations, then each message group with its messages;
//       --names prints the configuration names only, one a line.
//   korvane describe [LIBRARY] CONFIGURATION [--json]
//       each of the 64 elements with the message it is given and, in words,
//       what that message sends.

#include <string>

namespace korvane::cli {

int cmdList(const std::string& libraryPath, bool namesOnly, bool json);
int cmdDescribe(const std::string& libraryPath, const std::string& configuration, bool json);

}  // namespace korvane::cli
