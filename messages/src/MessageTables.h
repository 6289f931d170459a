#pragma once
// The two message tables, generated at build time from data/messages.tsv.
// Entry 0 is the empty text in both; every entry is a GBK byte string.
namespace mesloc {

inline constexpr int kMessageCount = 639;

extern const char* const kEnglishMessages[kMessageCount];
extern const char* const kChineseMessages[kMessageCount];

}  // namespace mesloc
