/*
 * Looks up the program's user-visible texts by key in one table of German and English strings,
 * assembled from per-subsystem fragments, and fills their %s placeholders. Lookups go through a
 * pointer index sorted by key, which find builds on its first call. text falls back to the key
 * itself when the key is missing, and textWith and textWithAll build on text. normalizeLineEnds
 * and allTexts stand apart: the first turns CR, LF and two-character line ends into single LF, the
 * second exposes the raw table in source order.
 */
#include "texts.h"

#include <algorithm>
#include <vector>

namespace korvane {
namespace {

// The table is assembled from one fragment per subsystem so that the
// subsystems can add their texts without touching each other's lines.
constexpr TextEntry kTexts[] = {
#include "texts_builder.inc"
#include "texts_cli.inc"
#include "texts_common.inc"
#include "texts_connection.inc"
#include "texts_document.inc"
#include "texts_exchange.inc"
#include "texts_file_safety.inc"
#include "texts_finish.inc"
#include "texts_follow.inc"
#include "texts_import.inc"
#include "texts_library.inc"
#include "texts_library_checks.inc"
#include "texts_log.inc"
#include "texts_mainwindow.inc"
#include "texts_message.inc"
#include "texts_midi.inc"
#include "texts_monitor.inc"
#include "texts_motorprofile.inc"
#include "texts_overview.inc"
#include "texts_panel.inc"
#include "texts_platform.inc"
#include "texts_port_watch.inc"
#include "texts_profile_window.inc"
#include "texts_program.inc"
#include "texts_readback.inc"
#include "texts_sheet.inc"
#include "texts_syx.inc"
#include "texts_transfer.inc"
};

// Sorted view of the table for lookups by key; built once on first use.
const std::vector<const TextEntry*>& index() {
    // The static local is initialised once, on first use, even with concurrent callers. Because
    // the sort is stable, entries with equal keys keep their table order, so for a duplicate key
    // find returns the one from the earliest fragment.
    static const std::vector<const TextEntry*> sorted = [] {
        std::vector<const TextEntry*> v;
        v.reserve(std::size(kTexts));
        for (const auto& e : kTexts) v.push_back(&e);
        std::stable_sort(v.begin(), v.end(),
                         [](const TextEntry* a, const TextEntry* b) { return a->key < b->key; });
        return v;
    }();
    return sorted;
}

const TextEntry* find(std::string_view key) {
    const auto& v = index();
    // lower_bound gives the first entry whose key is not below the wanted one, so the equality
    // check below tells a hit from a mere insertion point.
    auto it = std::lower_bound(v.begin(), v.end(), key,
                               [](const TextEntry* e, std::string_view k) { return e->key < k; });
    if (it != v.end() && (*it)->key == key) return *it;
    return nullptr;
}

}  // namespace

std::string_view text(std::string_view key, std::string_view language) {
    const TextEntry* e = find(key);
    // An unknown key is returned as the text, so the caller still shows something. The returned
    // view then refers to the caller's key storage and lives only as long as that storage.
    if (!e) return key;
    // Any language other than "en" gets the German text.
    return language == "en" ? e->en : e->de;
}

std::string textWith(std::string_view key, std::string_view language, std::string_view value) {
    std::string result(text(key, language));
    // Only the first %s is replaced; a text without one comes back unchanged and the value is
    // dropped.
    auto pos = result.find("%s");
    if (pos != std::string::npos) result.replace(pos, 2, value);
    return result;
}

std::string textWithAll(std::string_view key, std::string_view language,
                        std::initializer_list<std::string_view> values) {
    const std::string_view pattern = text(key, language);
    std::string out;
    // The extra 64 bytes are only a capacity guess for the inserted values; out grows past it as
    // needed.
    out.reserve(pattern.size() + 64);
    auto next = values.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        // Placeholders take the values left to right, one each. Once the values run out, the
        // remaining %s stay literal, and surplus values are ignored. Example: "%s of %s" with
        // {"3"} gives "3 of %s".
        if (pattern.compare(i, 2, "%s") == 0 && next != values.end()) {
            out += *next++;
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

bool hasText(std::string_view key) { return find(key) != nullptr; }

std::string normalizeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            out += c;
            continue;
        }
        out += '\n';
        // The other half of a two-character line end belongs to this one.
        const char partner = c == '\n' ? '\r' : '\n';
        // Example: "a\r\nb\n\rc\n\nd" becomes "a\nb\nc\n\nd". A pair of different break characters
        // counts as one line end, while two equal ones count as two.
        if (i + 1 < text.size() && text[i + 1] == partner) ++i;
    }
    return out;
}

// The span covers the table in source order, duplicates included, not the sorted index.
std::span<const TextEntry> allTexts() { return {kTexts, std::size(kTexts)}; }

}  // namespace korvane
