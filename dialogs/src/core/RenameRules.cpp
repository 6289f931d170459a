/*
 * Checks and normalises a template's new name for a rename or an export, and works out which files
 * a rename touches. Both checks return an outcome with a message id and, when accepted, the
 * upper-case name; they ask the caller's callbacks whether a name is taken. PlanRenameFiles only
 * decides: writing and deleting are left to its caller.
 */
#include "RenameRules.h"

#include <algorithm>

#include "NewProfileDialog.h"
#include "TemplateLists.h"
#include "base/WideText.h"

namespace dravoui {

namespace {

// A single quote character on its own counts too, being both first and last.
bool Quoted(const std::u16string& name) { return !name.empty() && name.front() == u'\'' && name.back() == u'\''; }

RenameCheck Reopen(int message) { return {RenameCheck::Reopen, message, {}}; }

}  // namespace

RenameCheck CheckTemplateRename(bool quir, const std::u16string& oldLabel, const std::optional<std::u16string>& edited,
                                const std::function<bool(const std::u16string&)>& builtIn,
                                const std::function<bool(const std::u16string&)>& taken)
{
    if (!edited)
        return {};
    // Tested before the edited text is looked at, so a built-in template ends the edit even when
    // the new name is malformed.
    if (builtIn && builtIn(oldLabel))
        return {RenameCheck::End, kStrRenameBuiltIn, {}};
    std::size_t end = edited->size(), start = 0;
    while (end > 0 && IsWideSpace((*edited)[end - 1]))
        --end;
    while (start < end && IsWideSpace((*edited)[start]))
        ++start;
    std::u16string name = edited->substr(start, end - start);
    if (name.empty())
        return Reopen(0);
    if (HasForbiddenNameChars(name, quir))
        return Reopen(quir ? kStrProfileForbiddenQuir : kStrProfileForbiddenTpl);
    // Tested before and after normalising, because the normalised name is the one returned.
    if (Quoted(name) || !CheckNameSlashes(name))
        return Reopen(kStrProfileMalformed);
    name = NormaliseParentheses(TrimLeadingSpaces(name));
    if (Quoted(name) || !CheckNameSlashes(name))
        return Reopen(kStrProfileMalformed);
    // Must come before the taken test, since the template itself bears the old label. A change of
    // case alone ends the edit without a message.
    if (CompareNoCase(name.c_str(), oldLabel.c_str()) == 0)
        return {};
    if (WeightedNameLength(name) > kMaxProfileName)
        return Reopen(kStrProfileTooLong);
    if (taken && taken(name))
        return Reopen(kStrProfileTaken);
    if (name.empty())
        return Reopen(kStrProfileMalformed);
    return {RenameCheck::Accept, 0, UpperName(name)};
}

RenameCheck CheckExportName(bool quir, const std::u16string& chosenFileName, const std::u16string& proposedFile,
                            const std::function<bool(const std::u16string&)>& taken)
{
    const std::u16string extension = quir ? u".tplx" : u".tpl";
    // Everything from the first extension on is dropped: "ABC.tplx" gives "ABC", and a bare
    // ".tplx" has no name.
    std::size_t at = chosenFileName.find(extension);
    if (at == 0)
        return Reopen(kStrExportNoName);
    // For a QUIR name equal to the proposed one, the slash returns after the fourth character:
    // "QUIRA5" becomes "QUIR/A5". A name typed differently stays as it is.
    std::u16string name = at == std::u16string::npos ? chosenFileName : chosenFileName.substr(0, at);
    // The '/' that the proposed file name of QUIR_A and QUIR_M dropped.
    if (quir && name.size() > 4 && CompareNoCase(name.c_str(), proposedFile.c_str()) == 0 &&
        (name.rfind(u"QUIRA", 0) == 0 || name.rfind(u"QUIRM", 0) == 0))
        name = name.substr(0, 4) + u'/' + name.substr(4);  // (GCC's restrict check misreads insert)
    if (Quoted(name) || (quir && !CheckNameSlashes(name)))
        return Reopen(kStrProfileMalformed);
    name = NormaliseParentheses(TrimLeadingSpaces(name));
    if (Quoted(name) || (quir && !CheckNameSlashes(name)))
        return Reopen(kStrProfileMalformed);
    if (WeightedNameLength(name) > kMaxProfileName)
        return Reopen(kStrProfileTooLong);
    if (taken && taken(name))
        return Reopen(kStrProfileTaken);
    if (name.empty())
        return Reopen(kStrExportNoName);
    return {RenameCheck::Accept, 0, UpperName(name)};
}

std::u16string TemplateFileName(bool quir, const std::u16string& name)
{
    if (!quir)
        return name + u".tpl";
    std::u16string base = name;
    base.erase(std::remove(base.begin(), base.end(), u'/'), base.end());
    return base + u".tplx";
}

RenameFiles PlanRenameFiles(bool quir, const std::u16string& oldLabel, const std::u16string& newName,
                            const std::function<bool(const std::u16string& file)>& fileExists)
{
    RenameFiles plan{TemplateFileName(quir, oldLabel), TemplateFileName(quir, newName)};
    // File names compare without case (the name test does too).
    bool same = CompareNoCase(plan.oldFile.c_str(), plan.newFile.c_str()) == 0;
    // Renaming "QUIR/A5" to "QUIRA5" gives QUIRA5.tplx twice, so nothing is refused or deleted.
    // With two different files, an existing new file refuses the rename and the old file stays. A
    // null fileExists counts as no such file.
    plan.refused = !same && fileExists && fileExists(plan.newFile);
    plan.deleteOld = !plan.refused && !same;
    return plan;
}

}  // namespace dravoui
