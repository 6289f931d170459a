/*
 * Reads a command line in one pass and gives up with nullopt at the first word outside the plain
 * forms, so a partial set of values never gets out. FindOption turns a word into its table entry.
 */
#include <cstring>

#include "cmdline/OptionValues.h"

namespace jobrunner {

namespace {

const OptionEntry* FindOption(const std::string& word)
{
    const char* name = nullptr;
    bool isLong = false;
    if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
        name = word.c_str() + 2;
        isLong = true;
    } else if (word.size() > 1 && word[0] == '-' && word[1] != '-') {
        name = word.c_str() + 1;
    } else {
        return nullptr;
    }
    for (const OptionEntry& entry : kRunnerOptions)
        if (std::strcmp(isLong ? entry.longName : entry.shortName, name) == 0)
            return &entry;
    return nullptr;
}

}  // namespace

std::optional<COptionValues> ReadPlainOptions(const std::vector<std::string>& words)
{
    COptionValues values;
    for (size_t i = 1; i < words.size(); ++i) {
        const OptionEntry* entry = FindOption(words[i]);
        // Entry 0 is help. Found goes by the short name, so "-i a --input b" counts as a repeat.
        if (entry == nullptr || entry == &kRunnerOptions[0] || values.Found(entry->shortName))
            return std::nullopt;
        if (!entry->takesValue) {
            values.Add(entry->shortName, std::nullopt);
            continue;
        }
        // "-el -1,5" ends here too, because its value begins with a dash.
        if (i + 1 >= words.size() || words[i + 1].empty() || words[i + 1][0] == '-')
            return std::nullopt;
        values.Add(entry->shortName, words[++i]);
    }
    return values;
}

}  // namespace jobrunner
