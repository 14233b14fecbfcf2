/*
 * Reads the configurations of a ConfigDocument into what the overview, the where-used list and the
 * comparison show. readSide resolves one element node to its group, message and record and
 * classifies it. summarizeConfiguration and compareConfigurations run it over all kElementCount
 * elements and turn the results into labels, sentences, mode and range texts. sendsTheSame decides
 * whether two readable records are equal, and differenceLine turns one element's comparison into a
 * sentence.
 */
#include "configuration_overview.h"

#include <cstring>

#include "config_document.h"
#include "element_catalogue.h"
#include "message_words.h"
#include "texts.h"
#include "typed_message.h"

namespace korvane::message {
namespace {

// MODE_INVAL has no text and yields an empty string.
std::string modeText(TMode mode, std::string_view lang) {
    switch (mode) {
        case MODE_14Bit:
            return std::string(text("message.mode.14", lang));
        case MODE_7Bit:
            return std::string(text("message.mode.7", lang));
        case MODE_Taster:
            return std::string(text("message.mode.button", lang));
        case MODE_Jogwheel:
            return std::string(text("message.mode.jog", lang));
        case MODE_INVAL:
            break;
    }
    return {};
}

// whereUsed counts only element nodes named "element", so a node of another type or name found
// under the element's name is skipped.
bool isElementNode(pugi::xml_node node) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), "element") == 0;
}

// One side of a comparison: what the element node says and, when it can be
// read, its message.
struct Side {
    ElementSummary::State state = ElementSummary::State::Unassigned;
    std::string group;
    std::string message;
    TMessageRecord record;
};

// The side is Unassigned when the set has no node for the element and Dangling when its group, or
// the message within it, cannot be found. Otherwise it is Assigned or Unreadable, depending on
// whether the record reads. The group and message names are kept in every case but Unassigned.
Side readSide(const ConfigDocument& document, pugi::xml_node set, int element) {
    Side side;
    const pugi::xml_node node =
        ConfigDocument::Finde_XML_Element(Wie_lautet_EingabeElementName(element), set);
    if (!node) return side;
    side.group = ConfigDocument::XML_GetChildNodeValue(node, "group", "");
    side.message = ConfigDocument::XML_GetChildNodeValue(node, "name", "");
    const pugi::xml_node group = document.Finde_XML_MessageGroup(node);
    const pugi::xml_node message = group ? ConfigDocument::Finde_XML_Message(node, group) : pugi::xml_node();
    if (!message) {
        side.state = ElementSummary::State::Dangling;
        return side;
    }
    // readMessageRecord reports failure with true, hence Unreadable on true.
    side.state = readMessageRecord(message, side.record) ? ElementSummary::State::Unreadable
                                                         : ElementSummary::State::Assigned;
    return side;
}

// An unreadable message shows the same label as a dangling one. An unassigned side shows an empty
// label, which differenceLine replaces with its word for nothing.
std::string sideLabel(const Side& side, std::string_view lang) {
    switch (side.state) {
        case ElementSummary::State::Assigned:
            return label(readRecord(side.record), lang);
        case ElementSummary::State::Dangling:
        case ElementSummary::State::Unreadable:
            return danglingLabel(lang);
        case ElementSummary::State::Unassigned:
            break;
    }
    return {};
}

}  // namespace

// Only limited ranges write numbers. With Minimum 10 and Maximum 100 stored in 14-bit mode, both
// go into overview.range.limits unchanged. In 7-bit mode each passes through storedToSevenBit, and
// a percent range passes through storedToPercent. RANGE_INVAL yields an empty string.
std::string rangeText(const TMessageRecord& record, std::string_view lang) {
    switch (record.Range) {
        case RANGE_ABS:
            if (record.Mode == MODE_7Bit)
                return textWithAll("overview.range.limits", lang,
                                   {std::to_string(storedToSevenBit(record.Minimum)),
                                    std::to_string(storedToSevenBit(record.Maximum))});
            return textWithAll("overview.range.limits", lang,
                               {std::to_string(record.Minimum), std::to_string(record.Maximum)});
        case RANGE_PERCENT:
            return textWithAll("overview.range.percent", lang,
                               {std::to_string(storedToPercent(record.Minimum)),
                                std::to_string(storedToPercent(record.Maximum))});
        case RANGE_FULL:
            return std::string(text("overview.range.full", lang));
        case RANGE_INVAL:
            break;
    }
    return {};
}

std::string danglingLabel(std::string_view lang) {
    return std::string(text("overview.dangling.label", lang));
}

ConfigurationSummary summarizeConfiguration(const ConfigDocument& document, std::string_view configuration,
                                            std::string_view lang) {
    ConfigurationSummary out;
    // The set is looked up once for all 64 elements: a large library holds
    // a thousand of them.
    const pugi::xml_node set = document.Finde_XML_SetByName(configuration);
    // Every slot gets its element number even when the configuration is missing, so the array
    // stays in element order with all slots Unassigned.
    for (int n = 0; n < kElementCount; ++n) {
        ElementSummary& e = out[static_cast<std::size_t>(n)];
        e.element = n;
        if (!set) continue;
        Side side = readSide(document, set, n);
        e.state = side.state;
        e.group = std::move(side.group);
        e.message = std::move(side.message);
        // Dangling and unreadable elements keep their names and state but get no label, sentence,
        // mode or range text.
        if (e.state != ElementSummary::State::Assigned) continue;
        const TypedMessage typed = readRecord(side.record);
        e.label = label(typed, lang);
        e.sentence = sentence(typed, n, lang);
        e.mode = modeText(side.record.Mode, lang);
        e.range = rangeText(side.record, lang);
        e.record = std::move(side.record);
    }
    return out;
}

// Walks every child of the document's sets node and skips anything that is not an element named
// "set". The group must match exactly, while an empty message accepts every message of that group,
// listed in set order and then element order.
std::vector<Use> whereUsed(const ConfigDocument& document, std::string_view group, std::string_view message) {
    std::vector<Use> out;
    for (pugi::xml_node set = document.sets().first_child(); set; set = set.next_sibling()) {
        if (set.type() != pugi::node_element || std::strcmp(set.name(), "set") != 0) continue;
        const std::string configuration = set.attribute("name").value();
        // Element order, and the last node of an element counts, as it does
        // for the map.
        for (int n = 0; n < kElementCount; ++n) {
            const pugi::xml_node node =
                ConfigDocument::Finde_XML_Element(Wie_lautet_EingabeElementName(n), set);
            if (!node || !isElementNode(node)) continue;
            if (ConfigDocument::XML_GetChildNodeValue(node, "group", "") != group) continue;
            std::string name = ConfigDocument::XML_GetChildNodeValue(node, "name", "");
            if (!message.empty() && name != message) continue;
            out.push_back({configuration, n, std::move(name)});
        }
    }
    return out;
}

// Mode and range must match first, then the typed messages. The four limits are compared only
// where the range is not full, so two full-range records with different stored limits still send
// the same.
bool sendsTheSame(const TMessageRecord& a, const TMessageRecord& b) {
    if (a.Mode != b.Mode || a.Range != b.Range) return false;
    if (!(readRecord(a) == readRecord(b))) return false;
    if (a.Range == RANGE_FULL) return true;
    return a.Minimum == b.Minimum && a.Maximum == b.Maximum && a.Step == b.Step && a.Start == b.Start;
}

// Counts Differs, OnlyFirst and OnlySecond; Same and Neither are not differences.
int ConfigurationDifference::differing() const {
    int n = 0;
    for (const ElementDifference& d : elements)
        if (d.state != ElementDifference::State::Same && d.state != ElementDifference::State::Neither) ++n;
    return n;
}

ConfigurationDifference compareConfigurations(const ConfigDocument& document, std::string_view first,
                                              std::string_view second, std::string_view lang) {
    using S = ElementSummary::State;
    ConfigurationDifference out;
    const pugi::xml_node a = document.Finde_XML_SetByName(first);
    const pugi::xml_node b = document.Finde_XML_SetByName(second);
    for (int n = 0; n < kElementCount; ++n) {
        // A configuration that does not exist gives Unassigned sides for every element. Comparing
        // a set against a missing name therefore reports each of its assigned elements as
        // OnlyFirst or OnlySecond.
        const Side x = a ? readSide(document, a, n) : Side{};
        const Side y = b ? readSide(document, b, n) : Side{};
        ElementDifference& d = out.elements[static_cast<std::size_t>(n)];
        d.first = sideLabel(x, lang);
        d.second = sideLabel(y, lang);
        const bool hasX = x.state != S::Unassigned;
        const bool hasY = y.state != S::Unassigned;
        if (!hasX && !hasY) {
            d.state = ElementDifference::State::Neither;
        } else if (!hasY) {
            d.state = ElementDifference::State::OnlyFirst;
        } else if (!hasX) {
            d.state = ElementDifference::State::OnlySecond;
        } else if (x.state == S::Assigned && y.state == S::Assigned) {
            d.state = sendsTheSame(x.record, y.record) ? ElementDifference::State::Same
                                                       : ElementDifference::State::Differs;
        } else {
            // Nothing can be read of a dangling reference but its names.
            const bool same = x.state == y.state && x.group == y.group && x.message == y.message;
            // At least one side here is dangling or unreadable. Two unreadable sides naming the
            // same group and message also count as Same, and a dangling side against an unreadable
            // one differs by state.
            d.state = same ? ElementDifference::State::Same : ElementDifference::State::Differs;
        }
    }
    return out;
}

std::string differenceLine(const ElementDifference& d, std::string_view firstName,
                           std::string_view secondName, std::string_view lang) {
    // Same and Neither give an empty line, so a caller can drop every element whose line is empty.
    if (d.state == ElementDifference::State::Same || d.state == ElementDifference::State::Neither) return {};
    const std::string nothing(text("overview.compare.nothing", lang));
    const std::string& a = d.first.empty() ? nothing : d.first;
    const std::string& b = d.second.empty() ? nothing : d.second;
    std::string line = textWithAll("overview.compare.line", lang, {firstName, a, secondName, b});
    // The labels name kind, number and channel only; when they read the same
    // the difference lies in what they leave out.
    if (d.state == ElementDifference::State::Differs && d.first == d.second)
        line += std::string(text("overview.compare.otherDetail", lang));
    return line;
}

}  // namespace korvane::message
