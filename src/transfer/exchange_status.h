#pragma once
// The short lines the status bar shows for a few seconds when an exchange
// with the device has finished, so that success is said without a box.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// How long such a line stays in the status bar.
inline constexpr int kExchangeStatusMs = 6000;

// Elapsed milliseconds as seconds with one decimal, rounded, with the decimal
// separator of the language ("2,3" in German, "2.3" in English).
std::string secondsText(std::int64_t elapsedMs, std::string_view language);

// "'CC Standard' sent and stored: 64 packets in 2.3 s".
std::string configurationSentText(std::string_view language, std::string_view name, int packets,
                                  std::int64_t elapsedMs);
// A motor profile's nine packets went out.
std::string profileSentText(std::string_view language, std::string_view name, std::int64_t elapsedMs);

}  // namespace korvane
