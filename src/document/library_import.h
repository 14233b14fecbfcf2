#pragma once
// Importing configurations from another library file into the working one.
//
// A configuration comes with the messages it uses. Groups are matched by
// name: a message that the working library holds under the same group and
// name with the same contents is shared; one it lacks is added to that group
// (a group it lacks is made); one whose name is taken there by other
// contents is added under a free name ("Snare (2)"), and the imported
// configuration refers to that name. A configuration whose name the working
// library already uses is a clash, decided one by one: keep both (the
// imported one gets a free name), skip it, or replace the existing one in its
// place. Nothing else in the working library changes, and the whole import is
// one change of the file, so one undo takes it back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config_document.h"
#include "library_operations.h"

namespace korvane {

enum class ClashChoice { KeepBoth, Skip, Replace };

// A configuration of the other library whose name the working library uses.
struct ImportClash {
    std::string name;      // in both libraries
    std::string freeName;  // what keeping both would name the imported one
};

// Decides one clash; no answer cancels the whole import (nothing changes).
// Asked once per clash, in the order the configurations are imported, before
// anything is changed.
using ClashDecision = std::function<std::optional<ClashChoice>(const ImportClash&)>;

struct ImportReport {
    enum class Action { Added, KeptBoth, Replaced, Skipped };
    struct Configuration {
        std::string name;        // in the other library
        std::string importedAs;  // in the working library ("" when skipped)
        Action action = Action::Added;
    };
    struct RenamedMessage {
        std::string group;
        std::string from;  // its name in the other library
        std::string to;    // its name in the working library
    };
    std::vector<Configuration> configurations;
    std::vector<RenamedMessage> renamedMessages;
    int groupsAdded = 0;
    int messagesAdded = 0;  // the renamed ones included
    int messagesShared = 0;
    // "configuration: element" of each element left out because its group or
    // message is missing in the other library.
    std::vector<std::string> leftOut;
    bool cancelled = false;

    int count(Action action) const;
    // One line for a status bar: how many were imported, kept both,
    // replaced and skipped, and from where.
    std::string summary(std::string_view language, const std::string& fromFile) const;
};

struct ImportOutcome {
    LibraryOutcome outcome;  // Changed, Unchanged (nothing to do, all skipped, cancelled), Refused, Failed
    ImportReport report;
};

// The names of the configurations of a library, in document order, each once.
std::vector<std::string> importableConfigurations(const ConfigDocument& other);

// Imports the configurations named (each once, in the order given) from other
// into doc. A name other does not hold is refused before anything is asked.
ImportOutcome importConfigurations(ConfigDocument& doc, const ConfigDocument& other,
                                   const std::vector<std::string>& names, const ClashDecision& decide);

}  // namespace korvane
