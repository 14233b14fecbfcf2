#pragma once
// The exit codes of every command of the tool, in one table so that two
// commands never give one number two meanings. The help, the manuals and
// the man page list the same numbers.

namespace korvane::cli {

inline constexpr int kOk = 0;
inline constexpr int kUsage = 1;
inline constexpr int kNoConfiguration = 2;  // document unreadable, configuration or profile unknown
inline constexpr int kNoProfile = kNoConfiguration;
inline constexpr int kNotEncodable = 3;  // a value does not fit its byte
inline constexpr int kNotSendable = kNotEncodable;
inline constexpr int kNoAnswer = 4;  // the device does not answer, or sending failed
inline constexpr int kSendFailed = kNoAnswer;
inline constexpr int kNoSuchPort = 5;  // also a part of a name that several ports hold
inline constexpr int kDifferent = 6;   // compare: the two sides differ
inline constexpr int kDumpNotRecognised = 7;
inline constexpr int kSecondTalker = 8;  // more than one device answers on the input
inline constexpr int kSyxRefused = 9;
inline constexpr int kNameRefused = 10;
inline constexpr int kWriteFailed = 11;  // a file (or the library) could not be written
inline constexpr int kNotWritten = kWriteFailed;
inline constexpr int kClash = 12;  // import: a name is taken and --on-clash was not given

}  // namespace korvane::cli
