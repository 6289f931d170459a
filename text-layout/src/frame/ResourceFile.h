#pragma once
// Reader of the library's resource files: UTF-8 text read whole, the first
// three bytes (the signature) skipped, lines ending at any run of CR and LF,
// empty lines and comment lines dropped.
#include <optional>
#include <string>
#include <vector>

namespace ostral {

// nullopt when the file cannot be read or has fewer than 4 bytes. Lines that
// begin with ';' are comments; with hashComments also lines that begin with '#'.
std::optional<std::vector<std::u16string>> ReadResourceLines(const std::u16string& path, bool hashComments);

// The same over bytes already in memory.
std::optional<std::vector<std::u16string>> SplitResourceText(std::string_view bytes, bool hashComments);

} // namespace ostral
