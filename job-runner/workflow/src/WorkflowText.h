#pragma once
// The workflow layer's own messages, in the interface language, as ANSI text.
#include <string>
#include <string_view>

namespace workflow {

enum class Text {
    Converting,      // %s: source path
    SourceMissing,   // %s: source path
    Failed,          // %x: result, %s: source path
    Merge,           // %s: target path
    NotQuirTarget,
    RedHead,         // %s: target path
    SeveralSources,
    NoSource,
    NoTarget,
    TooManyTargets,
    UnknownKind,
    JobDone,         // %d: pages converted
    JobFailed,       // %x: result
    UnsupportedSource,  // %s: source path
    SourceNotRegular,   // %s: source path
    SourceUnreadable,   // %s: source path
    TargetNotRegular,   // %s: target path
    TargetUnwritable,   // %s: target path
    TargetIsInput,      // %s: target path
    TemplateUnusable,   // %s: template, then the problem
    TemplateField,      // %s: field=value (template)
    CoverDropped,       // %s: cover path
    NoBook,             // %s: target path
    UnbindSources,
    Cutting,            // %s: target path
    Printing,           // %s: source path
    NoPrinter,
    PrintFailed,        // %x: result, %s: source path
};

// The message with its one path and its number (where it takes them) filled in.
std::string Message(Text text, std::u16string_view path = {}, int result = 0);

}  // namespace workflow
