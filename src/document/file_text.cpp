/*
 * Holds a file's text as a list of non-empty slices of shared strings plus their total length,
 * built from one string, from whole parts or from slices. Equality walks two such lists in step: a
 * pair of slices starting together on the same bytes is passed over unread, and everything else is
 * compared with memcmp across part boundaries, so shared parts cost nothing.
 */
#include "file_text.h"

#include <algorithm>
#include <cstring>

namespace korvane {

FileText::Slice::Slice(Part whole) : owner(std::move(whole)) {
    if (owner) bytes = *owner;
}

FileText::Slice::Slice(Part from, std::size_t offset, std::size_t count) : owner(std::move(from)) {
    // substr clamps count to what remains after offset; an offset past the part's end throws
    // std::out_of_range.
    if (owner) bytes = std::string_view(*owner).substr(offset, count);
}

FileText::FileText(std::string whole) : size_(whole.size()) {
    if (!whole.empty()) parts_.emplace_back(std::make_shared<const std::string>(std::move(whole)));
}

FileText::FileText(std::vector<Part> parts) {
    // Each Part becomes a whole-part Slice through the implicit constructor; fromSlices then drops
    // null and empty ones.
    std::vector<Slice> slices(parts.begin(), parts.end());
    *this = fromSlices(std::move(slices));
}

FileText FileText::fromSlices(std::vector<Slice> slices) {
    // Empty parts carry nothing; dropping them keeps the comparison's walk
    // from stepping on a part it cannot advance through.
    FileText text;
    text.parts_.reserve(slices.size());
    for (Slice& s : slices) {
        if (!s.held() || s.bytes.empty()) continue;
        text.size_ += s.bytes.size();
        text.parts_.push_back(std::move(s));
    }
    return text;
}

std::vector<std::string_view> FileText::views() const {
    std::vector<std::string_view> out;
    out.reserve(parts_.size());
    for (const Slice& p : parts_) out.push_back(p.bytes);
    return out;
}

std::string FileText::joined() const {
    std::string out;
    out.reserve(size_);
    for (const Slice& p : parts_) out += p.bytes;
    return out;
}

bool operator==(const FileText& a, const FileText& b) {
    if (a.size_ != b.size_) return false;
    std::size_t i = 0, j = 0;    // the parts the walk stands in
    std::size_t at = 0, bt = 0;  // how far into them
    while (i < a.parts_.size() && j < b.parts_.size()) {
        const std::string_view pa = a.parts_[i].bytes;
        const std::string_view pb = b.parts_[j].bytes;
        // Same start and same length mean the same bytes, so the pair is skipped; this applies
        // only when both walks stand at a part's beginning.
        if (at == 0 && bt == 0 && pa.data() == pb.data() && pa.size() == pb.size()) {
            ++i;
            ++j;
            continue;
        }
        // For example, a 5-byte part against a 3-byte one compares 3 bytes, moves j on and leaves
        // at at 3.
        const std::size_t n = std::min(pa.size() - at, pb.size() - bt);
        if (std::memcmp(pa.data() + at, pb.data() + bt, n) != 0) return false;
        at += n;
        bt += n;
        if (at == pa.size()) {
            ++i;
            at = 0;
        }
        if (bt == pb.size()) {
            ++j;
            bt = 0;
        }
    }
    return true;
}

bool operator==(const FileText& a, std::string_view b) {
    if (a.size_ != b.size()) return false;
    std::size_t at = 0;
    for (const FileText::Slice& p : a.parts_) {
        if (b.compare(at, p.bytes.size(), p.bytes) != 0) return false;
        at += p.bytes.size();
    }
    return true;
}

}  // namespace korvane
