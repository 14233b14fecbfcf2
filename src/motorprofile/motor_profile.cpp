/*
 * The Qt-free core of the motor profiles: it turns a fader's ten points (a difference and a speed
 * each) into comma text, hex text and device packets and reads the comma text back, finds values
 * that do not fit a byte, copies curves between faders, and maps points to the drawing area and
 * back through the drag rules. Speeds are held in speed units and leave as steps through
 * speedStep, and kSpeedUnitsPerStep multiplies them back on reading. Text and packets list the
 * points from 9 down to 0.
 */
#include "motor_profile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvane {

std::string faderLabel(int faderIndex) {
    // The master fader is named "M"; every other index is shown one-based, so index 0 becomes
    // "Fader 1".
    if (faderIndex == kMasterFader) return "Fader M";
    return "Fader " + std::to_string(faderIndex + 1);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Surrounding blanks and one sign are allowed, and anything else but digits gives nullopt, as do
// an empty text and a lone sign. The loop lets the magnitude reach 2147483648 so that
// "-2147483648" parses, and the check after the sign rejects "2147483648" itself.
std::optional<std::int32_t> parseInteger(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void FaderStringInArray(std::string_view FaderString, TMotorProfilTabellenEintrag& entry) {
    // A run of digits as long as a telephone number would overflow the
    // running value; past this size a value is nonsense anyway and only has
    // to stay nonsense (the send refuses it), not wrap around into a
    // plausible one.
    constexpr std::int32_t kCap = 1'000'000;  // v stays below 10 million, v × 32 fits
    // Any character but a digit or a comma is skipped, so "-5" reads as 5 and "1 2" as 12. An
    // empty field between two commas stores 0, and positions the text does not reach keep their
    // earlier values.
    std::int32_t v = 0;
    int n = 0;
    auto store = [&entry](int index, std::int32_t value) {
        // The first ten values fill Differenz from point 9 down to point 0, and the next ones fill
        // Geschwindigkeit the same way. For example, value 0 goes to Differenz[9], value 9 to
        // Differenz[0] and value 10 to Geschwindigkeit[9].
        if (index < 10) {
            entry.Differenz[static_cast<std::size_t>(9 - index)] = value;
        } else if (index < 20) {
            entry.Geschwindigkeit[static_cast<std::size_t>(19 - index)] = value * kSpeedUnitsPerStep;
        }
        // The table has room for twenty values; more are dropped.
    };
    for (char c : FaderString) {
        if (c >= '0' && c <= '9') {
            if (v < kCap) v = v * 10 + (c - '0');
        } else if (c == ',') {
            store(n, v);
            v = 0;
            ++n;
        }
    }
    // The value still running is the last speed step (point 0), whatever
    // its position in the text: a short text fills it too. After twenty
    // values it is one too many and is dropped like the others.
    if (n < 20) entry.Geschwindigkeit[0] = v * kSpeedUnitsPerStep;
}

std::string ArrayToString(const TMotorProfilTabellenEintrag& entry) {
    std::string out;
    // The order is the one FaderStringInArray reads: the differences of points 9 to 0, then their
    // speeds as steps. A trailing ", " follows only the differences.
    for (int i = 9; i >= 0; --i) {
        out += std::to_string(entry.Differenz[static_cast<std::size_t>(i)]);
        out += ", ";
    }
    for (int i = 9; i >= 0; --i) {
        out += std::to_string(speedStep(entry.Geschwindigkeit[static_cast<std::size_t>(i)]));
        if (i > 0) out += ", ";
    }
    return out;
}

std::string ArrayToHex(const TMotorProfilTabellenEintrag& entry) {
    std::string out;
    auto hex = [&out](std::int32_t value) {
        char buffer[16];
        // "%02X" pads to two digits but does not cut. 300 shows as 12C, and -1 shows as the full
        // 32-bit pattern FFFFFFFF.
        std::snprintf(buffer, sizeof buffer, "%02X",
                      static_cast<unsigned>(static_cast<std::uint32_t>(value)));
        out += buffer;
    };
    for (int k = 0; k < kMotorPointCount; ++k) {
        const auto i = static_cast<std::size_t>(9 - k);
        if (k > 0) out += ", ";
        hex(entry.Differenz[i]);
        out += ", ";
        hex(speedStep(entry.Geschwindigkeit[i]));
    }
    return out;
}

std::uint8_t positioningTimeByte(std::string_view text) {
    // Text that is not a number gives 10. Otherwise only the low byte is kept, so 300 gives 44 and
    // -1 gives 255.
    const std::int32_t value = parseInteger(text).value_or(10);
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFFu);
}

std::optional<ValueOutsideByte> firstValueOutsideByte(const TMotorProfilTabelle& table) {
    // The scan follows the packet's order: fader by fader, point 9 first, each difference before
    // its speed step. Only the first value outside 0..255 is reported.
    auto outside = [](std::int32_t v) { return v < 0 || v > 255; };
    for (int f = 0; f < kMotorFaderCount; ++f) {
        const auto& entry = table.MotorProfile[static_cast<std::size_t>(f)];
        for (int i = 9; i >= 0; --i) {
            const std::int32_t difference = entry.Differenz[static_cast<std::size_t>(i)];
            if (outside(difference)) return ValueOutsideByte{f, i, false, difference};
            const std::int32_t step = speedStep(entry.Geschwindigkeit[static_cast<std::size_t>(i)]);
            if (outside(step)) return ValueOutsideByte{f, i, true, step};
        }
    }
    return std::nullopt;
}

ByteString MotorProfilePayload(const TMotorProfilTabellenEintrag& entry, int fader, std::uint8_t factor,
                               std::uint8_t constant) {
    ByteString payload;
    // The layout is the fader, the factor, the constant, then ten pairs from point 9 down, 23
    // bytes in all. Masking keeps the low byte, so 256 would go out as 0; firstValueOutsideByte is
    // what finds such values.
    payload.reserve(3 + 2 * kMotorPointCount);
    payload.push_back(static_cast<std::uint8_t>(fader));
    payload.push_back(factor);
    payload.push_back(constant);
    for (int i = 9; i >= 0; --i) {
        const auto point = static_cast<std::size_t>(i);
        payload.push_back(static_cast<std::uint8_t>(entry.Differenz[point] & 0xFF));
        payload.push_back(static_cast<std::uint8_t>(speedStep(entry.Geschwindigkeit[point]) & 0xFF));
    }
    return payload;
}

ByteString MotorProfilePacket(const TMotorProfilTabellenEintrag& entry, int fader, std::uint8_t factor,
                              std::uint8_t constant) {
    return BuildDataPacket(sysex::kCmdMotorProfile, MotorProfilePayload(entry, fader, factor, constant));
}

std::vector<ByteString> MotorProfilePackets(const TMotorProfilTabelle& table, std::uint8_t factor,
                                            std::uint8_t constant) {
    std::vector<ByteString> packets;
    // One packet goes out per fader, its index as the fader byte, and all of them share the same
    // factor and constant.
    for (int f = 0; f < kMotorFaderCount; ++f)
        packets.push_back(
            MotorProfilePacket(table.MotorProfile[static_cast<std::size_t>(f)], f, factor, constant));
    return packets;
}

ByteString MotorProfileCommitPacket() { return CommandPacket(sysex::kCmdStoreProfiles); }

void CopyProfile(TMotorProfilTabelle& table, int source, int destination) {
    auto valid = [](int f) { return f >= 0 && f < kMotorFaderCount; };
    if (!valid(source)) return;
    // The source curve is copied before any write. Destination -1 copies it to every other fader;
    // an invalid source, or an invalid destination other than -1, changes nothing.
    const TMotorProfilTabellenEintrag curve = table.MotorProfile[static_cast<std::size_t>(source)];
    if (destination == -1) {
        for (int f = 0; f < kMotorFaderCount; ++f)
            if (f != source) table.MotorProfile[static_cast<std::size_t>(f)] = curve;
    } else if (valid(destination)) {
        table.MotorProfile[static_cast<std::size_t>(destination)] = curve;
    }
}

ScreenPoint pointPosition(const TMotorProfilTabellenEintrag& entry, int point, int offX, int offY) {
    const auto i = static_cast<std::size_t>(point);
    // Screen y grows downwards, so speed 0 lies at offY + 256 and speed 256 at offY. The speed is
    // used in speed units as stored.
    return {entry.Differenz[i] + offX, offY - entry.Geschwindigkeit[i] + 256};
}

ScreenPoint dragPoint(ScreenPoint current, ScreenPoint wanted, const DragRules& rules) {
    // A locked axis keeps the current coordinate. Quantising truncates towards the offset; with
    // offY 114 and quantY 32, a wanted y of 180 gives (66 / 32) * 32 + 114 = 178.
    int x = rules.horizontal ? wanted.x : current.x;
    int y = rules.vertical ? wanted.y : current.y;
    const int left = rules.offX;
    const int right = rules.offX + 255;
    const int top = rules.offY;
    const int bottom = rules.offY + 256;

    x = std::clamp(x, left, right);
    y = std::clamp(y, top, bottom);

    const int qx = std::max(1, rules.quantX);
    const int qy = std::max(1, rules.quantY);
    x = ((x - rules.offX) / qx) * qx + rules.offX;
    y = ((y - rules.offY) / qy) * qy + rules.offY;

    // The neighbours keep the x order. With monotonic set, a point's y may not lie below the one
    // before it or above the one after, so the speed never falls from point to point. A
    // neighbour's y can be unquantised, and a point clamped to it takes that value.
    if (rules.before) {
        x = std::max(x, rules.before->x);
        if (rules.monotonic) y = std::min(y, rules.before->y);
    }
    if (rules.after) {
        x = std::min(x, rules.after->x);
        if (rules.monotonic) y = std::max(y, rules.after->y);
    }
    // Neighbours typed outside the area must not pull a dragged point out of
    // it: whatever a drag produces, the device can take.
    x = std::clamp(x, left, right);
    y = std::clamp(y, top, bottom);
    return {x, y};
}

}  // namespace korvane
