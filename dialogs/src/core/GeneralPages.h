#pragma once
// The general pages of both template kinds: page size, margins, device
// resolution and text compression. All lengths are millimetres.
#include <array>

#include "OptionPage.h"
#include "settings/TemplateRecords.h"

namespace dravoui {

enum GeneralPageIds : int {
    kTemplateQuirGeneral = 11033,
    kTemplateTplGeneral = 101,
    kIdPageSize = 11022,
    kIdPageWidth = 11010,
    kIdPageHeight = 11009,
    kIdMarginTop = 11012,
    kIdMarginBottom = 11013,
    kIdMarginLeft = 11014,
    kIdMarginRight = 11015,
    kIdSpinTop = 11042,
    kIdSpinBottom = 11045,
    kIdSpinLeft = 11044,
    kIdSpinRight = 11046,
    kIdResolution = 11008,
    kIdCompression = 11027,
    kIdSize148x210 = 11059,
    kIdGeneralIcon = 11026,
    kIconGeneral = 11029,
    kIdTplList1 = 11017,
    kIdTplList2 = 11018,
    kStrMarginUnit = 34,
    kStrSizeNotPositive = 67,
    kStrMarginRange = 68,
    kStrMarginsLeaveNoPage = 69,
};

inline constexpr int kPageSizeEntries = 11;
inline constexpr int kNoCompressionEntry = 2;
inline constexpr int kMinResolution = 72;
inline constexpr int kMaxResolution = 72000;
inline constexpr double kMarginLimit = 558.7;
// Width x height of the page-size entries 1 to 10 (entry 0 is the custom size).
extern const std::array<std::array<float, 2>, kPageSizeEntries> kPageSizes;

// The values of either kind's record that the page edits.
struct GeneralValues {
    float width = 0, height = 0;
    int32_t sizeIndex = 0;
    float top = 0, bottom = 0, left = 0, right = 0;
    int32_t resolution = 0, compression = 1, method = 0;
};

class GeneralPageRules : public OptionPage
{
public:
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void TextChanged(ControlHost& host, int id) override;
    void TextUpdated(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;
    void FocusLost(ControlHost& host, int id) override;

    // The margin text check (the control gets the focus when it fails).
    bool CheckMarginText(ControlHost& host, int id);
    // The position the page size entry of UpdateControls selected.
    int ShownSizePosition() const { return m_shownPosition; }

protected:
    explicit GeneralPageRules(bool quir) : m_quir(quir) {}
    void Load(const GeneralValues& values);
    // False (after the warning) when a margin text fails its check.
    bool Store(ControlHost& host, GeneralValues& out);

private:
    void MarginChanged(ControlHost& host, int id);
    void SizeChanged(ControlHost& host, int id);
    void ResolutionTyped(ControlHost& host, int message);
    float LoadedMargin(int id) const;
    int DefaultPosition() const { return m_quir ? 5 : 3; }

    bool m_quir;
    bool m_filling = false;
    GeneralValues m_loaded;
    float m_customWidth = 0, m_customHeight = 0;
    int m_shownPosition = -1;
};

// The page of QUIR templates (dialog template 11033).
class CDlgQUIRGeneral : public GeneralPageRules
{
public:
    CDlgQUIRGeneral() : GeneralPageRules(true) {}
    void SetData(const TemplateGeneralOptions& record);
    // 1, or 0 when a margin text fails its check (fields before it stay written).
    int GetData(ControlHost& host, TemplateGeneralOptions* record);

private:
    int32_t m_fileType = 1;
};

// The page of older templates (dialog template 101).
class CDlgGeneral : public GeneralPageRules
{
public:
    CDlgGeneral() : GeneralPageRules(false) {}
    void SetData(const TplGeneralOptions& record);
    int GetData(ControlHost& host, TplGeneralOptions* record);
};

}  // namespace dravoui
