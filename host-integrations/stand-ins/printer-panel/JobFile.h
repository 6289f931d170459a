#pragma once
// The PostScript job file as the printer panel's stand-in reads it: UTF-16LE
// after FF FE (at most kMaxJobFileBytes), the output of <ZIDFile ...> and the
// PostScript file of the first <PSFile>, with the five XML entities undone.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace printerpanel {

inline constexpr size_t kMaxJobFileBytes = 1 << 20;

struct JobFile {
    std::u16string output;
    std::u16string postScript;
    size_t lines = 0;          // line feeds
    std::u16string fifthLine;  // the output's line
};

// nullopt for bytes that are no job file (no byte-order mark, too large).
std::optional<std::u16string> DecodeJobFile(std::string_view bytes);
JobFile ParseJobFile(const std::u16string& text);

}  // namespace printerpanel
