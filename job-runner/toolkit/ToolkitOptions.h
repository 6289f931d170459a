#pragma once
// The runner's options through the toolkit's command-line parser: the table
// given to the parser, and what it found read back as the runner's values.
#include "cmdline/OptionValues.h"

class wxCmdLineParser;

namespace jobrunner {

// Gives the parser the runner's option table.
void DescribeOptions(wxCmdLineParser& parser);

// The options the parser found (after a successful Parse), by short name.
COptionValues OptionsFound(const wxCmdLineParser& parser);

}  // namespace jobrunner
