/*
 * Implements the offline list and describe commands, each printing plain text or, with json set,
 * one JSON object built by JsonWriter. Both load the library through load, which prints the
 * document's status when it fails. cmdList names the configurations with their descriptions and,
 * unless only names are wanted, each message group with its messages. cmdDescribe passes each
 * element of one configuration to describeElement. That resolves the element's group and message
 * and turns the message into a label and a sentence of what it sends.
 */
#include "cli_library.h"

#include <iostream>

#include "cli_json.h"
#include "config_document.h"
#include "description_codec.h"
#include "element_catalogue.h"
#include "message_record.h"
#include "message_words.h"
#include "texts.h"
#include "typed_message.h"

namespace korvane::cli {
namespace {

constexpr std::string_view kLanguage = "en";
// Local exit codes with the same values as kOk and kNoConfiguration in the shared table.
constexpr int kOk = 0;
constexpr int kNoConfiguration = 2;

std::string tx(std::string_view key) { return std::string(text(key, kLanguage)); }
std::string tx(std::string_view key, std::string_view value) { return textWith(key, kLanguage, value); }

bool load(ConfigDocument& doc, const std::string& path) {
    const DocumentStatus status = doc.load(path);
    if (status.ok()) return true;
    std::cerr << "korvane: " << status.message(kLanguage) << "\n" << tx("cli.checkDocument") << "\n";
    return false;
}

// The configuration's description attribute, decoded by decodeDescription; a missing attribute
// reads as an empty string.
std::vector<std::string> descriptionOf(pugi::xml_node set) {
    return decodeDescription(set.attribute("description").as_string());
}

// What one element of a configuration is given and sends.
struct ElementLine {
    std::string state;  // "assigned", "unassigned", "dangling"
    std::string group, message;
    std::string label, sentence;  // assigned: what the message sends
    std::string problem;          // dangling: which reference is missing
};

// Group and message names are copied in every state, so a dangling reference still shows the names
// it holds; only a resolved element gets a label and sentence.
ElementLine describeElement(const ConfigDocument& doc, const std::string& configuration, int number) {
    ElementLine line;
    const ElementResolution r = doc.resolveElement(configuration, number);
    line.group = r.groupName;
    line.message = r.messageName;
    switch (r.state) {
        case ElementResolution::State::NoAssignment:
            line.state = "unassigned";
            break;
        case ElementResolution::State::DanglingGroup:
        case ElementResolution::State::DanglingMessage:
            line.state = "dangling";
            line.problem = r.danglingText(kLanguage);
            break;
        case ElementResolution::State::Resolved: {
            line.state = "assigned";
            TMessageRecord record;
            // A number the message holds wrongly (min, max ...) changes no
            // byte it sends; the templates are read all the same.
            (void)readMessageRecord(r.message, record);
            // The element number is passed to sentence along with the typed message.
            const message::TypedMessage typed = message::readRecord(record);
            line.label = message::label(typed, kLanguage);
            line.sentence = message::sentence(typed, number, kLanguage);
            break;
        }
    }
    return line;
}

}  // namespace

int cmdList(const std::string& libraryPath, bool namesOnly, bool json) {
    ConfigDocument doc;
    if (!load(doc, libraryPath)) return kNoConfiguration;
    // The names are read once and used by both output forms.
    const auto sets = doc.setNames();
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.member("library", libraryPath);
        j.key("configurations");
        j.beginArray();
        for (const auto& name : sets) {
            j.beginObject();
            j.member("name", name);
            j.key("description");
            j.beginArray();
            // Each name comes from setNames, so this lookup finds its set.
            for (const auto& line : descriptionOf(doc.Finde_XML_SetByName(name))) j.value(line);
            j.endArray();
            j.endObject();
        }
        j.endArray();
        // namesOnly leaves the groups out of the JSON, as it does in the text output, where it
        // also drops the headings and indentation.
        if (!namesOnly) {
            j.key("groups");
            j.beginArray();
            for (const auto& group : doc.groupNames()) {
                j.beginObject();
                j.member("name", group);
                j.key("messages");
                j.beginArray();
                for (const auto& m : ConfigDocument::messageNames(doc.Finde_XML_MessageGroupByName(group)))
                    j.value(m);
                j.endArray();
                j.endObject();
            }
            j.endArray();
        }
        j.endObject();
        std::cout << j.text() << "\n";
        return kOk;
    }
    if (namesOnly) {
        for (const auto& name : sets) std::cout << name << "\n";
        return kOk;
    }
    std::cout << tx("cli2.list.configurations") << "\n";
    for (const auto& name : sets) std::cout << "  " << name << "\n";
    std::cout << tx("cli2.list.groups") << "\n";
    for (const auto& group : doc.groupNames()) {
        const auto messages = ConfigDocument::messageNames(doc.Finde_XML_MessageGroupByName(group));
        // Each group line shows its message count before the messages are listed under it.
        std::cout << "  " << group << "  " << tx("cli2.list.messageCount", std::to_string(messages.size()))
                  << "\n";
        for (const auto& m : messages) std::cout << "    " << m << "\n";
    }
    return kOk;
}

int cmdDescribe(const std::string& libraryPath, const std::string& configuration, bool json) {
    ConfigDocument doc;
    if (!load(doc, libraryPath)) return kNoConfiguration;
    const pugi::xml_node set = doc.Finde_XML_SetByName(configuration);
    // An unknown name is answered with every configuration the library holds, on standard error.
    if (!set) {
        std::cerr << "korvane: " << tx("cli.unknownConfiguration", configuration) << "\n";
        for (const auto& name : doc.setNames()) std::cerr << "  " << name << "\n";
        return kNoConfiguration;
    }
    if (json) {
        JsonWriter j;
        j.beginObject();
        j.member("library", libraryPath);
        j.member("configuration", configuration);
        j.key("description");
        j.beginArray();
        for (const auto& line : descriptionOf(set)) j.value(line);
        j.endArray();
        j.key("elements");
        j.beginArray();
        // Every element from 0 to kElementCount - 1 is listed whether assigned or not, so the
        // array always has kElementCount entries.
        for (int n = 0; n < kElementCount; ++n) {
            const ElementLine e = describeElement(doc, configuration, n);
            j.beginObject();
            j.member("number", n);
            j.member("element", elementInfo(n)->englishLabel);
            j.member("state", e.state);
            // The fields depend on the state: unassigned has only number, element and state;
            // dangling adds the names and the problem; assigned adds the names, label and sends.
            if (e.state != "unassigned") {
                j.member("group", e.group);
                j.member("message", e.message);
            }
            if (e.state == "assigned") {
                j.member("label", e.label);
                j.member("sends", e.sentence);
            }
            if (e.state == "dangling") j.member("problem", e.problem);
            j.endObject();
        }
        j.endArray();
        j.endObject();
        std::cout << j.text() << "\n";
        return kOk;
    }
    std::cout << configuration << "\n";
    for (const auto& line : descriptionOf(set)) std::cout << "  " << line << "\n";
    for (int n = 0; n < kElementCount; ++n) {
        const ElementLine e = describeElement(doc, configuration, n);
        // In text, each element gets one line that begins with its English label.
        std::cout << elementInfo(n)->englishLabel << ": ";
        if (e.state == "unassigned") {
            std::cout << tx("cli2.describe.unassigned") << "\n";
        } else if (e.state == "dangling") {
            std::cout << e.problem << "\n";
        } else {
            // Only the assigned state reaches here, since describeElement sets no state other than
            // the three checked.
            std::cout << e.group << " / " << e.message << " — " << e.sentence << "\n";
        }
    }
    return kOk;
}

}  // namespace korvane::cli
