/*
 * Walks the one table kRunnerOptions twice, first to declare its entries to the parser and then to
 * read them back, so both passes agree on which options take a value.
 */
#include "ToolkitOptions.h"

#include <wx/cmdline.h>

namespace jobrunner {

void DescribeOptions(wxCmdLineParser& parser)
{
    for (const OptionEntry& entry : kRunnerOptions) {
        // Help is recognised by its place, so it must stay the table's first entry; the flag makes
        // the parser report it as a help request instead of a found switch.
        if (&entry == &kRunnerOptions[0])
            parser.AddSwitch(entry.shortName, entry.longName, entry.help, wxCMD_LINE_OPTION_HELP);
        else if (entry.takesValue)
            parser.AddOption(entry.shortName, entry.longName, wxString::FromUTF8(entry.help), wxCMD_LINE_VAL_STRING);
        else
            parser.AddSwitch(entry.shortName, entry.longName, wxString::FromUTF8(entry.help));
    }
}

COptionValues OptionsFound(const wxCmdLineParser& parser)
{
    COptionValues values;
    for (const OptionEntry& entry : kRunnerOptions) {
        if (!entry.takesValue) {
            if (parser.Found(entry.shortName))
                values.Add(entry.shortName, std::nullopt);
            continue;
        }
        wxString value;
        if (parser.Found(entry.shortName, &value)) {
            const wxScopedCharBuffer utf8 = value.ToUTF8();
            values.Add(entry.shortName, std::string(utf8.data(), utf8.length()));
        }
    }
    return values;
}

}  // namespace jobrunner
