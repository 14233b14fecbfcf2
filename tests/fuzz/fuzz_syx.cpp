// .syx files as other tools write them: the reader either refuses a file
// with a place inside it, or reads every packet; what it reads, written into
// a library and encoded again, is the same packets byte for byte wherever
// the reading had nothing to leave out, and reading the re-encoded file
// again gives the same messages.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>

#include "config_document.h"
#include "config_encoder.h"
#include "device_reading.h"
#include "fuzz_check.h"
#include "syx_file.h"

namespace {

using namespace korvane;

struct QuietReport : EncoderReport {
    void sendFactorZero(int) override {}
    void refused(const std::vector<EncodeProblem>&) override {}
};

// A library with nothing in it, written once; every input imports into a
// fresh load of it.
const std::filesystem::path& emptyLibrary() {
    static const std::filesystem::path path = [] {
        const auto p =
            std::filesystem::temp_directory_path() / ("fuzz_syx_" + std::to_string(::getpid()) + ".xml");
        std::ofstream(p, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<korvane>\n"
                                              "  <sets>\n  </sets>\n  <messagegroups>\n  </messagegroups>\n"
                                              "</korvane>\n";
        return p;
    }();
    return path;
}

bool lossless(const ElementReading& e) {
    return std::none_of(e.notes.begin(), e.notes.end(), [](ReadingNote n) {
        return n == ReadingNote::ValuesLeftOut || n == ReadingNote::FaderMaximumNearest;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SyxReading reading = readConfigurationSyx(std::span(data, size));
    FUZZ_CHECK(reading.ok() != reading.refusal.has_value(), "a file is either read or refused");
    if (!reading.ok()) {
        FUZZ_CHECK(reading.refusal->offset <= size, "a refusal points into the file or at its end");
        FUZZ_CHECK(!reading.refusal->text("en").empty(), "a refusal has a text");
        return 0;
    }
    const SyxConfiguration& config = *reading.configuration;
    const ImportPlan& plan = config.plan;
    FUZZ_CHECK(plan.faultyElements.empty() && plan.unreadable.empty(), "an accepted file has no bad packet");
    FUZZ_CHECK(plan.elements.size() == config.packets.size(), "every packet of an accepted file is read");

    std::map<int, ByteString> byElement;
    for (const ByteString& p : config.packets) {
        FUZZ_CHECK(p.size() > 4 && p[2] == 0x01, "packets are handed on as the editor sends them");
        byElement[(p[3] << 4) | p[4]] = p;
    }
    FUZZ_CHECK(byElement.size() == config.packets.size(), "one packet per element");

    // Into a library and out again, the way a send encodes it.
    ConfigDocument doc;
    FUZZ_CHECK(doc.load(emptyLibrary()).ok(), "the empty library loads");
    FUZZ_CHECK(writeImport(doc, "F", "F", plan), "the import is written");
    QuietReport report;
    const EncodeResult encoded = KonfigurationSenden(doc, "F", report);
    FUZZ_CHECK(encoded.ok(), "an imported configuration encodes");
    FUZZ_CHECK(encoded.packets.size() == plan.elements.size(), "one packet per imported element");
    bool allLossless = true;
    for (std::size_t i = 0; i < plan.elements.size(); ++i) {
        const ElementReading& e = plan.elements[i];
        FUZZ_CHECK(encoded.packets[i] == BuildDataPacket(0x01, payloadOfReading(e)),
                   "the library encodes a reading as payloadOfReading says");
        if (lossless(e))
            FUZZ_CHECK(encoded.packets[i] == byElement[e.element],
                       "a packet read without loss re-encodes to the same bytes");
        else
            allLossless = false;
    }
    const ByteString again = configurationSyx(encoded);
    if (allLossless && !config.dump && config.storeCommand &&
        std::is_sorted(config.packets.begin(), config.packets.end(),
                       [](const ByteString& x, const ByteString& y) {
                           return x[3] < y[3] || (x[3] == y[3] && x[4] < y[4]);
                       }))
        FUZZ_CHECK(again == ByteString(data, data + size), "a file as the editor writes it comes back whole");

    // What was written reads to the same messages.
    const SyxReading second = readConfigurationSyx(again);
    FUZZ_CHECK(second.ok(), "the re-encoded file is read");
    const auto& elements = second.configuration->plan.elements;
    FUZZ_CHECK(elements.size() == plan.elements.size(), "the re-encoded file holds every element");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const TMessageRecord& a = plan.elements[i].message;
        const TMessageRecord& b = elements[i].message;
        FUZZ_CHECK(elements[i].element == plan.elements[i].element && a.MessageLeft == b.MessageLeft &&
                       a.MessageRight == b.MessageRight && a.Mode == b.Mode && a.Range == b.Range,
                   "reading the re-encoded file gives the same messages");
    }
    return 0;
}
