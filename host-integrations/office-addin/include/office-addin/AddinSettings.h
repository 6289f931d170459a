#pragma once
// The Office add-in's settings: the parameter template of the print path,
// which parts of a Word document's structure go into the book, whether the
// template asks for the structure, which QUIR printer is used and the
// interface language; and the two option sheets of DravoUI.
//
// Files (per-user data folder unless said): Sysdata/OfficeAddinParam.ini
// [OfficeParam] QUIRTPLName and [WordInfoOption] KeepOutline, KeepHyperlink,
// KeepCrossRef; Sysdata/SysParam.ini [LanguageVersion] Language; the
// installation data folder's Sysdata/SysParam.ini [Others] PrintQUIR;
// ParamTPL/dirtpl.map [TPLFileMap] and the template's [NormalInformation]
// WORDSac. A per-user file that is missing is first copied from the
// installation data folder (never overwriting).
#include <cstdint>
#include <string>

#include "docinfo/WordInfoRecords.h"
#include "dravoui/DravoUITypes.h"

namespace officeaddin {

inline constexpr char16_t kQuirPrinter[] = u"Korrind QUIR Converter";
inline constexpr char16_t kPsQuirPrinter[] = u"Korrind PS-QUIR Converter";
inline constexpr char16_t kZidPrinter[] = u"Korrind ZID Converter";

// The per-user file of a name below Sysdata/ (copied first when missing).
std::u16string UserSysdataFile(std::u16string_view name);

// True when the user interface language is English (SysParam.ini "ENU").
bool IsEnglishUI();
// True for the direct QUIR printer: PrintQUIR upper-cased is "FALSE"
// (missing: "FALSE"); any other text selects the PostScript QUIR printer.
bool IsDirectQuirPrinting();
// The printer the convert buttons use.
const char16_t* QuirButtonPrinter();

class AddinSettings {
public:
    AddinSettings();

    void ReadTemplateName();
    void WriteTemplateName() const;
    // Writes "QUIR"; the copy held here does not change.
    void ResetTemplateName() const;
    void ReadWordInfoOptions();
    void WriteWordInfoOptions() const;
    // Whether the template asks for the Word structure; a name not in the map
    // is reset to "QUIR" in the file and asks for it.
    bool TemplateWantsWordStructure();

    // The DravoUI sheets (libDravoUI.so from `folder`); the settings are
    // written back whatever the user chose, also when the sheet cannot show.
    void ShowOfficeParameterSheet(const std::string& folder);
    void ShowWordOptionSheet(const std::string& folder);

    WordInfoOptions options;
    OfficeParameterBlock block;

    bool AnyKeepOption() const { return options.keepOutline || options.keepHyperlink || options.keepCrossRef; }
    std::u16string TemplateName() const;
};

}  // namespace officeaddin
