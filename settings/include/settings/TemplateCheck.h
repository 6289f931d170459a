#pragma once
// Whether a parameter template file can be used at all, before its keys are
// read: a template that cannot be read would otherwise read as all defaults
// of the reader (zero page size, zero resolutions) and make a book with
// neither the named nor the default settings.
#include <string>
#include <string_view>

enum class TemplateProblem {
    None,
    NotFound,    // no file carries the name, or the file does not exist
    NotAFile,    // a folder, FIFO, device or pseudo-file
    Unreadable,  // the path does not convert, or reading failed
    Empty,
    TooLarge,    // over kSettingsMaxFileBytes
    Utf16,       // the INI readers take ANSI text only
    Binary,      // holds zero bytes or other control characters
    NoSections,  // lacks [GeneralInformation] or [JobOptionGeneral]
};

// The problem of the file at the UTF-8 path, or None.
TemplateProblem CheckTemplateFile(const std::string& utf8Path);
// The same for an ANSI path, as the INI classes take it.
TemplateProblem CheckTemplateFileAnsi(std::string_view ansiPath);

// A short Chinese description (UTF-8) of the problem, for messages.
const char* TemplateProblemText(TemplateProblem problem);
