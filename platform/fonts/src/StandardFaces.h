#pragma once
// The faces that stand in for the standard PDF fonts ("Times", "Helvetica",
// "Courier", "Symbol", "ZapfDingbats", as the PDF kernel names their families),
// answered without fontconfig: its start reads some fifty configuration files,
// which a one-page conversion of a PDF naming Times-Roman pays for one lookup.
// The table holds the files and faces the system's own configuration gives for
// these names (the URW base-35 fonts); it answers only while nothing but that
// configuration decides (no fontconfig environment, no user configuration or
// fonts, no local configuration, no fonts under /usr/local) and the file is
// installed. Every other request goes to fontconfig.
#include <optional>
#include <span>
#include <string_view>

#include "platform/SystemFonts.h"

namespace platform::fonts_detail {

struct StandardFace {
    std::string_view family;   // the name asked for, matched exactly
    bool bold = false;
    bool italic = false;
    std::string_view file;     // the installed file fontconfig gives
    std::string_view matched;  // the first family that file's face carries
};

std::span<const StandardFace> StandardFaceTable();

// Whether fontconfig's answer depends on the system's configuration and
// fonts alone: none of the environment, files and folders that would add to
// it is present (an entry that cannot be looked at counts as present).
bool OnlySystemFontConfiguration();

// The table's face for the request: a face with its request's style (the
// matched fonts carry it, or fontconfig's synthetic style gives it); nullopt
// for a name the table does not hold, a missing file, or another
// configuration.
std::optional<SystemFace> StandardFaceOf(std::string_view family, bool bold, bool italic);

// MatchSystemFace through fontconfig only.
std::optional<SystemFace> MatchFontconfigFace(std::string_view family, bool bold, bool italic, bool exact);

}  // namespace platform::fonts_detail
