#pragma once
// The entry of libJobRunnerToolkit.so, which JobRunner loads (dlopen) only for
// a command line it does not read itself (cmdline/OptionValues.h): the
// toolkit's application runs its command-line parser over the words, printing
// the usage for help and the complaint and usage for a refused line, as the
// runner's application always did.
namespace jobrunner {
class COptionValues;
}

// What JobRunnerToolkitParse answers.
enum JobRunnerToolkitAnswer : int {
    kToolkitParsed = 0,   // the options are in `found`
    kToolkitHelp = 1,     // the usage was shown
    kToolkitRefused = 2,  // the complaint and the usage were shown
};

// argc and argv as main had them; words: the same arguments in UTF-8, an
// argument that is not UTF-8 given as an empty word.
extern "C" int JobRunnerToolkitParse(int argc, char** argv, const char* const* words, int count,
                                     jobrunner::COptionValues* found);
inline constexpr const char kJobRunnerToolkitLibrary[] = "libJobRunnerToolkit.so";
inline constexpr const char kJobRunnerToolkitEntry[] = "JobRunnerToolkitParse";
