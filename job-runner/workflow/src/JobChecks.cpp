/*
 * Decides whether a job's sources, templates and targets can be used before any conversion starts.
 * Each check works on one item and returns either nothing or the first refusal it meets, which
 * carries a result code, a message text and the path or field at fault; the caller reports it and
 * stops. The checks only look at paths, file status and template values and write nothing, so a
 * refused job leaves existing targets as they were. The small file predicates are also called
 * while a job runs, to tell books from convertible files, drop an unusable cover and confirm that
 * a book was produced.
 */
#include "JobChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/CodePage.h"
#include "platform/RegularFile.h"
#include "quircore/HandedOffSources.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "workflow/ConvertJob.h"

namespace workflow {

namespace {

// Page sizes beyond this many millimetres (5 m) are no page.
constexpr float kMaxPageMillimetres = 5000.0f;
// The template editor's bound of one margin, in millimetres.
constexpr float kMaxMarginMillimetres = 558.7f;
// Body font sizes a template may name (0 means the default size).
constexpr float kMinFontPoints = 1.0f;
constexpr float kMaxFontPoints = 1638.0f;
// A first-line indent, in characters, either way (the core truncates it to an integer).
constexpr float kMaxIndentCharacters = 1000.0f;

// Stops at the first null or at the end of the array, so a field filled to its last character
// without a terminator is still read within bounds.
std::u16string Text16(const char16_t (&field)[kJobTextChars])
{
    const char16_t* end = field;
    while (end < field + kJobTextChars && *end != u'\0')
        ++end;
    return std::u16string(field, end);
}

// Empty when the path is empty, has no system form or cannot be queried. `stat` follows symbolic
// links, so the result describes the file a link leads to.
std::optional<struct stat> StatOf(const std::u16string& path)
{
    const std::optional<std::string> name = ToSystemPath(path);
    struct stat st {};
    if (!name || name->empty() || ::stat(name->c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// Compares device and inode instead of path text, so a relative path, a symbolic link or a hard
// link to the same file still matches. An `other` that cannot be queried counts as different.
bool SameFile(const struct stat& a, const std::u16string& other)
{
    const std::optional<struct stat> b = StatOf(other);
    return b && a.st_dev == b->st_dev && a.st_ino == b->st_ino;
}

// Builds the subject of a template refusal: a top margin of 600 in template "a" gives
// "PageMarginTop=600 (a)", and an empty name leaves out the brackets.
std::u16string FieldValue(const char* field, float value, const std::u16string& tpl)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s=%g", field, static_cast<double>(value));
    std::u16string subject(text, text + std::char_traits<char>::length(text));
    return tpl.empty() ? subject : subject + u" (" + tpl + u")";
}

// Both bounds are included; NaN and the infinities fail whatever the bounds are.
bool Within(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

bool IsRegularFile(const std::u16string& path)
{
    const std::optional<std::string> name = ToSystemPath(path);
    return name && !name->empty() && platform::ProbeRegularFile(*name) == platform::RegularFileStatus::Ok;
}

bool CoverReadable(const std::u16string& path)
{
    return IsRegularFile(path);
}

// Goes by the path's extension alone; the file is not opened and need not exist.
bool IsQuirBook(const std::u16string& path)
{
    return HasExtension(path, kQuirExtension);
}

std::optional<Refusal> CheckSource(const JobSourceItem& source, bool bookAllowed)
{
    const std::u16string path = Text16(source.Path);
    // Comes before the file is probed, so where books are not allowed even a missing one is
    // refused as unsupported. The merge, unbind and red-head checks pass true.
    if (!bookAllowed && IsQuirBook(path))
        return Refusal{kWorkflowUnsupported, Text::UnsupportedSource, path};
    const std::optional<std::string> name = ToSystemPath(path);
    if (!name || name->empty())
        return Refusal{kWorkflowBadSource, Text::SourceUnreadable, path};
    switch (platform::ProbeRegularFile(*name)) {
    case platform::RegularFileStatus::Ok:
        return std::nullopt;
    case platform::RegularFileStatus::Missing:
        return Refusal{kWorkflowSourceMissing, Text::SourceMissing, path};
    case platform::RegularFileStatus::NotRegular:
        return Refusal{kWorkflowBadSource, Text::SourceNotRegular, path};
    case platform::RegularFileStatus::Unreadable:
    case platform::RegularFileStatus::TooLarge:
        break;
    }
    return Refusal{kWorkflowBadSource, Text::SourceUnreadable, path};
}

std::optional<Refusal> CheckTemplate(const jobdeck::CParaTPLX& tpl)
{
    const std::u16string name = !tpl.FilePath.empty() ? tpl.FilePath : tpl.CreatedFor;
    // The numeric fields are looked at only when the template carries no problem of its own.
    if (tpl.Problem != TemplateProblem::None) {
        const std::u16string problem =
            platform::Utf8ToUtf16(TemplateProblemText(tpl.Problem)).value_or(std::u16string());
        return Refusal{kWorkflowBadTemplate, Text::TemplateUnusable, name + u" (" + problem + u")"};
    }
    const float width = tpl.PageSizeWidth;
    const float height = tpl.PageSizeHeight;
    // `Within` includes its lower bound, so a width of zero needs the second test.
    if (!Within(width, 0.0f, kMaxPageMillimetres) || width <= 0.0f)
        return Refusal{kWorkflowBadTemplate, Text::TemplateField, FieldValue("PageSizeWidth", width, name)};
    if (!Within(height, 0.0f, kMaxPageMillimetres) || height <= 0.0f)
        return Refusal{kWorkflowBadTemplate, Text::TemplateField, FieldValue("PageSizeHeight", height, name)};
    const struct {
        const char* field;
        float value;
    } margins[] = {{"PageMarginTop", tpl.PageMarginTop},
                   {"PageMarginBottom", tpl.PageMarginBottom},
                   {"PageMarginLeft", tpl.PageMarginLeft},
                   {"PageMarginRight", tpl.PageMarginRight}};
    for (const auto& margin : margins) {
        // The added test makes the bounds exclusive: a margin of exactly 558.7 or -558.7 is
        // refused.
        if (!Within(margin.value, -kMaxMarginMillimetres, kMaxMarginMillimetres) ||
            std::fabs(margin.value) >= kMaxMarginMillimetres)
            return Refusal{kWorkflowBadTemplate, Text::TemplateField, FieldValue(margin.field, margin.value, name)};
    }
    // Margins widen (or, negative, narrow) the page around the text, whose own
    // margins keep the proportion of 20 mm and 25 mm on an A4 page: they must
    // leave room for text.
    if (width + tpl.PageMarginLeft + tpl.PageMarginRight <= width * 40.0f / 210.0f)
        return Refusal{kWorkflowBadTemplate, Text::TemplateField,
                       FieldValue("PageMarginLeft+PageMarginRight", tpl.PageMarginLeft + tpl.PageMarginRight, name)};
    // On a 297 mm high page the limit is 50 mm: margins adding up to -250 leave 47 and are
    // refused, while -240 leaves 57 and passes.
    if (height + tpl.PageMarginTop + tpl.PageMarginBottom <= height * 50.0f / 297.0f)
        return Refusal{kWorkflowBadTemplate, Text::TemplateField,
                       FieldValue("PageMarginTop+PageMarginBottom", tpl.PageMarginTop + tpl.PageMarginBottom, name)};
    const float font = tpl.CustomFontSize;
    // Zero skips the range test because it selects the default size; 0.5 or a negative size is
    // refused.
    if (!std::isfinite(font) || (font != 0.0f && !Within(font, kMinFontPoints, kMaxFontPoints)))
        return Refusal{kWorkflowBadTemplate, Text::TemplateField, FieldValue("FONTSIZE", font, name)};
    if (!Within(tpl.IndentCharSize, -kMaxIndentCharacters, kMaxIndentCharacters))
        return Refusal{kWorkflowBadTemplate, Text::TemplateField, FieldValue("IndentCharSize", tpl.IndentCharSize, name)};
    return std::nullopt;
}

std::optional<Refusal> CheckTarget(const JobParamEx& job, const JobTargetItem& target)
{
    const std::u16string path = Text16(target.Path);
    const std::optional<std::string> name = ToSystemPath(path);
    if (!name || name->empty())
        return Refusal{kWorkflowBadTarget, Text::TargetUnwritable, path};
    struct stat st {};
    if (::stat(name->c_str(), &st) != 0)
        return std::nullopt;  // a new file
    if (!S_ISREG(st.st_mode))
        return Refusal{kWorkflowBadTarget, Text::TargetNotRegular, path};
    // The permission bits count also for a user whom the system lets write anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name->c_str(), W_OK) != 0)
        return Refusal{kWorkflowBadTarget, Text::TargetUnwritable, path};
    // Inputs are gathered from all sources, not just the one paired with this target, since
    // writing one target could otherwise destroy a file that a later conversion still has to read.
    std::vector<std::u16string> inputs;
    for (const JobSourceItem* source = job.Sources; source != nullptr; source = source->Next) {
        inputs.push_back(Text16(source->Path));
        if (source->Template != nullptr && !source->Template->FilePath.empty())
            inputs.push_back(source->Template->FilePath);
    }
    inputs.push_back(Text16(job.ScriptPath));
    inputs.push_back(Text16(job.CoverFile));
    for (const std::u16string& input : inputs) {
        // Unset script and cover fields arrive here as empty strings and are skipped.
        if (!input.empty() && SameFile(st, input))
            return Refusal{kWorkflowBadTarget, Text::TargetIsInput, path};
    }
    return std::nullopt;
}

}  // namespace workflow
