#pragma once
// korvane compare DOCUMENT CONFIGURATION --with OTHER: two configurations of
// one document compared offline, element by element.
//
// Prints one line per element that differs, saying what each side sends
// ("Fader 1: CC Standard: CC 7 · ch 1 — Other: CC 11 · ch 2"), and a last line
// with the result. Exit 0 when they send the same, 6 when they differ, 2
// when the document cannot be read or a configuration is unknown (the names
// it holds are listed), 1 for a wrong call.

namespace korvane::cli {

// Whether the command line is a compare with --with (routed here before the
// device commands read their options).
bool isCompareWith(int argc, char** argv);
int runCompareWith(int argc, char** argv);

}  // namespace korvane::cli
