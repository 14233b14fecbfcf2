#pragma once
// korvane import LIBRARY --from OTHER CONFIG... [--on-clash rename|skip|replace]
//
// Imports configurations of another library file, with the groups and
// messages they use, into LIBRARY, as the editor's File menu does; a name
// LIBRARY already uses is renamed, skipped or replaced as --on-clash says.

namespace korvane::cli {

// argv[1] is "import". Returns the tool's exit code.
int runImport(int argc, char** argv);

}  // namespace korvane::cli
