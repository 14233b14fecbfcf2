#pragma once
// korvane overview DOCUMENT CONFIGURATION --out FILE [--lang de|en]
//
// Writes the printed sheet of a configuration without a window: PDF, HTML or
// CSV by the ending of FILE.

namespace korvane::cli {

// argv[1] is "overview". Returns the tool's exit code.
int runOverview(int argc, char** argv);

}  // namespace korvane::cli
