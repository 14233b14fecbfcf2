/*
 * Keeps named motor profiles in an XML tree held by a ConfigDocument. Lookups walk the element
 * children of the motorprofile container, and loading turns a profile's fader texts into the
 * table. Each command edits the tree and then calls commit, which writes the file and reads it
 * back. A lookup that finds nothing may still append an empty container through container(), so
 * the commands that write nothing reload instead. The commands accept any name; the name rules
 * live in profileNameProblem.
 */
#include "motor_profile_document.h"

#include <algorithm>

#include "xml_layout.h"

namespace korvane {

namespace {

// Fader index 0 is stored as fader1, and the master fader, index 8, as fader9.
std::string faderElementName(int fader) { return "fader" + std::to_string(fader + 1); }

// The code point that ends at end (UTF-8), or 0 for a broken sequence.
char32_t codePointBefore(std::string_view s, std::size_t end) {
    // Steps back over at most three continuation bytes (10xxxxxx). Example: for the no-break space
    // C2 A0 with end 2, start stops at 1 and drops to 0, giving length 2. Then 0xC2 & 0x1F = 0x02
    // is shifted left by 6 and joined with 0xA0 & 0x3F = 0x20, giving 0xA0.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80 && end - start < 3) --start;
    if (start == 0) return 0;
    --start;
    char32_t cp = static_cast<unsigned char>(s[start]);
    const std::size_t length = end - start;
    if (length == 1) return cp;
    cp &= length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07;
    for (std::size_t i = start + 1; i < end; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// The code point that starts at 0 (UTF-8), or 0 for a broken sequence.
char32_t firstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return codePointBefore(s, std::min(length, s.size()));
}

// Blanks of every kind a name field lets through: the ASCII ones, the
// no-break space and the wide spaces of Unicode.
bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string_view profileNameProblem(std::string_view name) {
    // The order matters. A name made only of spaces and tabs counts as empty, not as blank-edged.
    // The tab is left out of the control check, so a tab inside a name passes, while one at either
    // end is caught below as a blank.
    if (name.find_first_not_of(" \t") == std::string_view::npos) return "profile.name.empty";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return "profile.name.control";
    }
    // Only the first and last code points are looked at, so blanks inside, as in "my profile", are
    // allowed.
    if (isBlank(firstCodePoint(name)) || isBlank(codePointBefore(name, name.size())))
        return "profile.name.spaces";
    return {};
}

DocumentStatus MotorProfileDocument::open(const std::filesystem::path& fileName) {
    return file_.load(fileName);
}

pugi::xml_node MotorProfileDocument::container() {
    pugi::xml_node root = file_.root();
    if (!root) return {};
    pugi::xml_node found = root.child("motorprofile");
    // A document without the container gets an empty one; it reaches the
    // file with the next command that writes.
    if (!found) found = appendElementIndented(root, "motorprofile");
    return found;
}

std::vector<std::string> MotorProfileDocument::profileNames() {
    std::vector<std::string> names;
    for (pugi::xml_node p = container().first_child(); p; p = p.next_sibling()) {
        // A profile without a name attribute is listed as an empty name, because pugixml gives an
        // empty value for a missing attribute.
        if (p.type() == pugi::node_element) names.emplace_back(p.attribute("name").value());
    }
    return names;
}

pugi::xml_node MotorProfileDocument::Finde_XML_ProfilByName(std::string_view Profilname) {
    for (pugi::xml_node p = container().first_child(); p; p = p.next_sibling()) {
        if (p.type() == pugi::node_element && std::string_view(p.attribute("name").value()) == Profilname)
            return p;
    }
    return {};
}

PositioningTime MotorProfileDocument::XMLProfilLaden(pugi::xml_node profile, TMotorProfilTabelle& table) {
    PositioningTime time;
    if (!profile) return time;
    for (int f = 0; f < kMotorFaderCount; ++f) {
        const pugi::xml_node fader = profile.child(faderElementName(f).c_str());
        // A missing fader element gives an empty text, which leaves that fader's curve as the
        // table held it.
        FaderStringInArray(fader.child_value(), table.MotorProfile[static_cast<std::size_t>(f)]);
    }
    time.TotzeitFaktor = parseInteger(profile.child("tFactor").child_value()).value_or(100);
    time.TotzeitKonstante = parseInteger(profile.child("tConst").child_value()).value_or(100);
    return time;
}

void MotorProfileDocument::writeProfile(pugi::xml_node profile, const TMotorProfilTabelle& table,
                                        std::string_view factorText, std::string_view constantText) {
    for (int f = 0; f < kMotorFaderCount; ++f) {
        setChildText(profile, faderElementName(f),
                     ArrayToString(table.MotorProfile[static_cast<std::size_t>(f)]));
    }
    // The edit texts are stored as they stand, without parsing; a text that is no number reads
    // back as 100.
    setChildText(profile, "tFactor", factorText);
    setChildText(profile, "tConst", constantText);
}

DocumentStatus MotorProfileDocument::commit() {
    DocumentStatus st = file_.saveAndReload();
    // The tree may hold a change the file did not take: read the file back
    // so that what the editor shows next is what is stored.
    if (!st.ok() && file_.isLoaded()) file_.reload();
    return st;
}

DocumentStatus MotorProfileDocument::saveProfile(std::string_view name, const TMotorProfilTabelle& table,
                                                 std::string_view factorText, std::string_view constantText) {
    pugi::xml_node profile = Finde_XML_ProfilByName(name);
    // Nothing is written, but the lookup may have added an empty container, which the reload
    // drops. The status returned is the reload's, so success here does not mean the profile was
    // saved.
    if (!profile || name.empty()) {
        DocumentStatus st = file_.reload();
        return st;
    }
    writeProfile(profile, table, factorText, constantText);
    return commit();
}

DocumentStatus MotorProfileDocument::saveProfileAs(std::string_view name, const TMotorProfilTabelle& table,
                                                   std::string_view factorText, std::string_view constantText,
                                                   bool replaceExisting) {
    if (replaceExisting) {
        // Only the first profile of that name is removed, and the new one is appended at the end,
        // so a replaced profile moves to the end of the list.
        if (pugi::xml_node old = Finde_XML_ProfilByName(name)) removeElementIndented(old);
    }
    pugi::xml_node profile = appendElementIndented(container(), "profil");
    profile.append_attribute("name").set_value(std::string(name).c_str());
    writeProfile(profile, table, factorText, constantText);
    return commit();
}

DocumentStatus MotorProfileDocument::copyProfile(std::string_view source, std::string_view name,
                                                 bool replaceExisting) {
    pugi::xml_node original = Finde_XML_ProfilByName(source);
    // Reloading drops a container the lookup may have appended.
    if (!original) return file_.reload();
    if (replaceExisting) {
        // The source itself is never removed, even when name matches it.
        if (pugi::xml_node old = Finde_XML_ProfilByName(name); old && old != original)
            removeElementIndented(old);
    }
    pugi::xml_node copy = appendCopyIndented(container(), original);
    pugi::xml_attribute attribute = copy.attribute("name");
    if (!attribute) attribute = copy.append_attribute("name");
    attribute.set_value(std::string(name).c_str());
    return commit();
}

DocumentStatus MotorProfileDocument::XML_LoescheMotorProfil(std::string_view Profilname) {
    if (pugi::xml_node old = Finde_XML_ProfilByName(Profilname)) removeElementIndented(old);
    // The file is written even when no profile of that name was found.
    return commit();
}

}  // namespace korvane
