// The Office add-in's settings files and the two DravoUI sheets.
#include "office-addin/AddinSettings.h"

#include <algorithm>
#include <cstring>

#include "dravoui/DravoUI.h"
#include "office-addin/AddinLibrary.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

namespace officeaddin {

namespace {

// Keeps the add-in's preferences as profile text in the user's Sysdata folder and hands them to
// two sheets in libDravoUI.so for editing. Both sheet methods make the same round trip: read the
// file into the object, let the sheet change a block in memory, write the result back. The
// template name lives in block and the keep flags in options, so either is only as fresh as the
// last read or sheet. The path helper tries to seed a missing user file from the data files before
// its path is used.
constexpr char16_t kAddinParamFile[] = u"OfficeAddinParam.ini";
constexpr char16_t kOfficeParamSection[] = u"OfficeParam";
constexpr char16_t kTemplateNameKey[] = u"QUIRTPLName";
constexpr char16_t kWordOptionSection[] = u"WordInfoOption";
constexpr char16_t kDefaultTemplate[] = u"QUIR";

// The Word sheet receives the options by memcpy into a WordOptionBlock and back, so both structs
// need the same size; a field added to just one of them stops the build here.
static_assert(sizeof(WordInfoOptions) == sizeof(WordOptionBlock));

std::u16string AddinParamFile()
{
    return UserSysdataFile(kAddinParamFile);
}

std::u16string Upper(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return text;
}

}  // namespace

std::u16string UserSysdataFile(std::u16string_view name)
{
    const std::u16string relative = u"Sysdata/" + std::u16string(name);
    const std::u16string path = GetAppDataDir() + relative;
    // The copy is tried only while the user has no file, so saved settings are not overwritten.
    // The path is returned whether or not the copy worked.
    if (!PathExists(path)) {
        std::u16string copied;
        CopyDataFileToUserFolder(relative, copied);
    }
    return path;
}

bool IsEnglishUI()
{
    const std::u16string value = GetProfileText(UserSysdataFile(u"SysParam.ini"), u"LanguageVersion", u"Language", u"CHS", 10);
    // The match is exact: a missing key reads as CHS, and "enu" in small letters also leaves the
    // interface Chinese.
    return value == u"ENU";
}

bool IsDirectQuirPrinting()
{
    // Read from the installation data folder only; not copied to the user's.
    const std::u16string path = GetUserDataFolder() + u"Sysdata/SysParam.ini";
    // Upper-casing makes "False" equal to "FALSE". A missing key means direct printing; another
    // text, such as "0", selects the PostScript printer.
    const std::u16string value = Upper(GetProfileText(path, u"Others", u"PrintQUIR", u"FALSE", 259));
    return value == u"FALSE";
}

const char16_t* QuirButtonPrinter()
{
    return IsDirectQuirPrinting() ? kQuirPrinter : kPsQuirPrinter;
}

AddinSettings::AddinSettings() : options{1, 1, 1, 0}, block{}
{
    block.value = 1;
}

std::u16string AddinSettings::TemplateName() const
{
    const char16_t* end = std::find(block.templateName, block.templateName + 260, u'\0');
    return std::u16string(block.templateName, end);
}

void AddinSettings::ReadTemplateName()
{
    const std::u16string name = GetProfileText(AddinParamFile(), kOfficeParamSection, kTemplateNameKey, kDefaultTemplate, 260);
    // Clearing the whole field first leaves no tail of a longer earlier name, and copying at most
    // 259 units keeps a terminating zero.
    std::fill(std::begin(block.templateName), std::end(block.templateName), u'\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), 259), block.templateName);
}

void AddinSettings::WriteTemplateName() const
{
    WriteProfileText(AddinParamFile(), kOfficeParamSection, kTemplateNameKey, TemplateName().c_str());
}

// Changes the file only; block keeps its name until the next ReadTemplateName().
void AddinSettings::ResetTemplateName() const
{
    WriteProfileText(AddinParamFile(), kOfficeParamSection, kTemplateNameKey, kDefaultTemplate);
}

void AddinSettings::ReadWordInfoOptions()
{
    const std::u16string path = AddinParamFile();
    // fields and keys are paired by index, so both lists must stay in the same order.
    int32_t* fields[] = {&options.keepOutline, &options.keepHyperlink, &options.keepCrossRef};
    const char16_t* keys[] = {u"KeepOutline", u"KeepHyperlink", u"KeepCrossRef"};
    for (size_t k = 0; k < 3; ++k) {
        const std::u16string value = GetProfileText(path, kWordOptionSection, keys[k], u"TRUE", 10);
        // Only "FALSE" turns an option off; "false" or any other text keeps it.
        *fields[k] = value == u"FALSE" ? 0 : 1;
    }
}

void AddinSettings::WriteWordInfoOptions() const
{
    const std::u16string path = AddinParamFile();
    WriteProfileText(path, kWordOptionSection, u"KeepOutline", options.keepOutline ? u"TRUE" : u"FALSE");
    WriteProfileText(path, kWordOptionSection, u"KeepHyperlink", options.keepHyperlink ? u"TRUE" : u"FALSE");
    WriteProfileText(path, kWordOptionSection, u"KeepCrossRef", options.keepCrossRef ? u"TRUE" : u"FALSE");
}

bool AddinSettings::TemplateWantsWordStructure()
{
    // The count of 5 covers the four letters of QUIR and the terminator.
    if (block.templateName[0] == u'\0')
        std::copy_n(kDefaultTemplate, 5, block.templateName);
    const std::u16string map = GetAppDataDir() + u"ParamTPL/dirtpl.map";
    const std::u16string file = GetProfileText(map, u"TPLFileMap", TemplateName(), u"", 259);
    // A name missing from the map sets the stored name back to QUIR, and the answer for this call
    // is true without a template file being read.
    if (file.empty()) {
        ResetTemplateName();
        return true;
    }
    // A template kept in another form than profile text reads as the default.
    const std::u16string wanted = GetProfileText(file, u"NormalInformation", u"WORDSac", u"FALSE", 9);
    return wanted == u"TRUE";
}

void AddinSettings::ShowOfficeParameterSheet(const std::string& folder)
{
    ReadTemplateName();
    {
        LoadedLibrary ui(folder, "libDravoUI.so");
        if (auto pop = ui.Function<void (*)(OfficeParameterBlock*)>("PopOfficeParameterSheet"))
            pop(&block);
    }
    // The sheet writes into the raw buffer, so the last unit is forced to zero before the name is
    // saved.
    block.templateName[259] = u'\0';
    WriteTemplateName();
}

void AddinSettings::ShowWordOptionSheet(const std::string& folder)
{
    ReadWordInfoOptions();
    {
        LoadedLibrary ui(folder, "libDravoUI.so");
        if (auto pop = ui.Function<void (*)(WordOptionBlock*)>("PopWordOptionSheet")) {
            WordOptionBlock sheet{};
            std::memcpy(&sheet, &options, sizeof sheet);
            pop(&sheet);
            // The sheet gives no result, so whatever its block holds afterwards becomes the
            // options.
            std::memcpy(&options, &sheet, sizeof sheet);
        }
    }
    WriteWordInfoOptions();
}

}  // namespace officeaddin
