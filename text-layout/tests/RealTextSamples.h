#pragma once
// Real text for the layout invariants and the benchmark: Chinese poems of
// Debian's fortunes-zh, the licence texts of base-files, German manual pages
// of dpkg, and generated mixes of CJK, Latin and punctuation.
#include <cstddef>
#include <string>
#include <vector>

namespace ostral::test {

// The standard output of a shell command; *status gets its exit status.
std::string ReadCommand(const std::string& command, int* status = nullptr);

// The poems of tang300 without their colour escapes and separators; empty
// when the package is missing. At most `limit` characters.
std::u16string ChineseSample(size_t limit);
// The GPL-3 text of base-files.
std::u16string LatinSample(size_t limit);
// German prose from dpkg's German manual pages, without roff requests.
std::u16string GermanSample(size_t limit);
// Paragraphs of ideographs, Latin words, digits and full-width punctuation.
std::u16string MixedSample(size_t limit, unsigned seed);
// Four poems, then a licence paragraph, in turn until `bytes` of UTF-8 (the
// benchmarks' text); without line feeds.
std::vector<std::u16string> MixedParagraphs(size_t bytes);

} // namespace ostral::test
