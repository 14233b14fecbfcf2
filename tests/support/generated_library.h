#pragma once
// A generated library: messages of every mode and range (full, absolute,
// percent; rising, falling, empty, negative and beyond 16 bits), spread over
// elements of every kind in one configuration per message ("Gen0", "Gen1",
// ...), each assigning all 64 elements. The read-back and .syx tests take
// it through their round trips.

#include <iterator>
#include <string>

#include "element_catalogue.h"

namespace korvane::testing {

struct GeneratedMessage {
    const char* left;
    const char* right;
    const char* mode;
    const char* range;
    const char* min;
    const char* max;
    const char* step;
    const char* start;
};

inline constexpr GeneratedMessage kGeneratedMessages[] = {
    {"B0,07,F1", "", "7", "full", "", "", "", ""},
    {"B0,63,00,B0,62,00,B0,06,F1,B0,26,F2", "", "14", "full", "", "", "", ""},
    {"90,3C,7F", "90,3C,00", "1", "full", "", "", "", ""},
    {"B0,3C,41", "", "2", "full", "", "", "", ""},
    {"", "", "14", "absolute", "1000", "9000", "64", "8192"},
    {"B1,0A,F1", "", "7", "absolute", "0", "16383", "129", "8256"},
    {"B1,0A,F1", "", "7", "percent", "1638", "14745", "163", "8191"},
    {"B0,07", "", "14", "absolute", "500", "500", "1", "500"},              // fader: factor 0 sent as 256
    {"B0,07", "", "14", "absolute", "9000", "1000", "5", "2000"},           // falling range
    {"B0,07", "", "14", "absolute", "-5", "16000", "-1", "70000"},          // negative, and beyond 16 bits
    {"F0,41,10,F7", "F0,41,11,F7", "1", "absolute", "10", "20", "1", "0"},  // range unused by buttons
    {"B0,07,7F", "", "14", "absolute", "0", "16383", "127", "0"},           // limited, yet the full range
    {"B0,07,00", "", "7", "absolute", "0", "1", "1", "0"},
};

inline constexpr int kGeneratedConfigurations = static_cast<int>(std::size(kGeneratedMessages));

inline std::string generatedConfigurationName(int k) { return "Gen" + std::to_string(k); }

inline std::string generatedLibraryXml() {
    const int count = kGeneratedConfigurations;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvane>\n  <sets>\n";
    for (int k = 0; k < count; ++k) {
        xml += "    <set name=\"" + generatedConfigurationName(k) + "\">\n";
        for (int n = 0; n < kElementCount; ++n) {
            xml += "      <element name=\"" + std::string(Wie_lautet_EingabeElementName(n)) +
                   "\"><group>G</group><name>M" + std::to_string((n + k) % count) + "</name></element>\n";
        }
        xml += "    </set>\n";
    }
    xml += "  </sets>\n  <messagegroups>\n    <messagegroup name=\"G\">\n";
    for (int i = 0; i < count; ++i) {
        const GeneratedMessage& m = kGeneratedMessages[i];
        xml += std::string("      <message name=\"M") + std::to_string(i) + "\"><left>" + m.left +
               "</left><right>" + m.right + "</right><mode>" + m.mode + "</mode><range>" + m.range +
               "</range><min>" + m.min + "</min><max>" + m.max + "</max><step>" + m.step + "</step><start>" +
               m.start + "</start></message>\n";
    }
    xml += "    </messagegroup>\n  </messagegroups>\n</korvane>\n";
    return xml;
}

}  // namespace korvane::testing
