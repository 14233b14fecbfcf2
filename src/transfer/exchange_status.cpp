/*
 * Formats the status-bar lines that report a finished send, turning elapsed milliseconds into
 * rounded seconds with the language's decimal separator.
 */
#include "exchange_status.h"

#include <algorithm>

#include "texts.h"

namespace korvane {

std::string secondsText(std::int64_t elapsedMs, std::string_view language) {
    // Negative times count as 0, and adding 50 rounds to the nearest tenth. Example: 2349 ms gives
    // 23 tenths, shown as "2.3" in English and "2,3" otherwise.
    const std::int64_t tenths = (std::max<std::int64_t>(0, elapsedMs) + 50) / 100;
    return std::to_string(tenths / 10) + (language == "en" ? "." : ",") + std::to_string(tenths % 10);
}

std::string configurationSentText(std::string_view language, std::string_view name, int packets,
                                  std::int64_t elapsedMs) {
    const std::string seconds = secondsText(elapsedMs, language);
    // A single packet gets its own text, without a count.
    if (packets == 1) return textWithAll("exchange.status.sentOne", language, {name, seconds});
    return textWithAll("exchange.status.sent", language, {name, std::to_string(packets), seconds});
}

std::string profileSentText(std::string_view language, std::string_view name, std::int64_t elapsedMs) {
    return textWithAll("exchange.status.profileSent", language, {name, secondsText(elapsedMs, language)});
}

}  // namespace korvane
