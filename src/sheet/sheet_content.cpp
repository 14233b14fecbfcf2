/*
 * Gathers what the printed sheet of one configuration says and writes it out as CSV or XHTML text.
 * sheetContent looks up the named set, decodes its description, takes the map labels from
 * mapLabels and builds one row per element that has any assignment. It resolves each element
 * through the document, and typedOf turns a resolved message node into the typed message that the
 * label and sentence functions read. sheetCsv and sheetHtml only read a finished SheetContent, so
 * one gathering serves both text forms and the drawn page. sheetFileKind and usesLetterPaper help
 * choose the output form and the paper.
 */
#include "sheet_content.h"

#include <algorithm>
#include <cctype>

#include "description_codec.h"
#include "message_record.h"
#include "message_words.h"
#include "texts.h"
#include "typed_message.h"
#include "version.h"

namespace korvane::sheet {
namespace {

// What a message node sends. A range number that is not a whole number
// keeps the panel from showing the message, but its templates still say
// what the device would send, so they are read here all the same.
message::TypedMessage typedOf(pugi::xml_node node) {
    // The mode starts as 14-bit so that a node whose record cannot be read still yields a typed
    // message. That message is built from the record as readMessageRecord left it, without
    // templates.
    TMessageRecord record;
    record.Mode = MODE_14Bit;
    if (readMessageRecord(node, record)) {
        record.MessageLeft = ConfigDocument::XML_GetChildNodeValue(node, "left", "");
        record.MessageRight = ConfigDocument::XML_GetChildNodeValue(node, "right", "");
        // A missing mode child gives kDefaultModeText, and a mode text that modeFromText cannot
        // read falls back to 14-bit rather than failing.
        record.Mode = modeFromText(ConfigDocument::XML_GetChildNodeValue(node, "mode", kDefaultModeText))
                          .value_or(MODE_14Bit);
    }
    return message::readRecord(record);
}

// Appends s as XML text. The five markup characters become entities, so the result can stand
// inside element text and inside double- or single-quoted attribute values.
void appendEscaped(std::string& out, std::string_view s) {
    for (const char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Control characters other than tab and line breaks are not
                // allowed in XML at all, even escaped; a stray one from a
                // hand-edited library must not make the page unreadable.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
}

std::string escaped(std::string_view s) {
    std::string out;
    appendEscaped(out, s);
    return out;
}

// Writes one CSV field under the usual quoting rule. A field with no comma, quote or line break
// goes out as it is. Otherwise it is wrapped in quotes and each inner quote is doubled, e.g. say
// "hi" becomes "say ""hi""".
void appendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// Only a resolved element has a message to label; NoAssignment and both dangling states give an
// empty string.
std::string elementShortLabel(const ElementResolution& r, std::string_view language) {
    if (r.state != ElementResolution::State::Resolved) return {};
    return message::shortLabel(typedOf(r.message), language);
}

MapLabels mapLabels(const ConfigDocument& document, std::string_view setName, std::string_view language) {
    MapLabels labels;
    // An unknown set name leaves every state at its value-initialised Unassigned and every label
    // empty.
    if (!document.Finde_XML_SetByName(setName)) return labels;
    for (int n = 0; n < kElementCount; ++n) {
        const ElementResolution r = document.resolveElement(setName, n);
        switch (r.state) {
            // Unassigned elements keep the default state and an empty label.
            case ElementResolution::State::NoAssignment:
                break;
            case ElementResolution::State::DanglingGroup:
            case ElementResolution::State::DanglingMessage:
                labels.state[n] = ElementState::Dangling;
                break;
            case ElementResolution::State::Resolved:
                labels.state[n] = ElementState::Assigned;
                labels.label[n] = elementShortLabel(r, language);
                break;
        }
    }
    // The wheel positions: one message for the ring, a value each.
    std::string head;
    bool shared = false;
    std::array<std::string, kElementCount> values;
    // Every assigned wheel position must send the same message apart from its value. The first one
    // that does not returns the labels as built above: raw bytes, a button, a variable value, or a
    // label that differs once the value is replaced by kVariable. In that case each position keeps
    // its whole label and ring stays empty.
    for (int n = 0; n < kElementCount; ++n) {
        // Only wheel positions take part. Unassigned or dangling ones are skipped and keep what
        // the first pass gave them.
        if (!message::jogWheelPosition(n)) continue;
        if (labels.state[n] != ElementState::Assigned) continue;
        message::TypedMessage typed = typedOf(document.resolveElement(setName, n).message);
        if (typed.kind == message::Kind::Raw || typed.mode == MODE_Taster ||
            typed.value == message::kVariable)
            return labels;
        values[n] = std::to_string(typed.value);
        // Replacing the value with kVariable makes the label equal for positions that differ only
        // in their value, so they can share one head.
        typed.value = message::kVariable;
        const std::string mine = message::shortLabel(typed, language);
        if (shared && mine != head) return labels;
        head = mine;
        shared = true;
    }
    // With no assigned wheel position there is nothing to share, and ring stays empty.
    if (!shared) return labels;
    labels.ring = head;
    // Only positions that passed the loop hold a value, so only their labels are cut down to the
    // bare number.
    for (int n = 0; n < kElementCount; ++n)
        if (!values[n].empty()) labels.label[n] = values[n];
    return labels;
}

std::optional<SheetContent> sheetContent(const ConfigDocument& document, std::string_view setName,
                                         std::string_view language) {
    const pugi::xml_node set = document.Finde_XML_SetByName(setName);
    if (!set) return std::nullopt;
    SheetContent content;
    content.configuration = std::string(setName);
    content.description = decodeDescription(set.attribute("description").value());
    // A description of one empty line says nothing.
    while (!content.description.empty() && content.description.back().empty()) content.description.pop_back();
    content.map = mapLabels(document, setName, language);
    // Resolves each element again, apart from mapLabels, to fill the rows in element order;
    // elements with no assignment get no row.
    for (int n = 0; n < kElementCount; ++n) {
        const ElementResolution r = document.resolveElement(setName, n);
        if (r.state == ElementResolution::State::NoAssignment) continue;
        SheetRow row;
        row.element = n;
        row.elementName = Translate(Wie_lautet_EingabeElementName(n), language);
        row.group = r.groupName;
        row.message = r.messageName;
        if (r.state == ElementResolution::State::Resolved) {
            const message::TypedMessage typed = typedOf(r.message);
            row.label = message::label(typed, language);
            row.sentence = message::sentence(typed, n, language);
        } else {
            row.dangling = true;
            row.sentence = r.danglingText(language);
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

std::string sheetCsv(const SheetContent& content, std::string_view language) {
    std::string out;
    // Writes one CSV record: fields joined by commas, each quoted as needed, and ended by CRLF.
    const auto line = [&out](std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (const std::string_view f : fields) {
            if (!first) out += ',';
            first = false;
            appendCsvField(out, f);
        }
        out += "\r\n";
    };
    line({text("sheet.column.element", language), text("sheet.column.group", language),
          text("sheet.column.message", language), text("sheet.column.label", language),
          text("sheet.column.sentence", language)});
    // Same column order as the header: element, group, message, label, sentence.
    for (const SheetRow& r : content.rows) line({r.elementName, r.group, r.message, r.label, r.sentence});
    return out;
}

std::string sheetHtml(const SheetContent& content, std::string_view language) {
    // Any language other than en is marked as de in the lang attributes.
    const std::string lang = language == "en" ? "en" : "de";
    const std::string title = textWith("sheet.title", language, content.configuration);
    std::string out;
    // The XML declaration makes the page read as XHTML, which is why appendEscaped blanks out
    // control characters.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n";
    out += "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"" + lang + "\" xml:lang=\"" + lang + "\">\n";
    out += "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + escaped(title) + "</title>\n";
    out +=
        "<style>\nbody{font-family:sans-serif;margin:1.5em}\ntable{border-collapse:collapse}\n"
        "th,td{border:1px solid #999;padding:0.2em 0.5em;text-align:left;vertical-align:top}\n"
        "th{background:#eee}\ntr.dangling td{color:#b00}\n</style>\n</head>\n<body>\n";
    out += "<h1>" + escaped(title) + "</h1>\n";
    if (!content.description.empty()) {
        out += "<p class=\"description\">";
        // Description lines are joined with line breaks inside one paragraph, and each line is
        // escaped on its own.
        for (std::size_t i = 0; i < content.description.size(); ++i) {
            if (i) out += "<br/>";
            out += escaped(content.description[i]);
        }
        out += "</p>\n";
    }
    out +=
        "<p>" + escaped(textWith("sheet.assigned", language, std::to_string(content.rows.size()))) + "</p>\n";
    out += "<table>\n<thead><tr>";
    for (const char* key : {"sheet.column.element", "sheet.column.group", "sheet.column.message",
                            "sheet.column.label", "sheet.column.sentence"})
        out += "<th>" + escaped(text(key, language)) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const SheetRow& r : content.rows) {
        // Dangling rows get the class that the style sheet above colours red.
        out += r.dangling ? "<tr class=\"dangling\">" : "<tr>";
        for (const std::string* f : {&r.elementName, &r.group, &r.message, &r.label, &r.sentence})
            out += "<td>" + escaped(*f) + "</td>";
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    out += "<p class=\"footer\">" + escaped(textWith("sheet.footer", language, kVersion)) + "</p>\n";
    out += "</body>\n</html>\n";
    return out;
}

std::optional<SheetFileKind> sheetFileKind(std::string_view fileName) {
    // Uses the last dot, so report.tar.CSV is Csv. A name with no dot, or one ending in a dot,
    // gives nullopt.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string ending(fileName.substr(dot + 1));
    // Lower-cases through unsigned char, because tolower on a negative char value is undefined.
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == "pdf") return SheetFileKind::Pdf;
    if (ending == "html" || ending == "htm") return SheetFileKind::Html;
    if (ending == "csv") return SheetFileKind::Csv;
    return std::nullopt;
}

bool usesLetterPaper(std::string_view territory) {
    // The countries whose printers are loaded with Letter rather than A4.
    static constexpr std::string_view kLetter[] = {"US", "CA", "MX", "PR", "PH", "CL", "CO",
                                                   "VE", "GT", "CR", "PA", "SV", "DO", "NI"};
    // Matching is exact and case-sensitive, so a lower-case code such as us is not found and gives
    // A4.
    return std::find(std::begin(kLetter), std::end(kLetter), territory) != std::end(kLetter);
}

}  // namespace korvane::sheet
