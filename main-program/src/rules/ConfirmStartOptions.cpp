/*
 * Stores a dialog answer and its keep mark as two booleans in an INI file, and reads them back.
 * The mode picks the pair of keys, so the answers for start and close never overwrite each other.
 */
#include "ConfirmStartOptions.h"

#include <cstdio>

#include "BatchPaths.h"
#include "MainFolders.h"
#include "MainIni.h"

bool SaveConfirmOption(const std::u16string& mapPath, int mode, int answer, bool keep)
{
    const std::string file = AnsiPath(mapPath);
    // Append mode creates a missing file and leaves existing content alone, so this tests for
    // write access without changing any setting.
    std::FILE* probe = file.empty() ? nullptr : std::fopen(BatchUtf8(mapPath).c_str(), "ab");
    if (!probe)
        return false;
    std::fclose(probe);
    if (mode == kConfirmAtClose) {
        IniWriteBool("Option", "IgnoreSkip", answer == 1, file.c_str());
        IniWriteBool("Option", "KeepIgnoreSkipOperation", keep, file.c_str());
    } else {
        IniWriteBool("Option", "SkipStartJob", answer == 0, file.c_str());
        IniWriteBool("Option", "KeepSkipStartJobOperation", keep, file.c_str());
    }
    return true;
}

KeptAnswer ReadKeptAnswer(const std::u16string& mapPath, int mode)
{
    KeptAnswer answer;
    char* text = nullptr;
    std::size_t length = 0;
    // When the file cannot be read, both fields stay false, the same as for missing keys.
    if (ReadWholeFile(AnsiPath(mapPath).c_str(), &text, &length) != 1)
        return answer;
    if (mode == kConfirmAtClose) {
        answer.kept = IniGetBool("Option", "KeepIgnoreSkipOperation", false, text);
        answer.value = IniGetBool("Option", "IgnoreSkip", false, text);
    } else {
        answer.kept = IniGetBool("Option", "KeepSkipStartJobOperation", false, text);
        answer.value = IniGetBool("Option", "SkipStartJob", false, text);
    }
    FreeFileBuffer(&text);
    return answer;
}
