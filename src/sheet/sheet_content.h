#pragma once
// What the printed sheet of a configuration says, and its HTML and CSV forms.
//
// The sheet is one page a user keeps at the desk: the surface with a short
// label beside every assigned element, the configuration's name and
// description, and a table of what each assigned element sends. This part
// gathers the words and writes the text forms; it needs no Qt, so the
// command line writes the same files the editor does. The page itself (the
// picture and the PDF) is drawn in sheet_page.h.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_document.h"
#include "element_catalogue.h"

namespace korvane::sheet {

// How an element of the configuration stands.
enum class ElementState { Unassigned, Assigned, Dangling };

// One assigned element, in the words of the interface language.
struct SheetRow {
    int element = 0;
    std::string elementName;  // display name of the interface language
    std::string group;
    std::string message;
    std::string label;     // "CC 7 · ch 1"; empty for a dangling reference
    std::string sentence;  // what it sends, or why nothing can be sent
    bool dangling = false;
};

// What the map shows of one configuration: each element's state and short
// label ("CC 7 · 1"; empty where unassigned or dangling). The sixteen wheel
// positions sit too close together for a whole label each: where they all
// send the same message with their own value (the usual way), ring holds
// the message once ("CC 60 · 1") and each position only its value ("122").
struct MapLabels {
    std::array<ElementState, kElementCount> state{};
    std::array<std::string, kElementCount> label;
    std::string ring;
};

struct SheetContent {
    std::string configuration;
    std::vector<std::string> description;  // its lines
    MapLabels map;
    std::vector<SheetRow> rows;  // in element order
};

// The map label of a resolved element ("CC 7 · 1"); empty for any other.
std::string elementShortLabel(const ElementResolution& resolution, std::string_view language);

// The labels of every element of the configuration named setName; all
// unassigned when there is no such configuration.
MapLabels mapLabels(const ConfigDocument& document, std::string_view setName, std::string_view language);

// The sheet of the configuration named setName; nullopt when the document
// holds no configuration of that name.
std::optional<SheetContent> sheetContent(const ConfigDocument& document, std::string_view setName,
                                         std::string_view language);

// The table as CSV: a header line, then one line per row (element, group,
// message, label, description), fields quoted where they hold a comma, a
// double quote or a line break (inner quotes doubled), lines ended by CRLF.
std::string sheetCsv(const SheetContent& content, std::string_view language);

// The sheet as a well-formed XHTML page (UTF-8): title, description and the
// table, every text escaped. The picture is left to the PDF and the printer.
std::string sheetHtml(const SheetContent& content, std::string_view language);

// The kinds of file a sheet is written as, by the name's ending
// (case-insensitive); nullopt for any other ending.
enum class SheetFileKind { Pdf, Html, Csv };
std::optional<SheetFileKind> sheetFileKind(std::string_view fileName);

// Letter for the countries that use it (the United States, Canada, Mexico
// and a few more), A4 everywhere else. territory is a two-letter country
// code as a locale names it ("US", "DE").
bool usesLetterPaper(std::string_view territory);

}  // namespace korvane::sheet
