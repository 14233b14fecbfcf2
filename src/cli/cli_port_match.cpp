#include "cli_port_match.h"

#include <algorithm>
#include <cctype>

namespace korvane::cli {
namespace {

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The names that pass, each once (two ports of one name are one choice: the
// port opened by that name is the same either way).
template <class Pass>
std::vector<std::string> namesWhere(const std::vector<std::string>& names, Pass pass) {
    std::vector<std::string> out;
    for (const auto& name : names)
        if (pass(name) && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    return out;
}

PortMatch fromCandidates(std::vector<std::string> candidates) {
    PortMatch m;
    if (candidates.size() == 1) {
        m.outcome = PortMatch::Outcome::Found;
        m.name = candidates.front();
    } else if (candidates.size() > 1) {
        m.outcome = PortMatch::Outcome::Ambiguous;
        m.candidates = std::move(candidates);
    }
    return m;
}

}  // namespace

PortMatch matchPort(const std::vector<std::string>& names, std::string_view wanted) {
    if (wanted.empty()) return {};
    if (std::find(names.begin(), names.end(), wanted) != names.end())
        return fromCandidates({std::string(wanted)});
    const std::string part = folded(wanted);
    // The whole name in another case is still the whole name.
    auto whole = namesWhere(names, [&](const std::string& n) { return folded(n) == part; });
    if (!whole.empty()) return fromCandidates(std::move(whole));
    return fromCandidates(
        namesWhere(names, [&](const std::string& n) { return folded(n).find(part) != std::string::npos; }));
}

}  // namespace korvane::cli
