#pragma once
// The advanced page of older templates: the text plug-in's switches, font
// code, font size, tab size and header, and the blank-page choice; the other
// plug-ins' controls are hidden and their values pass through.
#include "OptionPage.h"
#include "settings/TemplateRecords.h"

namespace dravoui {

enum TplAdvancedIds : int {
    kTemplateTplAdvanced = 11004,
    kIdTFilter = 11035,
    kIdTLyingDown = 11036,
    kIdTFontCode = 11037,
    kIdTFontSize = 11038,
    kIdTTabSize = 11039,
    kIdTHeader = 11040,
    kIdTIgnoreAbsentPic = 11031,
    kIdTPicResolution = 11032,
    kIdTZxzsb925 = 11033,
    kIdTZxzsb98 = 11034,
    kIdTHoldTxt = 11028,
    kIdTDjvuKeep = 11110,  // checked: DJVURECOMPRESS 0
    kIdTOcrTiff = 11029,
    kIdTAutoJust = 11030,
    kIdTConversion = 11105,
    kIdTBlankPage = 11106,
    kStrHeaderTooLong = 70,
};

inline constexpr int kTplAdvancedHidden[] = {11064, 11066, kIdTPicResolution, kIdTIgnoreAbsentPic, kIdTZxzsb925,
                                             kIdTZxzsb98, 11069, 11111, kIdTOcrTiff, kIdTAutoJust, kIdTConversion,
                                             11107, kIdTHoldTxt, kIdTDjvuKeep};
inline constexpr int kMaxTabSize = 16;
inline constexpr std::size_t kMaxHeaderBytes = 255;  // in the ANSI code page

class CDlgAdvance : public OptionPage
{
public:
    void SetData(const TplAdvancedOptions& record) { m_loaded = record; }
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, TplAdvancedOptions* record);

    void TextChanged(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;
    void FocusLost(ControlHost& host, int id) override;
    // The manager's 0x403 (sent by no component today): 11110 on and checked.
    void ResolutionNotice(ControlHost& host);

private:
    bool Loaded98() const;
    TplAdvancedOptions m_loaded;
};

}  // namespace dravoui
