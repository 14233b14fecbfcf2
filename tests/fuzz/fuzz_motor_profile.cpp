// The motor profile document as read from disk: any bytes at its path are
// loaded, every listed profile is looked up, the first one is loaded into a
// table and saved back (Save), and the table is saved under a name of its
// own over what that name held (Save as). The result is loaded and the same
// is done again: the second round must write the very bytes of the first.
// A save that the next load reads differently would change the user's file
// a little more at every save (a line of whitespace, a value, a profile).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "motor_profile_document.h"

namespace {

const std::filesystem::path& documentPath() { return fuzzWorkFile("motorprofile.mp"); }

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name the table is saved under with Save as.
constexpr std::string_view kSavedAs = "gesichert";

// One round: the file after Save and Save as, or nothing when the document
// is refused (or saving it is refused on purpose).
std::optional<std::string> round(const std::string& bytes) {
    const std::filesystem::path& path = documentPath();
    writeBytes(path, bytes);
    korvane::MotorProfileDocument doc;
    const korvane::DocumentStatus loaded = doc.open(path);
    FUZZ_CHECK(loaded.ok() || !loaded.message("de").empty(), "a refusal has a message");
    if (!loaded.ok()) return std::nullopt;

    const std::vector<std::string> names = doc.profileNames();
    std::string source;
    bool sourceFound = false;
    int savedAsCount = 0;
    for (const std::string& name : names) {
        FUZZ_CHECK(doc.Finde_XML_ProfilByName(name), "a listed profile is found");
        if (name == kSavedAs) {
            ++savedAsCount;
        } else if (!sourceFound) {
            source = name;
            sourceFound = true;
        }
    }
    // Save as replaces the first profile of its name: with two of them the
    // rounds replace different ones, which is no fault.
    if (savedAsCount > 1) return std::nullopt;

    korvane::TMotorProfilTabelle table;
    const korvane::PositioningTime time =
        korvane::MotorProfileDocument::XMLProfilLaden(doc.Finde_XML_ProfilByName(source), table);
    const std::string factor = std::to_string(time.TotzeitFaktor);
    const std::string constant = std::to_string(time.TotzeitKonstante);
    auto accepted = [](const korvane::DocumentStatus& st) {
        // Files with entities of their own are kept unwritten on purpose.
        FUZZ_CHECK(st.ok() || st.code == korvane::DocumentStatus::Code::CustomEntity,
                   "a save fails only on purpose");
        return st.ok();
    };
    if (sourceFound && !accepted(doc.saveProfile(source, table, factor, constant))) return std::nullopt;
    if (!accepted(doc.saveProfileAs(kSavedAs, table, factor, constant, savedAsCount == 1)))
        return std::nullopt;
    FUZZ_CHECK(doc.Finde_XML_ProfilByName(kSavedAs), "the profile saved under a name is found by it");
    return readBytes(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> first = round(std::string(reinterpret_cast<const char*>(data), size));
    if (!first) return 0;
    const std::optional<std::string> second = round(*first);
    FUZZ_CHECK(second.has_value(), "what a save wrote loads and saves again");
    // KORVANE_FUZZ_SHOW=1 with a saved input shows how the two rounds differ.
    if (std::getenv("KORVANE_FUZZ_SHOW") && *second != *first)
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", first->c_str(), second->c_str());
    FUZZ_CHECK(*second == *first, "the second save writes the bytes of the first");
    return 0;
}
