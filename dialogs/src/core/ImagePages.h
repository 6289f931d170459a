#pragma once
// The image pages of both template kinds: resolution and image type (QUIR) or
// compression method and DjVu quality (older kind) of colour, grey and
// monochrome images.
#include <array>

#include "OptionPage.h"
#include "settings/TemplateRecords.h"

namespace dravoui {

enum ImagePageIds : int {
    kTemplateQuirImage = 11034,
    kTemplateTplImage = 11002,
    // QUIR page.
    kIdQColorResolution = 11120,
    kIdQColorType = 11113,
    kIdQGrayResolution = 11125,
    kIdQGrayType = 11114,
    kIdQMonoResolution = 11131,
    kIdQMonoType = 11115,
    kIdQNoRecompress = 11116,
    kIdQUnchanged = 11029,
    // Older page.
    kIdColorResolution = 1085,
    kIdColorMethod = 1086,
    kIdColorQuality = 11095,
    kIdColorSpin = 11092,
    kIdGrayResolution = 1549,
    kIdGrayMethod = 1011,
    kIdGrayQuality = 11093,
    kIdGraySpin = 11091,
    kIdMonoResolution = 1550,
    kIdMonoMethod = 1014,
    kIdMonoQuality = 11099,
    kIdMonoSpin = 11100,
    kIdIndexImage = 1012,
    kIdNoRecompress = 11028,
    kIdCoverPath = 1000,
    kIdCoverBrowse = 1001,
    kIdImagePath = 1079,
    kIdImageBrowse = 1003,
    kIdImagePathLabel = 11074,
    kIdCoverPathLabel = 11075,
    kStrNoCompression = 37,
    kStrImageType1 = 145,
    kStrImageType2 = 146,
    kStrImageType3 = 147,
    kStrBrowseFolderTitle = 33,
};

inline constexpr int kQuirMaxResolution = 1200;
inline constexpr int kTplMaxResolution = 600;
inline constexpr int kImageMinResolution = 72;
// Scan path lists: what an edit keeps, and what a browsed folder may make.
inline constexpr std::size_t kScanPathKeep = 259;
inline constexpr std::size_t kScanPathBrowse = 255;

class CDlgQUIRImg : public OptionPage
{
public:
    void SetData(const QuirImageOptions& record) { m_loaded = record; }
    // The template's QUIRFileType, set by the manager after SetData.
    void SetFileType(int type) { m_nFileType = type; }
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, QuirImageOptions* record);

    void TextChanged(ControlHost& host, int id) override;
    void FocusLost(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;

private:
    int LoadedResolution(int id) const;
    int ShownTypePosition(int id) const;
    void FillTypeList(ControlHost& host, int id, int type);

    QuirImageOptions m_loaded;
    int m_nFileType = 1;
};

class CDlgImg : public OptionPage
{
public:
    void SetData(const TplImageOptions& record);
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, TplImageOptions* record);

    void TextChanged(ControlHost& host, int id) override;
    void FocusLost(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    void Clicked(ControlHost& host, int id) override;
    // A folder chosen in the browser of button 1001 (cover) or 1003 (image).
    void FolderChosen(ControlHost& host, int button, const std::u16string& folder);

    int Quality(int cls) const { return m_quality[static_cast<std::size_t>(cls)]; }

private:
    struct ImageClass;
    static const ImageClass& ClassOf(int index);
    int LoadedMethod(int cls) const;
    void ShowGroup(ControlHost& host, int cls, bool shown);
    void MethodChanged(ControlHost& host, int cls);
    void ShowIndexImage(ControlHost& host, int method, bool check);

    TplImageOptions m_loaded;
    std::array<int, 3> m_quality{10, 10, 99};
    std::array<int, 3> m_reset{0, 0, 0};
    bool m_filling = true;
};

}  // namespace dravoui
