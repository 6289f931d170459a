/*
 * Takes a typed font name, and lets the user pair document fonts with installed faces. The pairing
 * works on m_workMap, a copy of the caller's map made in the constructor: selecting fonts shows
 * their face, selecting a face assigns it to all selected fonts, and OnOK copies the pairs back. A
 * dialog closed without OnOK leaves the caller's map as it was.
 */
#include "FontListDialogs.h"

#include "Help.h"
#include "Strings.h"
#include "base/WideText.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

bool CDlgAddFont::OnOK(ControlHost& host)
{
    m_strName = host.GetText(kIdAddFontName);
    if (m_strName.empty()) {
        host.MessageBox(GetTPMMessageBoxTitle(), Str(kStrEmptyFontName), BoxKind::Warning);
        return false;
    }
    return true;
}

CDlgSubstituteFontList::CDlgSubstituteFontList(FontMap* map, std::vector<std::u16string> faces)
    : m_pMap(map), m_workMap(map ? *map : FontMap()), m_astrFaces(std::move(faces))
{
}

void CDlgSubstituteFontList::Init(ControlHost& host)
{
    host.ListClear(kIdSubstituteFaces);
    for (const auto& face : m_astrFaces)
        host.ListAppend(kIdSubstituteFaces, face);
    host.ListClear(kIdSubstituteFonts);
    if (!m_pMap || m_pMap->empty())
        return;
    for (const auto& [font, face] : *m_pMap)
        host.ListAppend(kIdSubstituteFonts, font);
    host.ListSelect(kIdSubstituteFonts, 0);
    // The map's first entry belongs to row 0, selected above. A face that is not among the
    // installed ones leaves found at -1, which clears the face selection.
    const std::u16string& face = m_pMap->begin()->second;
    int found = -1;
    for (std::size_t i = 0; i < m_astrFaces.size() && found < 0; ++i)
        if (m_astrFaces[i] == face)
            found = static_cast<int>(i);
    host.ListSelect(kIdSubstituteFaces, found);
}

void CDlgSubstituteFontList::OnFontSelChange(ControlHost& host)
{
    int count = host.ListCount(kIdSubstituteFaces);
    // With several fonts selected, each match selects its face anew, so the last font with a match
    // decides what is shown.
    for (int item : host.ListSelections(kIdSubstituteFonts)) {
        auto it = m_workMap.find(host.ListText(kIdSubstituteFonts, item));
        if (it == m_workMap.end())
            continue;
        // The list's own prefix search: the first face beginning with it, ignoring case.
        std::u16string wanted = MakeUpper(it->second);
        // The first hit wins: "Arial" selects "Arial Narrow" if that row comes before "Arial".
        for (int i = 0; i < count; ++i) {
            std::u16string face = MakeUpper(host.ListText(kIdSubstituteFaces, i));
            if (face.compare(0, wanted.size(), wanted) == 0) {
                host.ListSelect(kIdSubstituteFaces, i);
                break;
            }
        }
    }
}

void CDlgSubstituteFontList::OnFaceSelChange(ControlHost& host)
{
    int selected = host.ListSelection(kIdSubstituteFaces);
    if (selected < 0 || selected >= host.ListCount(kIdSubstituteFaces))
        return;
    std::u16string face = host.ListText(kIdSubstituteFaces, selected);
    for (int item : host.ListSelections(kIdSubstituteFonts))
        m_workMap[host.ListText(kIdSubstituteFonts, item)] = face;
}

void CDlgSubstituteFontList::OnOK()
{
    if (!m_pMap)
        return;
    // Pairs are added or overwritten one by one; no entry of the caller's map is removed.
    for (const auto& [font, face] : m_workMap)
        (*m_pMap)[font] = face;
}

void CDlgSubstituteFontList::OnHelpButton()
{
    if (!OpenHelpTopic(kHelpTopicSubstitutes))
        OpenHelpTopic(1);
}

}  // namespace dravoui
