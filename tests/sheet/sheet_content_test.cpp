// The words of the printed sheet without a window: the table of a shipped
// configuration as CSV to the byte, quoting and escaping of what a user may
// type into names, the map labels of the wheel's ring, and the choices made
// from a file's name and a country.

#include "sheet_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "config_document.h"
#include "process.h"

namespace korvane::sheet {
namespace {

// The shipped document is read from the build's data folder.
const std::string kShipped = std::string(KORVANE_DATA_DIR) + "/korvane.def";

// Loads the shipped document into a function-local static, so every test in the program shares one
// instance. Tests must not change it. A failed load is reported in whichever test first asks for
// it.
ConfigDocument& shipped() {
    static ConfigDocument doc;
    if (!doc.isLoaded()) {
        EXPECT_TRUE(doc.load(kShipped).ok());
    }
    return doc;
}

TEST(SheetContent, CsvOfTheShippedCcStandard) {
    // The test stops here if the configuration is not found, before *content is used.
    const auto content = sheetContent(shipped(), "CC Standard", "de");
    ASSERT_TRUE(content);
    // Byte for byte: CRLF line ends, a German header for "de", and descriptions containing commas
    // wrapped in double quotes. It has 27 rows, nine each of faders, buttons and upper knobs.
    const std::string expected =
        "Element,Gruppe,Nachricht,Sendet,Beschreibung\r\n"
        "Fader 1,CC Standard,Volume Kanal 1,CC 7 · Kan. 1,\"Controller 7 (Lautstärke) auf Kanal 1, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 2,CC Standard,Volume Kanal 2,CC 7 · Kan. 2,\"Controller 7 (Lautstärke) auf Kanal 2, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 3,CC Standard,Volume Kanal 3,CC 7 · Kan. 3,\"Controller 7 (Lautstärke) auf Kanal 3, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 4,CC Standard,Volume Kanal 4,CC 7 · Kan. 4,\"Controller 7 (Lautstärke) auf Kanal 4, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 5,CC Standard,Volume Kanal 5,CC 7 · Kan. 5,\"Controller 7 (Lautstärke) auf Kanal 5, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 6,CC Standard,Volume Kanal 6,CC 7 · Kan. 6,\"Controller 7 (Lautstärke) auf Kanal 6, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 7,CC Standard,Volume Kanal 7,CC 7 · Kan. 7,\"Controller 7 (Lautstärke) auf Kanal 7, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 8,CC Standard,Volume Kanal 8,CC 7 · Kan. 8,\"Controller 7 (Lautstärke) auf Kanal 8, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Fader 9 (Master),CC Standard,Volume Kanal 9,CC 7 · Kan. 9,\"Controller 7 (Lautstärke) auf Kanal 9, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Taste 1,CC Standard,Mute Kanal 1,CC 80 · Kan. 1,\"Controller 80 (Allgemein 5) auf Kanal 1, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 2,CC Standard,Mute Kanal 2,CC 80 · Kan. 2,\"Controller 80 (Allgemein 5) auf Kanal 2, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 3,CC Standard,Mute Kanal 3,CC 80 · Kan. 3,\"Controller 80 (Allgemein 5) auf Kanal 3, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 4,CC Standard,Mute Kanal 4,CC 80 · Kan. 4,\"Controller 80 (Allgemein 5) auf Kanal 4, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 5,CC Standard,Mute Kanal 5,CC 80 · Kan. 5,\"Controller 80 (Allgemein 5) auf Kanal 5, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 6,CC Standard,Mute Kanal 6,CC 80 · Kan. 6,\"Controller 80 (Allgemein 5) auf Kanal 6, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 7,CC Standard,Mute Kanal 7,CC 80 · Kan. 7,\"Controller 80 (Allgemein 5) auf Kanal 7, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 8,CC Standard,Mute Kanal 8,CC 80 · Kan. 8,\"Controller 80 (Allgemein 5) auf Kanal 8, gedrückt "
        "127, losgelassen 0.\"\r\n"
        "Taste 9 (Master),CC Standard,Mute Kanal 9,CC 80 · Kan. 9,\"Controller 80 (Allgemein 5) auf Kanal 9, "
        "gedrückt 127, losgelassen 0.\"\r\n"
        "Drehregler 1 oben,CC Standard,Pan Kanal 1,CC 10 · Kan. 1,\"Controller 10 (Panorama) auf Kanal 1, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 2 oben,CC Standard,Pan Kanal 2,CC 10 · Kan. 2,\"Controller 10 (Panorama) auf Kanal 2, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 3 oben,CC Standard,Pan Kanal 3,CC 10 · Kan. 3,\"Controller 10 (Panorama) auf Kanal 3, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 4 oben,CC Standard,Pan Kanal 4,CC 10 · Kan. 4,\"Controller 10 (Panorama) auf Kanal 4, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 5 oben,CC Standard,Pan Kanal 5,CC 10 · Kan. 5,\"Controller 10 (Panorama) auf Kanal 5, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 6 oben,CC Standard,Pan Kanal 6,CC 10 · Kan. 6,\"Controller 10 (Panorama) auf Kanal 6, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 7 oben,CC Standard,Pan Kanal 7,CC 10 · Kan. 7,\"Controller 10 (Panorama) auf Kanal 7, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 8 oben,CC Standard,Pan Kanal 8,CC 10 · Kan. 8,\"Controller 10 (Panorama) auf Kanal 8, "
        "7-Bit-Wert 0–127 (F1).\"\r\n"
        "Drehregler 9 oben (Master),CC Standard,Pan Kanal 9,CC 10 · Kan. 9,\"Controller 10 (Panorama) auf "
        "Kanal 9, 7-Bit-Wert 0–127 (F1).\"\r\n";
    EXPECT_EQ(sheetCsv(*content, "de"), expected);
    EXPECT_EQ(content->configuration, "CC Standard");
    // The description comes back split into lines.
    EXPECT_EQ(content->description,
              (std::vector<std::string>{"Lautstärke (CC 7), Panorama (CC 10) und Mute (CC 80)",
                                        "auf den MIDI-Kanälen 1-9."}));
    // Configuration names are matched case-sensitively.
    EXPECT_FALSE(sheetContent(shipped(), "cc standard", "de"));  // names are exact
}

// What a hand-edited library may hold in its names reaches the CSV quoted and
// the HTML escaped, and reads back as it was.
TEST(SheetContent, NamesAreQuotedAndEscaped) {
    const auto dir = testing::makeTempDir("korvane-sheet");
    const auto file = dir / "odd.xml";
    {
        std::ofstream out(file);
        // The set name and description hold entity-escaped quotes, angle brackets and ampersands.
        // One group name contains a comma. The second element names group Weg, which has no
        // messagegroup in the file.
        out << R"(<?xml version="1.0" encoding="UTF-8"?>
<korvane><sets>
  <set name="A &lt;b&gt; &amp; &quot;c&quot;" description="&quot;&lt;script&gt;x&lt;/script&gt; &amp; y&quot;#zwei">
    <element name="Fader 1"><group>G, H</group><name>say "hi"</name></element>
    <element name="Taste 1"><group>Weg</group><name>nirgends</name></element>
  </set>
</sets><messagegroups>
  <messagegroup name="G, H"><message name="say &quot;hi&quot;"><left>B0,07,F1</left><mode>7</mode></message></messagegroup>
</messagegroups></korvane>
)";
    }
    ConfigDocument doc;
    ASSERT_TRUE(doc.load(file).ok());
    // The set name as it reads once the XML entities are unescaped.
    const std::string set = R"(A <b> & "c")";
    const auto content = sheetContent(doc, set, "en");
    ASSERT_TRUE(content);
    ASSERT_EQ(content->rows.size(), 2u);
    // rows[1] is Taste 1, whose message cannot be found.
    EXPECT_TRUE(content->rows[1].dangling);
    // The map entry this test ties to Taste 1 is marked dangling and gets no label.
    EXPECT_EQ(content->map.state[9], ElementState::Dangling);
    EXPECT_EQ(content->map.label[9], "");

    // The CSV is in English, so Taste reads as Button. The group containing a comma is quoted, and
    // the quotes inside say "hi" are doubled.
    const std::string csv = sheetCsv(*content, "en");
    EXPECT_NE(
        csv.find("\r\nFader 1,\"G, H\",\"say \"\"hi\"\"\",CC 7 · ch 1,\"Controller 7 (Volume) on channel 1, "
                 "7-bit value 0–127 (F1).\"\r\n"),
        std::string::npos)
        << csv;
    // A dangling row keeps its group and message names but leaves Sends empty.
    EXPECT_NE(csv.find("\r\nButton 1,Weg,nirgends,,"), std::string::npos) << csv;

    // The HTML must parse as XML; escaped text must read back unchanged, and user text must never
    // become markup.
    const std::string html = sheetHtml(*content, "en");
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_string(html.c_str(), pugi::parse_default | pugi::parse_doctype);
    ASSERT_TRUE(result) << result.description() << " at " << result.offset << "\n" << html;
    const pugi::xml_node body = parsed.child("html").child("body");
    // The configuration name is set in typographic quotes after "Configuration".
    EXPECT_EQ(std::string(body.child("h1").text().get()), "Configuration “A <b> & \"c\"”");
    EXPECT_EQ(std::string(body.find_child_by_attribute("p", "class", "description").first_child().value()),
              "<script>x</script> & y");
    // find_node searches the whole body; a script element would mean the description had been
    // inserted unescaped.
    EXPECT_FALSE(body.find_node([](pugi::xml_node n) { return std::string(n.name()) == "script"; }));
    // The first tbody row belongs to Fader 1.
    const pugi::xml_node firstRow = body.child("table").child("tbody").child("tr");
    std::vector<std::string> cells;
    for (pugi::xml_node td : firstRow.children("td")) cells.emplace_back(td.text().get());
    EXPECT_EQ(cells,
              (std::vector<std::string>{"Fader 1", "G, H", "say \"hi\"", "CC 7 · ch 1",
                                        "Controller 7 (Volume) on channel 1, 7-bit value 0–127 (F1)."}));
    std::filesystem::remove_all(dir);
}

// The wheel's positions share one message: the ring says it once, each
// position only its value.
TEST(SheetContent, MapLabelsOfTheShippedNrpnConfiguration) {
    const MapLabels de = mapLabels(shipped(), "Standard Tarvok NRPN", "de");
    const MapLabels en = mapLabels(shipped(), "Standard Tarvok NRPN", "en");
    // Element indices with the label expected for each in German and English; only element 12
    // differs between the two.
    const struct {
        int element;
        const char* de;
        const char* en;
    } cases[] = {
        {0, "NRPN 0/0", "NRPN 0/0"}, {12, "H0", "B0"}, {47, "NRPN 2/0", "NRPN 2/0"},
        {48, "122", "122"},          {63, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(de.label[c.element], c.de) << c.element;
        EXPECT_EQ(en.label[c.element], c.en) << c.element;
        // Every element checked is assigned in this configuration.
        EXPECT_EQ(de.state[c.element], ElementState::Assigned);
    }
    EXPECT_EQ(de.ring, "CC 60 · 1");
    // Elsewhere nothing is assigned to the ring, so nothing is said for it.
    EXPECT_EQ(mapLabels(shipped(), "CC Standard", "de").ring, "");
    EXPECT_EQ(mapLabels(shipped(), "no such", "de").label[0], "");
}

// The kind comes from the last extension, whatever its case, and .htm counts as HTML. A bare "pdf"
// without a dot, or a further extension after .pdf, gives no kind.
TEST(SheetContent, FileKindsAndPaper) {
    const struct {
        const char* name;
        std::optional<SheetFileKind> kind;
    } files[] = {
        {"a.pdf", SheetFileKind::Pdf},  {"/x/B.PDF", SheetFileKind::Pdf}, {"s.html", SheetFileKind::Html},
        {"s.htm", SheetFileKind::Html}, {"t.csv", SheetFileKind::Csv},    {"t.txt", std::nullopt},
        {"pdf", std::nullopt},          {"a.pdf.bak", std::nullopt},
    };
    for (const auto& f : files) EXPECT_EQ(sheetFileKind(f.name), f.kind) << f.name;
    // Only the listed letter-paper countries give true; every other code checked gives false.
    for (const char* letter : {"US", "CA", "MX"}) EXPECT_TRUE(usesLetterPaper(letter)) << letter;
    for (const char* a4 : {"DE", "GB", "FR", "AU", ""}) EXPECT_FALSE(usesLetterPaper(a4)) << a4;
}

}  // namespace
}  // namespace korvane::sheet
