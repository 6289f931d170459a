/*
 * Runs a wxWidgets console application just long enough to parse one command line. The exported
 * function parks its arguments in file-level variables, because wxEntry creates the application
 * object itself, and the overrides pick them up and leave their answer there. This shared state
 * allows one call at a time.
 */
#include "ToolkitParse.h"

#include <wx/app.h>
#include <wx/cmdline.h>

#include <vector>

#include "ToolkitOptions.h"

namespace {

const char* const* g_words = nullptr;
int g_count = 0;
jobrunner::COptionValues* g_found = nullptr;
int g_answer = kToolkitRefused;

}  // namespace

// The toolkit's console application, for its command-line parser alone.
class JobRunnerToolkitApp : public wxAppConsole
{
public:
    void OnInitCmdLine(wxCmdLineParser& parser) override
    {
        jobrunner::DescribeOptions(parser);
        std::vector<wxString> words;
        for (int i = 0; i < g_count; ++i)
            words.push_back(wxString::FromUTF8(g_words[i]));
        // These pointers borrow the strings' storage, so they are taken only after words has
        // stopped growing.
        std::vector<wchar_t*> argv;
        for (const wxString& word : words)
            argv.push_back(const_cast<wchar_t*>(word.wc_str()));
        parser.SetCmdLine(static_cast<int>(argv.size()), argv.data());
    }

    bool OnCmdLineHelp(wxCmdLineParser& parser) override
    {
        parser.Usage();
        g_answer = kToolkitHelp;
        // True lets the start go on to OnRun, which returns at once.
        return true;
    }

    bool OnCmdLineParsed(wxCmdLineParser& parser) override
    {
        *g_found = jobrunner::OptionsFound(parser);
        g_answer = kToolkitParsed;
        return true;
    }

    int OnRun() override { return 0; }
};


wxIMPLEMENT_APP_NO_MAIN(JobRunnerToolkitApp);

extern "C" __attribute__((visibility("default"))) int JobRunnerToolkitParse(int argc, char** argv,
                                                                          const char* const* words, int count,
                                                                          jobrunner::COptionValues* found)
{
    g_words = words;
    g_count = count;
    g_found = found;
    // Reset on each call, or an earlier answer would survive a refused line.
    g_answer = kToolkitRefused;
    // A refused line ends the application's start (its usage shown): the
    // answer stays kToolkitRefused.
    wxEntry(argc, argv);
    return g_answer;
}
