#pragma once
// The normal page of QUIR templates: the output's format version, the options
// for PDF and Word sources, the reading modes (version 1.2) and blank pages.
#include <functional>

#include "OptionPage.h"
#include "settings/TemplateRecords.h"

namespace dravoui {

enum NormalPageIds : int {
    kTemplateNormal = 11036,
    kIdNVersion = 11143,
    kIdNPdfFrame = 11147,
    kIdNPdfSac = 11036,
    kIdNPdfTypePage = 11030,
    kIdNPdfPara = 11028,
    kIdNPdfTable = 11035,
    kIdNPdfOutline = 11029,
    kIdNPdfVertical = 11032,
    kIdNWordSac = 11031,
    kIdNReadPhone = 11185,
    kIdNReadPad = 1096,
    kIdNReadPc = 1097,
    kIdNBlankPage = 11161,
    kIdNConversionLabel = 11158,
    kIdNConversion = 11160,
};

// The reading-mode group, the blank-page group (moved by the layouts).
inline constexpr int kNormalReadModeGroup[] = {11184, 11145, 11148, 11149, kIdNReadPhone, kIdNReadPad, kIdNReadPc};
inline constexpr int kNormalBlankGroup[] = {11157, 11159, kIdNBlankPage};
inline constexpr char16_t kQuir10Entry[] = u"QUIR 1.0";

// Where the blank-page group stands: in the PDF group's place (QUIR_A), in
// the reading modes' place, or at its own place below both.
enum class NormalLayout { QuirA, WithoutReadModes, Full };

class CDlgQUIRNormal : public OptionPage
{
public:
    void SetData(const NormalOptions& record);
    // The template's QUIRFileType, set by the manager after SetData.
    int m_nFileType = 1;
    void UpdateControls(ControlHost& host) override;
    int GetData(ControlHost& host, NormalOptions* record);

    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;

    // The binding moves the blank-page group when the layout is applied.
    void SetLayoutHandler(std::function<void(NormalLayout)> handler) { m_layoutHandler = std::move(handler); }
    NormalLayout Layout() const { return m_layout; }

private:
    void ClearPdfOptions(ControlHost& host);
    void FillVersionList(ControlHost& host, int version);
    void ApplyLayout(ControlHost& host, int version);
    bool AllowsReadModes() const { return m_nFileType == 1 || m_nFileType == 3; }

    int32_t m_version = 2, m_pdfSac = 0, m_typePage = 0, m_wordSac = 0, m_table = 0, m_para = 0;
    int32_t m_outline = 0, m_vertical = 0, m_conversion = 0, m_blank = 0;
    NormalOptions m_record;
    NormalLayout m_layout = NormalLayout::Full;
    std::function<void(NormalLayout)> m_layoutHandler;
};

}  // namespace dravoui
