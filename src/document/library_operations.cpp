#include "library_operations.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "file_io.h"
#include "message_record.h"
#include "texts.h"
#include "xml_layout.h"

namespace korvane {
namespace {

using Result = LibraryOutcome::Result;

// The entries of a list are elements of their own kind (set, messagegroup,
// message), as the document's lookups see them. A note of another tag that a
// hand edit left among them keeps its place even when it carries a name: it
// is never found, changed, copied or counted as an entry, and its name takes
// nobody's.
bool isEntry(pugi::xml_node n, const char* kind) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == kind;
}

bool isEntryNamed(pugi::xml_node n, const char* kind, std::string_view name) {
    return isEntry(n, kind) && std::string_view(n.attribute("name").value()) == name;
}

pugi::xml_node lastNamed(pugi::xml_node parent, const char* kind, std::string_view name) {
    for (pugi::xml_node c = parent.last_child(); c; c = c.previous_sibling())
        if (isEntryNamed(c, kind, name)) return c;
    return {};
}

bool holdsOtherNamed(pugi::xml_node parent, const char* kind, std::string_view name, pugi::xml_node except) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c != except && isEntryNamed(c, kind, name)) return true;
    return false;
}

pugi::xml_node findSet(const ConfigDocument& doc, std::string_view name) {
    return doc.Finde_XML_SetByName(name);
}
pugi::xml_node findGroup(const ConfigDocument& doc, std::string_view name) {
    return doc.Finde_XML_MessageGroupByName(name);
}
pugi::xml_node findMessage(pugi::xml_node group, std::string_view name) {
    return ConfigDocument::Finde_XML_MessageByName(name, group);
}

void setName(pugi::xml_node node, std::string_view name) {
    pugi::xml_attribute a = node.attribute("name");
    if (!a) a = node.prepend_attribute("name");
    a.set_value(std::string(name).c_str());
}

pugi::xml_node appendNamed(pugi::xml_node parent, const char* tag, std::string_view name) {
    pugi::xml_node node = appendElementIndented(parent, tag);
    node.append_attribute("name").set_value(std::string(name).c_str());
    return node;
}

// The root's container of that tag; a library written by hand may lack one,
// and it is made when something has to go into it.
pugi::xml_node container(ConfigDocument& doc, const char* tag) {
    pugi::xml_node c = doc.root().child(tag);
    return c ? c : appendElementIndented(doc.root(), tag);
}

std::string childText(pugi::xml_node node, const char* name) { return node.child(name).text().get(); }

LibraryOutcome unchanged() { return {}; }

LibraryOutcome failed(DocumentStatus status) {
    LibraryOutcome o;
    o.result = Result::Failed;
    o.status = std::move(status);
    return o;
}

std::optional<std::string> fileBytes(const std::filesystem::path& file) {
    std::string error;
    return detail::readWholeFile(file, error);
}

// Saves the change made to doc and reads it back. When the save is refused
// or fails, the document is read again from its untouched file, so that
// memory and file agree and the operation has not happened.
LibraryOutcome commit(ConfigDocument& doc, TableText label) {
    LibraryOutcome o;
    // Saves still on their way land first, so that the bytes before are
    // those of this change alone.
    doc.waitForWrites();
    o.before = fileBytes(doc.fileName());
    if (DocumentStatus st = doc.save(); !st.ok()) {
        doc.reload();
        return failed(std::move(st));
    }
    o.after = fileBytes(doc.fileName());
    if (o.before && o.after && *o.before == *o.after) return unchanged();
    if (DocumentStatus st = doc.reload(); !st.ok()) return failed(std::move(st));
    o.result = Result::Changed;
    o.label = std::move(label);
    return o;
}

// Rewrites the references of every element of every configuration:
// elements whose group is fromGroup (and whose message is fromMessage, unless
// that is absent) get toGroup / toMessage.
void rewriteReferences(ConfigDocument& doc, std::string_view fromGroup, const std::string* fromMessage,
                       std::string_view toGroup, const std::string* toMessage) {
    const std::string newGroup(toGroup);
    for (pugi::xml_node set = doc.sets().first_child(); set; set = set.next_sibling()) {
        if (!isEntry(set, "set")) continue;
        for (pugi::xml_node el = set.first_child(); el; el = el.next_sibling()) {
            if (!isEntry(el, "element")) continue;
            pugi::xml_node group = el.child("group");
            if (!group || std::string_view(group.text().get()) != fromGroup) continue;
            pugi::xml_node name = el.child("name");
            if (fromMessage && std::string_view(name.text().get()) != *fromMessage) continue;
            if (newGroup != fromGroup) group.text().set(newGroup.c_str());
            if (toMessage) name.text().set(toMessage->c_str());
        }
    }
}

Usage countUses(const ConfigDocument& doc, std::string_view group, const std::string_view* message) {
    Usage u;
    for (pugi::xml_node set = doc.sets().first_child(); set; set = set.next_sibling()) {
        if (!isEntry(set, "set")) continue;
        int here = 0;
        for (pugi::xml_node el = set.first_child(); el; el = el.next_sibling()) {
            if (!isEntry(el, "element") || !el.child("group")) continue;
            if (childText(el, "group") != group) continue;
            if (message && childText(el, "name") != *message) continue;
            ++here;
        }
        u.elements += here;
        if (here > 0) ++u.configurations;
    }
    return u;
}

// ---- export ----------------------------------------------------------------

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// The export document before build fills it: the library's document
// without its first list of configurations and of groups (each with the
// whitespace in front of it), everything else as it stands. Only what
// surrounds the two lists is copied, so an export never holds a second copy
// of the whole library, in memory or on disk.
pugi::xml_document exportFrame(const ConfigDocument& doc) {
    pugi::xml_document out;
    const pugi::xml_node root = doc.root();
    const pugi::xml_node sets = doc.sets();
    const pugi::xml_node groups = doc.messagegroups();
    for (pugi::xml_node n = doc.xml().first_child(); n; n = n.next_sibling()) {
        if (n != root) {
            out.append_copy(n);
            continue;
        }
        pugi::xml_node frame = out.append_child(root.name());
        for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) frame.append_copy(a);
        for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
            if (c != sets && c != groups) {
                frame.append_copy(c);
            } else if (faithful::isWhitespaceText(c.previous_sibling())) {
                frame.remove_child(frame.last_child());
            }
        }
    }
    return out;
}

// Builds the export in memory, shaped by build, and writes it to target as
// the library's saves are written: atomically, in the library's encoding,
// from a file without a name until it is complete. A reader never sees half
// an export, a failure leaves an existing file alone, and an export killed
// half-way leaves nothing behind.
template <typename Build>
LibraryOutcome writeExport(const ConfigDocument& doc, const std::filesystem::path& target, Build build) {
    if (sameFile(target, doc.fileName())) {
        return refusal("library.export.same_file", {target.string()});
    }
    // What a killed export of an earlier version left beside the target.
    detail::removeStaleTemporaries(target);
    pugi::xml_document out = exportFrame(doc);
    LibraryOutcome o;
    o.result = Result::Exported;
    build(out.document_element(), o);
    if (DocumentStatus written = doc.writeDocumentAs(out, target); !written.ok()) {
        return failed(std::move(written));
    }
    return o;
}

// Whether the name starts or ends with a space (plain or no-break): " S1"
// and "S1 " would stand in the lists beside "S1" looking the same.
bool hasEdgeSpace(std::string_view name) {
    constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
    return name.starts_with(' ') || name.ends_with(' ') || name.starts_with(kNoBreakSpace) ||
           name.ends_with(kNoBreakSpace);
}

TableText label(std::string key, std::vector<std::string> values) {
    return {std::move(key), std::move(values)};
}

std::string str(std::string_view s) { return std::string(s); }

}  // namespace

bool isUsableName(std::string_view name) {
    bool visible = false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
        if (c != ' ') visible = true;
    }
    return visible;
}

LibraryOutcome refusal(std::string key, std::vector<std::string> values) {
    LibraryOutcome o;
    o.result = LibraryOutcome::Result::Refused;
    o.reason = {std::move(key), std::move(values)};
    return o;
}

std::optional<LibraryOutcome> nameRefusal(std::string_view name) {
    if (!isUsableName(name)) return refusal("library.name.unusable");
    if (hasEdgeSpace(name)) return refusal("library.name.edge_space", {std::string(name)});
    return std::nullopt;
}

std::string TableText::text(std::string_view language) const {
    const std::string_view pattern = korvane::text(key, language);
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 2, "%s") == 0 && next < values.size()) {
            out += values[next++];
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

std::string LibraryOutcome::problem(std::string_view language) const {
    switch (result) {
        case Result::Refused:
            return reason.text(language);
        case Result::Failed:
            return status.message(language);
        default:
            return {};
    }
}

bool isNoAssignmentText(std::string_view t) {
    return t == text("main.keine_zuordnung", "de") || t == text("main.keine_zuordnung", "en");
}

Usage groupUsage(const ConfigDocument& doc, std::string_view group) {
    const pugi::xml_node first = findGroup(doc, group);
    if (!first || holdsOtherNamed(doc.messagegroups(), "messagegroup", group, first)) return {};
    return countUses(doc, group, nullptr);
}

Usage messageUsage(const ConfigDocument& doc, std::string_view group, std::string_view message) {
    const pugi::xml_node g = findGroup(doc, group);
    const pugi::xml_node m = findMessage(g, message);
    if (!m || holdsOtherNamed(g, "message", message, m)) return {};
    return countUses(doc, group, &message);
}

// ---- configurations ----------------------------------------------------------

LibraryOutcome newConfiguration(ConfigDocument& doc, std::string_view name) {
    if (auto no = nameRefusal(name)) return *no;
    if (findSet(doc, name)) return refusal("library.config.exists", {str(name)});
    appendNamed(container(doc, "sets"), "set", name);
    return commit(doc, label("library.label.config_new", {str(name)}));
}

LibraryOutcome duplicateConfiguration(ConfigDocument& doc, std::string_view current,
                                      std::string_view copyName) {
    const pugi::xml_node source = findSet(doc, current);
    if (!source) return unchanged();
    if (auto no = nameRefusal(copyName)) return *no;
    if (findSet(doc, copyName)) return refusal("library.config.exists", {str(copyName)});
    setName(appendCopyIndented(doc.sets(), source), copyName);
    return commit(doc, label("library.label.config_copy", {str(current), str(copyName)}));
}

LibraryOutcome renameConfiguration(ConfigDocument& doc, std::string_view current, std::string_view newName) {
    const pugi::xml_node set = lastNamed(doc.sets(), "set", current);
    if (!set || newName == current) return unchanged();
    if (auto no = nameRefusal(newName)) return *no;
    if (findSet(doc, newName)) return refusal("library.config.exists", {str(newName)});
    setName(set, newName);
    return commit(doc, label("library.label.config_rename", {str(current), str(newName)}));
}

LibraryOutcome deleteConfiguration(ConfigDocument& doc, std::string_view name) {
    if (name == kProtectedDefaultName) return refusal("library.config.delete_default");
    const pugi::xml_node set = findSet(doc, name);
    if (!set) return unchanged();
    removeElementIndented(set);
    return commit(doc, label("library.label.config_delete", {str(name)}));
}

LibraryOutcome exportConfiguration(const ConfigDocument& doc, std::string_view name,
                                   const std::filesystem::path& target) {
    const pugi::xml_node set = lastNamed(doc.sets(), "set", name);
    if (!set) return unchanged();
    return writeExport(doc, target, [&](pugi::xml_node root, LibraryOutcome& o) {
        const pugi::xml_node sets = appendElementIndented(root, "sets");
        const pugi::xml_node groups = appendElementIndented(root, "messagegroups");
        const pugi::xml_node copy = appendCopyIndented(sets, set);
        std::vector<pugi::xml_node> dangling;
        for (pugi::xml_node el = copy.first_child(); el; el = el.next_sibling()) {
            if (el.type() != pugi::node_element || std::string_view(el.name()) != "element") continue;
            const std::string groupName = childText(el, "group");
            const std::string messageName = childText(el, "name");
            const pugi::xml_node group = doc.Finde_XML_MessageGroupByName(groupName);
            const pugi::xml_node message = ConfigDocument::Finde_XML_MessageByName(messageName, group);
            if (!message) {
                // Writing the element would hand the next reader a broken
                // reference; it is left out and named instead.
                dangling.push_back(el);
                o.leftOut.emplace_back(el.attribute("name").value());
                continue;
            }
            pugi::xml_node into = lastNamed(groups, "messagegroup", groupName);
            if (!into) into = appendNamed(groups, "messagegroup", groupName);
            if (!findMessage(into, messageName)) appendCopyIndented(into, message);
        }
        for (pugi::xml_node el : dangling) removeElementIndented(el);
    });
}

// ---- message groups ----------------------------------------------------------

namespace {
// A group name that the group list would take for its no-assignment entry.
std::optional<LibraryOutcome> unusableGroupName(std::string_view name) {
    if (auto no = nameRefusal(name)) return *no;
    if (isNoAssignmentText(name)) return refusal("library.group.reserved", {str(name)});
    return std::nullopt;
}
}  // namespace

LibraryOutcome newGroup(ConfigDocument& doc, std::string_view name) {
    if (auto no = unusableGroupName(name)) return *no;
    if (findGroup(doc, name)) return refusal("library.group.exists");
    appendNamed(container(doc, "messagegroups"), "messagegroup", name);
    return commit(doc, label("library.label.group_new", {str(name)}));
}

LibraryOutcome duplicateGroup(ConfigDocument& doc, std::string_view current, std::string_view copyName) {
    const pugi::xml_node source = findGroup(doc, current);
    if (!source) return unchanged();
    if (auto no = unusableGroupName(copyName)) return *no;
    if (findGroup(doc, copyName)) return refusal("library.group.copy_exists", {str(copyName)});
    setName(appendCopyIndented(doc.messagegroups(), source), copyName);
    return commit(doc, label("library.label.group_copy", {str(current), str(copyName)}));
}

LibraryOutcome renameGroup(ConfigDocument& doc, std::string_view current, std::string_view newName) {
    const pugi::xml_node group = findGroup(doc, current);
    if (!group || newName == current) return unchanged();
    if (auto no = unusableGroupName(newName)) return *no;
    // A second group of the new name would take over the references of the
    // configurations that use it, silently.
    if (findGroup(doc, newName)) return refusal("library.group.rename_exists", {str(newName)});
    setName(group, newName);
    rewriteReferences(doc, current, nullptr, newName, nullptr);
    return commit(doc, label("library.label.group_rename", {str(current), str(newName)}));
}

LibraryOutcome deleteGroup(ConfigDocument& doc, std::string_view name) {
    if (name == kProtectedDefaultName) return refusal("library.group.delete_default");
    const pugi::xml_node group = findGroup(doc, name);
    if (!group) return unchanged();
    removeElementIndented(group);
    return commit(doc, label("library.label.group_delete", {str(name)}));
}

LibraryOutcome exportGroup(const ConfigDocument& doc, std::string_view name,
                           const std::filesystem::path& target) {
    const pugi::xml_node group = lastNamed(doc.messagegroups(), "messagegroup", name);
    if (!group) return unchanged();
    return writeExport(doc, target, [&](pugi::xml_node root, LibraryOutcome&) {
        appendCopyIndented(appendElementIndented(root, "messagegroups"), group);
    });
}

// ---- messages ----------------------------------------------------------------

LibraryOutcome newMessage(ConfigDocument& doc, std::string_view group, std::string_view name) {
    const pugi::xml_node g = findGroup(doc, group);
    if (!g) return refusal("library.message.no_group");
    if (auto no = nameRefusal(name)) return *no;
    if (findMessage(g, name)) return refusal("library.message.exists");
    appendNamed(g, "message", name);
    return commit(doc, label("library.label.message_new", {str(name), str(group)}));
}

LibraryOutcome duplicateMessage(ConfigDocument& doc, std::string_view group, std::string_view message,
                                std::string_view copyName) {
    const pugi::xml_node g = findGroup(doc, group);
    const pugi::xml_node m = findMessage(g, message);
    if (!m) return unchanged();
    if (auto no = nameRefusal(copyName)) return *no;
    if (findMessage(g, copyName)) return refusal("library.message.copy_exists", {str(copyName), str(group)});
    setName(appendCopyIndented(g, m), copyName);
    return commit(doc, label("library.label.message_copy", {str(message), str(copyName)}));
}

LibraryOutcome renameMessage(ConfigDocument& doc, std::string_view group, std::string_view message,
                             std::string_view newName) {
    const pugi::xml_node g = findGroup(doc, group);
    const pugi::xml_node m = findMessage(g, message);
    if (!m || newName == message) return unchanged();
    if (auto no = nameRefusal(newName)) return *no;
    if (findMessage(g, newName)) return refusal("library.message.rename_exists", {str(group), str(newName)});
    setName(m, newName);
    const std::string from(message), to(newName);
    rewriteReferences(doc, group, &from, group, &to);
    return commit(doc, label("library.label.message_rename", {from, to}));
}

LibraryOutcome deleteMessage(ConfigDocument& doc, std::string_view group, std::string_view message) {
    if (group == kProtectedDefaultName) return refusal("library.message.delete_default");
    const pugi::xml_node m = findMessage(findGroup(doc, group), message);
    if (!m) return unchanged();
    removeElementIndented(m);
    return commit(doc, label("library.label.message_delete", {str(message), str(group)}));
}

LibraryOutcome moveMessage(ConfigDocument& doc, std::string_view group, std::string_view message,
                           std::string_view target) {
    const pugi::xml_node g = findGroup(doc, group);
    const pugi::xml_node m = findMessage(g, message);
    const pugi::xml_node t = findGroup(doc, target);
    if (!m || !t) return unchanged();
    // Two messages of one name in the target: the elements that follow the
    // moved one would find the other.
    if (holdsOtherNamed(t, "message", message, m))
        return refusal("library.message.move_exists", {str(target), str(message)});
    // The copy goes in first, so that a move into its own group puts the
    // message at the end.
    appendCopyIndented(t, m);
    removeElementIndented(m);
    if (t != g) {
        const std::string name(message);
        rewriteReferences(doc, group, &name, target, &name);
    }
    return commit(doc, label("library.label.message_move", {str(message), str(target)}));
}

LibraryOutcome copyMessage(ConfigDocument& doc, std::string_view group, std::string_view message,
                           std::string_view target) {
    const pugi::xml_node m = findMessage(findGroup(doc, group), message);
    const pugi::xml_node t = findGroup(doc, target);
    if (!m || !t) return unchanged();
    if (findMessage(t, message))
        return refusal("library.message.copy_target_exists", {str(target), str(message)});
    appendCopyIndented(t, m);
    return commit(doc, label("library.label.message_copy_to", {str(message), str(target)}));
}

// ---- other changes -------------------------------------------------------------

namespace {

// Template bytes as the device reads them, whatever separators and case
// were typed: only the hex digits count.
std::string templateDigits(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(static_cast<char>(std::toupper(c)));
    return digits;
}

bool sendsTheSame(pugi::xml_node message, const FillEntry& entry) {
    const auto mode = modeFromText(childText(message, "mode"));
    if (!mode || *mode != entry.mode) return false;
    if (templateDigits(childText(message, "left")) != templateDigits(entry.left)) return false;
    // The right template is sent in button mode only.
    return entry.mode != MODE_Taster ||
           templateDigits(childText(message, "right")) == templateDigits(entry.right);
}

void assign(pugi::xml_node set, const std::string& element, std::string_view group,
            std::string_view message) {
    pugi::xml_node node = ConfigDocument::Finde_XML_Element(element, set);
    if (!node) {
        node = appendElementIndented(set, "element");
        node.append_attribute("name").set_value(element.c_str());
        appendElementIndented(node, "group");
        appendElementIndented(node, "name");
    }
    setChildText(node, "group", group);
    setChildText(node, "name", message);
}

}  // namespace

LibraryOutcome fillElements(ConfigDocument& doc, std::string_view set, std::string_view group,
                            const std::vector<FillEntry>& entries) {
    const pugi::xml_node s = findSet(doc, set);
    pugi::xml_node g = findGroup(doc, group);
    if (!g) {
        if (const auto refused = unusableGroupName(group)) return *refused;
    }
    if (!s || entries.empty()) return unchanged();
    for (const FillEntry& entry : entries)
        if (auto refused = nameRefusal(entry.name)) return *refused;
    // A group of a new name is made for the messages, in the same step.
    if (!g) g = appendNamed(container(doc, "messagegroups"), "messagegroup", group);
    for (const FillEntry& entry : entries) {
        pugi::xml_node message;
        for (pugi::xml_node m : g.children("message"))
            if (sendsTheSame(m, entry)) {
                message = m;
                break;
            }
        if (!message) {
            std::string name = entry.name;
            for (int n = 2; findMessage(g, name); ++n) name = entry.name + " (" + std::to_string(n) + ")";
            message = appendNamed(g, "message", name);
            setChildText(message, "left", entry.left);
            if (!entry.right.empty()) setChildText(message, "right", entry.right);
            setChildText(message, "mode", modeToText(entry.mode));
            setChildText(message, "range", rangeToText(RANGE_FULL));
        }
        assign(s, entry.element, group, message.attribute("name").value());
    }
    return commit(doc, label("builder.label.fill", {std::to_string(entries.size()), str(group)}));
}

LibraryOutcome assignElements(ConfigDocument& doc, std::string_view set,
                              const std::vector<std::string>& elements, std::string_view group,
                              std::string_view message) {
    const pugi::xml_node s = findSet(doc, set);
    if (!s || elements.empty() || !findMessage(findGroup(doc, group), message)) return unchanged();
    for (const std::string& element : elements) assign(s, element, group, message);
    return commit(doc, label("builder.label.paste", {str(message), std::to_string(elements.size())}));
}

LibraryOutcome saveChange(ConfigDocument& doc, TableText what) { return commit(doc, std::move(what)); }

LibraryOutcome openLibrary(ConfigDocument& doc, const std::filesystem::path& file) {
    ConfigDocument candidate;
    if (DocumentStatus st = candidate.load(file); !st.ok()) return failed(std::move(st));
    const pugi::xml_node root = candidate.root();
    if (!root.child("sets") && !root.child("messagegroups")) {
        // Where the root element's tag opens (the parser points at its
        // name), so the user can look at the file.
        std::string error;
        const auto bytes = detail::readWholeFile(file, error).value_or(std::string());
        const auto at = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(root.offset_debug() - 1, 0)), bytes.size());
        const std::string_view before = std::string_view(bytes).substr(0, at);
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        const auto lastBreak = before.find_last_of('\n');
        const auto column = lastBreak == std::string_view::npos ? at + 1 : at - lastBreak;
        return refusal("library.open.not_library",
                       {file.string(), root.name(), std::to_string(line), std::to_string(column)});
    }
    LibraryOutcome o;
    o.previousFile = doc.fileName();
    if (DocumentStatus st = doc.load(file); !st.ok()) return failed(std::move(st));
    o.result = Result::Switched;
    o.label = label("library.label.open", {file.filename().string()});
    return o;
}

}  // namespace korvane
