// The runner's own reading of plain command lines against the toolkit's
// parser: what it reads it reads as the parser does, and every other line is
// left to the parser (help, refusals, joined values, repeats).
#include <wx/cmdline.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ToolkitOptions.h"
#include "cmdline/OptionValues.h"

namespace {

// When parsed is not 0, values stays empty and must not be compared.
struct ToolkitReading
{
    int parsed;  // Parse's answer: 0 read, -1 help, above 0 refused
    jobrunner::COptionValues values;
};

// Runs the same words through wxCmdLineParser, set up by DescribeOptions, to get the reading that
// ReadPlainOptions is measured against. The first word has to be the program name, since the
// parser does not treat it as an option.
ToolkitReading ReadByToolkit(const std::vector<std::string>& words)
{
    wxCmdLineParser parser;
    jobrunner::DescribeOptions(parser);
    // The pointers in argv refer to the strings in wide, so wide is filled completely before the
    // first pointer is taken. Growing it later could move the strings and leave argv dangling.
    std::vector<wxString> wide;
    for (const std::string& word : words)
        wide.push_back(wxString::FromUTF8(word.c_str()));
    std::vector<wchar_t*> argv;
    for (const wxString& word : wide)
        argv.push_back(const_cast<wchar_t*>(word.wc_str()));
    parser.SetCmdLine(static_cast<int>(argv.size()), argv.data());
    // Passing false keeps the usage text from being shown; only the return value matters here.
    ToolkitReading reading{parser.Parse(false), {}};
    if (reading.parsed == 0)
        reading.values = jobrunner::OptionsFound(parser);
    return reading;
}

// One command line without the program name, which the test puts in front. readByRunner tells
// whether ReadPlainOptions must return a value or leave the line to the parser.
struct LineCase
{
    const char* name;
    std::vector<std::string> args;
    bool readByRunner;
};

// For a row marked false the test checks only that the runner declines the line; the toolkit's
// answer to it is not looked at. EndPageBeforeTheFirst is such a row among the plain ones: its
// value "-1,5" begins with a dash, while "5,4" for the same option is read.
const LineCase kLines[] = {
    {"Conversion", {"-c", "-i", "/tmp/a.pdf", "-o", "/tmp/b.quir"}, true},
    {"LongNames", {"--convert", "--input", "/tmp/a.pdf", "--output", "b.quir"}, true},
    {"JobScript", {"-j", "/tmp/job.ini"}, true},
    {"TwoLetterNames", {"-m", "-il", "a?b c", "-tl", "QUIR", "-sl", "1,1", "-el", "5,4", "-o", "x"}, true},
    {"EndPageBeforeTheFirst", {"-m", "-il", "a b", "-el", "-1,5", "-o", "x"}, false},
    {"ThreeLetterNames", {"-c", "-i", "a", "-cvf", "c.png", "-mgf", "r.pdf", "-jid", "20001", "-wnd", "w"}, true},
    {"TemplatesAndFolders", {"-c", "-i", "a", "-t", "QUIR/A", "-tp", "/t.tpdx", "-td", "/tmp", "-ad", "/opt"}, true},
    {"KeyOptions", {"-c", "-i", "a", "-k", "/key", "-kt", "1", "-kl", "16", "-w", "w.ini", "-sc", "s.ini"}, true},
    {"FontMapAndPort", {"-c", "-i", "a", "-f", "A?B C", "-port", "7000"}, true},
    {"ContextMenu", {"-contextmenu", "text"}, true},
    {"NothingGiven", {}, true},
    {"ValuesOfEightBits", {"-c", "-i", "/tmp/源文件.pdf", "-o", "/tmp/书.quir"}, true},
    {"ValuesWithSpacesAndEquals", {"-c", "-i", "a b=c.pdf"}, true},
    // Left to the toolkit's parser.
    {"Help", {"-h"}, false},
    {"LongHelp", {"--help"}, false},
    {"HelpAmongOthers", {"-c", "-i", "a", "-h"}, false},
    {"UnknownOption", {"-x"}, false},
    {"UnknownLongOption", {"--inputs", "a"}, false},
    {"MissingValue", {"-c", "-i"}, false},
    {"ValueJoined", {"-c", "-ia.pdf"}, false},
    {"ValueAfterEquals", {"-c", "-i=a.pdf"}, false},
    {"LongValueAfterEquals", {"-c", "--input=a.pdf"}, false},
    {"ValueBeginningWithADash", {"-c", "-i", "-a.pdf"}, false},
    {"OptionAsValue", {"-c", "-i", "-o", "b"}, false},
    {"EmptyValue", {"-c", "-i", ""}, false},
    {"UnexpectedParameter", {"-c", "-i", "a", "b"}, false},
    {"RepeatedSwitch", {"-c", "-c", "-i", "a"}, false},
    {"RepeatedOption", {"-c", "-i", "a", "-i", "b"}, false},
    {"ShortAndLongOfOneOption", {"-c", "-i", "a", "--input", "b"}, false},
    {"LoneDash", {"-c", "-"}, false},
    {"DoubleDash", {"-c", "--", "-i"}, false},
    {"NegatedSwitch", {"-c-", "-i", "a"}, false},
    {"ShortNameAsLong", {"--c", "-i", "a"}, false},
    {"LongNameAsShort", {"-input", "a"}, false},
    {"EmptyWord", {"-c", "", "-i", "a"}, false},
};

TEST(PlainOptions, ReadAsTheToolkitReadsThemOrLeftToIt)
{
    for (const LineCase& line : kLines) {
        SCOPED_TRACE(line.name);
        std::vector<std::string> words{"JobRunner"};
        words.insert(words.end(), line.args.begin(), line.args.end());
        const std::optional<jobrunner::COptionValues> own = jobrunner::ReadPlainOptions(words);
        // Has to end the test on a mismatch, because own is dereferenced further down. The rows
        // after a failing one are therefore not tried.
        ASSERT_EQ(own.has_value(), line.readByRunner);
        if (!own)
            continue;
        const ToolkitReading toolkit = ReadByToolkit(words);
        ASSERT_EQ(toolkit.parsed, 0);
        EXPECT_TRUE(*own == toolkit.values);
        // Compared separately so that a failure prints both counts, which the equality check above
        // cannot do.
        EXPECT_EQ(own->All().size(), toolkit.values.All().size());
    }
}

TEST(PlainOptions, EveryOptionOfTheTableReadsAsTheToolkitReadsIt)
{
    // Each option alone by its short and its long name, with a value where it takes one.
    for (const jobrunner::OptionEntry& entry : jobrunner::kRunnerOptions) {
        // Skips the first entry by its address. This works only because entry is a reference into
        // the table; a copy would never match. A change of the table's first entry also changes
        // which option goes untested.
        if (&entry == &jobrunner::kRunnerOptions[0])
            continue;
        // An entry with the names "i" and "input" is tried as "-i" and then as "--input", each on
        // a command line of its own.
        for (const std::string& word : {std::string("-") + entry.shortName, std::string("--") + entry.longName}) {
            SCOPED_TRACE(word);
            std::vector<std::string> words{"JobRunner", word};
            // The value begins with a letter, as in "value of -i", because one that begins with a
            // dash would be left to the parser.
            if (entry.takesValue)
                words.push_back("value of " + word);
            const std::optional<jobrunner::COptionValues> own = jobrunner::ReadPlainOptions(words);
            ASSERT_TRUE(own.has_value());
            const ToolkitReading toolkit = ReadByToolkit(words);
            ASSERT_EQ(toolkit.parsed, 0);
            EXPECT_TRUE(*own == toolkit.values);
            // The lookup uses the short name even when the long one was given, so both spellings
            // must end up under one key.
            EXPECT_TRUE(own->Found(entry.shortName));
        }
    }
}

}  // namespace
