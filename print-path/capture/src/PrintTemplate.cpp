// The parameter template of a print job.
#include "PrintTemplate.h"

#include "PrintEnv.h"
#include "printcapture/PrintRecords.h"
#include "settings/ParaTPLX.h"
#include "settings_env/ProfileFile.h"
#include "settings_env/TemplateMap.h"

namespace printcap {

// Picks a job's parameter template file and loads it. A usable map entry wins over the built-in
// file; the built-in rule takes the first match, so a name with both "QUIR/A" and "QUIR/M" gets
// QUIRA.tpdx.
std::u16string DefaultTemplateFile(std::u16string_view name)
{
    if (name.find(u"QUIR/A") != std::u16string_view::npos)
        return u"QUIRA.tpdx";
    if (name.find(u"QUIR/M") != std::u16string_view::npos)
        return u"QUIRM.tpdx";
    if (name.find(u"QUIR(OCR)") != std::u16string_view::npos)
        return u"QUIR(OCR).tpdx";
    return u"QUIR.tpdx";
}

std::u16string ChoosePrintTemplate(std::u16string_view name)
{
    std::u16string mapped = LookupTemplateMap(name);
    // An entry that is empty or too long for a text field with its terminator falls through to the
    // built-in file.
    if (!mapped.empty() && mapped.size() < kPrintTextUnits)
        return mapped;
    return GetUserDataFolder() + u"ParamTPL/" + DefaultTemplateFile(name);
}

std::unique_ptr<CParaTPLX> LoadPrintTemplate(std::u16string_view path)
{
    auto loaded = std::make_unique<CParaTPLX>();
    loaded->LoadFromPath(path);
    // The print path's read default of the version is 1.2.
    if (GetProfileText(path, u"NormalInformation", u"QUIRVersion", u"", 16).empty())
        loaded->GetNormalOptions()->QUIRVersion = 2;
    return loaded;
}

}  // namespace printcap
