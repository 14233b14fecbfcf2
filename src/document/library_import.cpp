#include "library_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include "texts.h"
#include "xml_layout.h"

namespace korvane {
namespace {

using Action = ImportReport::Action;

bool isEntry(pugi::xml_node n, const char* kind) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == kind;
}

std::string childText(pugi::xml_node node, const char* name) { return node.child(name).text().get(); }

// What a message sends and how, read as the panel reads it: a child that is
// missing or empty counts as its default, so <mode>14</mode> and no mode at
// all are the same message. Children the program does not read do not count.
std::vector<std::string> contents(pugi::xml_node message) {
    static constexpr std::pair<const char*, const char*> kFields[] = {
        {"left", ""}, {"right", ""},    {"mode", "14"}, {"range", "full"},
        {"min", "0"}, {"max", "16383"}, {"step", "1"},  {"start", "0"},
    };
    std::vector<std::string> out;
    for (const auto& [name, fallback] : kFields)
        out.push_back(ConfigDocument::XML_GetChildNodeValue(message, name, fallback));
    return out;
}

// "name (2)", "name (3)" ...: the first that taken() refuses not, as the
// library names what it adds beside something of the same name.
template <typename Taken>
std::string freeName(const std::string& name, Taken taken) {
    for (int n = 2;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (!taken(candidate)) return candidate;
    }
}

// ---- layout ------------------------------------------------------------------

// The indentation one level deeper adds in the working library: what its
// lists' entries have in front beyond the list itself.
std::string indentStep(const ConfigDocument& doc) {
    for (pugi::xml_node list : {doc.sets(), doc.messagegroups()}) {
        if (!list) continue;
        for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            const std::string outer = faithful::indentBefore(list);
            const std::string inner = faithful::indentBefore(c);
            if (inner.size() > outer.size() && inner.starts_with(outer)) return inner.substr(outer.size());
            break;
        }
    }
    return "  ";
}

int lineBreaks(std::string_view ws) {
    int n = 0;
    for (std::size_t i = 0; i < ws.size(); ++i) {
        if (ws[i] == '\n' || (ws[i] == '\r' && (i + 1 == ws.size() || ws[i + 1] != '\n'))) ++n;
    }
    return n;
}

// Gives a node copied from the other library the working library's layout:
// every line break inside it becomes the working library's, and each line is
// indented by its depth in this library's step. Where the other library
// wrote things on one line they stay on one line.
void relayout(pugi::xml_node node, const std::string& indent, const std::string& step,
              const std::string& nl) {
    // The text of an element without element children is its value, not
    // layout, even when it is only whitespace.
    if (!node.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; })) return;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (faithful::isWhitespaceText(c)) {
            const int breaks = lineBreaks(c.value());
            if (breaks == 0) continue;
            // Before the closing tag the line is the node's own.
            const bool closing = !c.next_sibling();
            std::string ws;
            for (int i = 0; i < breaks; ++i) ws += nl;
            ws += closing ? indent : indent + step;
            c.set_value(ws.c_str());
        } else if (c.type() == pugi::node_element) {
            relayout(c, indent + step, step, nl);
        }
    }
}

// ---- planning ------------------------------------------------------------------

struct Planned {
    pugi::xml_node source;  // the set in the other library
    std::string name;
    std::string importedAs;
    Action action = Action::Added;
    pugi::xml_node replaced;  // Replace: the set that gives way
};

}  // namespace

int ImportReport::count(Action action) const {
    return static_cast<int>(std::count_if(configurations.begin(), configurations.end(),
                                          [&](const Configuration& c) { return c.action == action; }));
}

std::string ImportReport::summary(std::string_view language, const std::string& fromFile) const {
    const int imported = count(Action::Added) + count(Action::KeptBoth) + count(Action::Replaced);
    std::string out = textWithAll("import.summary", language, {std::to_string(imported), fromFile});
    // The names as they stand in the library now, so they can be found.
    std::string names;
    for (const Configuration& c : configurations) {
        if (c.importedAs.empty()) continue;
        names += (names.empty() ? "" : ", ") + c.importedAs;
    }
    if (!names.empty()) out += textWith("import.summary.names", language, names);
    if (const int n = count(Action::KeptBoth))
        out += textWith("import.summary.kept_both", language, std::to_string(n));
    if (const int n = count(Action::Replaced))
        out += textWith("import.summary.replaced", language, std::to_string(n));
    if (const int n = count(Action::Skipped))
        out += textWith("import.summary.skipped", language, std::to_string(n));
    if (messagesAdded || messagesShared)
        out += textWithAll("import.summary.messages", language,
                           {std::to_string(messagesAdded), std::to_string(messagesShared)});
    if (!leftOut.empty())
        out += textWith("import.summary.left_out", language, std::to_string(leftOut.size()));
    return out;
}

std::vector<std::string> importableConfigurations(const ConfigDocument& other) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& name : other.setNames())
        if (seen.insert(name).second) out.push_back(name);
    return out;
}

ImportOutcome importConfigurations(ConfigDocument& doc, const ConfigDocument& other,
                                   const std::vector<std::string>& names, const ClashDecision& decide) {
    ImportOutcome result;
    ImportReport& report = result.report;
    if (!doc.isLoaded() || !other.isLoaded()) return result;

    // Each name once, and every one of them must be there before anything
    // is asked.
    std::vector<std::string> chosen;
    for (const std::string& name : names)
        if (std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
    for (const std::string& name : chosen)
        if (!other.Finde_XML_SetByName(name)) {
            result.outcome = refusal("import.unknown_configuration", {name});
            return result;
        }
    if (chosen.empty()) return result;
    // A value of such a file holds "&name;" unresolved; written here it
    // would become that text and lose what the entity stood for.
    if (!other.customEntity().empty()) {
        result.outcome = refusal("import.custom_entity", {other.fileName().string(), other.customEntity()});
        return result;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(doc.fileName(), other.fileName(), ec)) {
        result.outcome = refusal("import.same_file", {other.fileName().string()});
        return result;
    }

    // Decide every clash first: a cancel then leaves the library untouched.
    // A free name is free in the working library and among the names of
    // the imported ones, so a later one of them cannot meet it.
    std::set<std::string> taken(chosen.begin(), chosen.end());
    for (const std::string& name : doc.setNames()) taken.insert(name);
    std::vector<Planned> plan;
    for (const std::string& name : chosen) {
        Planned p;
        p.source = other.Finde_XML_SetByName(name);
        p.name = name;
        p.importedAs = name;
        if (const pugi::xml_node existing = doc.Finde_XML_SetByName(name)) {
            const ImportClash clash{name,
                                    freeName(name, [&](const std::string& n) { return taken.count(n) > 0; })};
            const std::optional<ClashChoice> choice = decide ? decide(clash) : std::nullopt;
            if (!choice) {
                report.cancelled = true;
                report.configurations.clear();
                return result;
            }
            switch (*choice) {
                case ClashChoice::KeepBoth:
                    p.action = Action::KeptBoth;
                    p.importedAs = clash.freeName;
                    taken.insert(clash.freeName);
                    break;
                case ClashChoice::Skip:
                    p.action = Action::Skipped;
                    p.importedAs.clear();
                    break;
                case ClashChoice::Replace:
                    p.action = Action::Replaced;
                    p.replaced = existing;
                    break;
            }
        }
        report.configurations.push_back({p.name, p.importedAs, p.action});
        plan.push_back(std::move(p));
    }

    const std::string step = indentStep(doc);
    // Where a message of the other library went: (group, name) there ->
    // (group, name) here. Nothing when it is missing there.
    std::map<std::pair<std::string, std::string>, std::optional<std::pair<std::string, std::string>>> placed;
    std::vector<pugi::xml_node> newGroups;
    auto place = [&](const std::string& group,
                     const std::string& message) -> std::optional<std::pair<std::string, std::string>> {
        const auto key = std::make_pair(group, message);
        if (const auto it = placed.find(key); it != placed.end()) return it->second;
        const pugi::xml_node sourceGroup = other.Finde_XML_MessageGroupByName(group);
        const pugi::xml_node source = ConfigDocument::Finde_XML_MessageByName(message, sourceGroup);
        std::optional<std::pair<std::string, std::string>> to;
        if (source) {
            pugi::xml_node target = doc.Finde_XML_MessageGroupByName(group);
            if (!target) {
                pugi::xml_node list = doc.messagegroups();
                if (!list) list = appendElementIndented(doc.root(), "messagegroups");
                target = appendElementIndented(list, "messagegroup");
                target.append_attribute("name").set_value(group.c_str());
                newGroups.push_back(target);
                ++report.groupsAdded;
            }
            const pugi::xml_node same = ConfigDocument::Finde_XML_MessageByName(message, target);
            if (same && contents(same) == contents(source)) {
                ++report.messagesShared;
                to = key;
            } else {
                std::string name = message;
                if (same) {
                    const auto here = ConfigDocument::messageNames(target);
                    const auto there = ConfigDocument::messageNames(sourceGroup);
                    name = freeName(message, [&](const std::string& n) {
                        return std::find(here.begin(), here.end(), n) != here.end() ||
                               std::find(there.begin(), there.end(), n) != there.end();
                    });
                    report.renamedMessages.push_back({group, message, name});
                }
                const pugi::xml_node copy = appendCopyIndented(target, source);
                copy.attribute("name").set_value(name.c_str());
                if (std::find(newGroups.begin(), newGroups.end(), target) == newGroups.end())
                    relayout(copy, faithful::indentBefore(copy), step, faithful::lineBreakNear(copy));
                ++report.messagesAdded;
                to = std::make_pair(group, name);
            }
        }
        placed.emplace(key, to);
        return to;
    };

    int imported = 0;
    for (const Planned& p : plan) {
        if (p.action == Action::Skipped) continue;
        ++imported;
        pugi::xml_node sets = doc.sets();
        if (!sets) sets = appendElementIndented(doc.root(), "sets");
        pugi::xml_node copy;
        if (p.replaced) {
            // The imported configuration takes the place of the one it
            // replaces, on that one's line.
            copy = sets.insert_copy_before(p.source, p.replaced);
            const std::string ws = faithful::lineBreakNear(p.replaced) + faithful::indentBefore(p.replaced);
            sets.insert_child_after(pugi::node_pcdata, copy).set_value(ws.c_str());
            removeElementIndented(p.replaced);
        } else {
            copy = appendCopyIndented(sets, p.source);
        }
        copy.attribute("name").set_value(p.importedAs.c_str());
        std::vector<pugi::xml_node> missing;
        for (pugi::xml_node el = copy.first_child(); el; el = el.next_sibling()) {
            if (!isEntry(el, "element")) continue;
            const std::string group = childText(el, "group");
            const std::string message = childText(el, "name");
            const auto to = place(group, message);
            if (!to) {
                // Its reference leads nowhere in the other library; here it
                // could meet a message of the same name by chance.
                missing.push_back(el);
                report.leftOut.push_back(p.name + ": " + el.attribute("name").value());
                continue;
            }
            if (to->first != group) el.child("group").text().set(to->first.c_str());
            if (to->second != message) el.child("name").text().set(to->second.c_str());
        }
        for (pugi::xml_node el : missing) removeElementIndented(el);
        relayout(copy, faithful::indentBefore(copy), step, faithful::lineBreakNear(copy));
    }
    for (pugi::xml_node group : newGroups)
        relayout(group, faithful::indentBefore(group), step, faithful::lineBreakNear(group));

    if (imported == 0) return result;
    std::string from = other.fileName().filename().string();
    result.outcome = saveChange(doc, {"import.label", {std::to_string(imported), from}});
    return result;
}

}  // namespace korvane
