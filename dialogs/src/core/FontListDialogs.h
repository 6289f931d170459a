#pragma once
// The two small dialogs of the font pages: the add-font dialog (a name the
// caller then looks up) and the substitute font list (which installed face
// stands in for each chosen document font).
#include <map>
#include <string>
#include <vector>

#include "ControlHost.h"

namespace dravoui {

enum FontDialogIds : int {
    kTemplateAddFont = 11019,
    kIdAddFontName = 11032,
    kStrEmptyFontName = 12,
    kTemplateSubstituteList = 11021,
    kIdSubstituteFaces = 11050,
    kIdSubstituteFonts = 11049,
    kIdSubstituteHelp = 11051,
    kHelpTopicSubstitutes = 11,
};

class CDlgAddFont
{
public:
    // True (close with OK) when the name is not empty; an empty one is warned of.
    bool OnOK(ControlHost& host);
    std::u16string m_strName;
};

class CDlgSubstituteFontList
{
public:
    using FontMap = std::map<std::u16string, std::u16string>;
    // The caller's map is changed only by OnOK.
    CDlgSubstituteFontList(FontMap* map, std::vector<std::u16string> faces);
    void Init(ControlHost& host);
    void OnFontSelChange(ControlHost& host);
    void OnFaceSelChange(ControlHost& host);
    void OnOK();
    // Topic 11, topic 1 when that fails.
    static void OnHelpButton();

private:
    FontMap* m_pMap;
    FontMap m_workMap;
    std::vector<std::u16string> m_astrFaces;
};

}  // namespace dravoui
