// The ribbon of hosts of version 12 and later: six custom-UI texts (host and
// language) and the callbacks they name.
#include <new>

#include "office-addin/Connect.h"

namespace officeaddin {

namespace {

// Builds the ribbon markup for a host and language and answers the callbacks named in it.
// GetCustomUI picks one of two text tables by language and passes it with the host kind to
// CustomUI, which fills a common frame. Button callbacks start a conversion or open a settings
// sheet, while image callbacks fetch an icon by number from the language library through Image.
// Host kind, version and language are members of CConnect and must be set before the markup is
// requested.
struct RibbonTexts {
    const char16_t* saveDescription;
    const char16_t* saveLabel;
    const char16_t* saveTip;
    const char16_t* quirLabel;
    const char16_t* quirTip;
    const char16_t* paramLabel;
    const char16_t* paramTip;
    const char16_t* optionGroup;
    const char16_t* optionLabel;
    const char16_t* optionTip;
};

// Values are matched to the fields by position, and all fields have the same type, so the compiler
// won't notice two swapped texts. Both tables must keep the order of RibbonTexts.
constexpr RibbonTexts kEnglishRibbon = {u"Save as QUIR.", u"QUIR Document", u"Create QUIR", u"Create QUIR",
                                        u"Convert To QUIR", u"Preferences", u"Preferences", u"Common",
                                        u"Output", u"Output"};
constexpr RibbonTexts kChineseRibbon = {u"发布文档的QUIR文件格式副本", u"QUIR 文档", u"创建QUIR", u"创建QUIR",
                                        u"转换为QUIR", u"参数设置", u"参数设置", u"公共选项",
                                        u"输出设置", u"设置转换参数"};

// The texts go into XML attributes unescaped, so a table entry must not contain a double quote, an
// ampersand or a less-than sign.
std::u16string CustomUI(HostKind kind, const RibbonTexts& t)
{
    // The built-in menu entry after which the add-in's own is inserted. Any kind other than Excel
    // or PowerPoint gets the Word entry.
    const char16_t* after = kind == kHostExcel        ? u"FileSaveAsExcel97_2003"
                            : kind == kHostPowerPoint ? u"FileSaveAsPowerPoint97_2003"
                                                      : u"FileSaveAsWord97_2003";
    std::u16string ui;
    ui += u"<customUI xmlns=\"http://schemas.microsoft.com/office/2006/01/customui\">\n";
    ui += u"  <ribbon>\n";
    ui += u"    <officeMenu>\n";
    ui += u"      <splitButton idMso=\"FileSaveAsMenu\">\n";
    ui += u"        <menu idMso=\"SplitButtonMenu\">\n";
    // The std::u16string makes the chain a string concatenation; a literal plus a plain char16_t
    // pointer would not compile. The callback names inside the literals must match the CConnect
    // methods letter for letter, as the compiler can't check them.
    ui += u"          <button id=\"SaveAsQuiR\" description=\"" + std::u16string(t.saveDescription) + u"\" label=\"" +
          t.saveLabel + u"\" getImage=\"OnGetImageQuiR\" insertAfterMso=\"" + after +
          u"\" onAction=\"OnButtonQuiR\" supertip=\"" + t.saveTip + u"\"/>\n";
    ui += u"        </menu>\n";
    ui += u"      </splitButton>\n";
    ui += u"    </officeMenu>\n";
    ui += u"    <tabs>\n";
    ui += u"      <tab id=\"Dravo\" label=\"Vemra Dravo\">\n";
    ui += u"        <group id=\"ConvertQUIR\" label=\"QUIR\">\n";
    ui += u"          <button id=\"ButtonQuiR\" getImage=\"OnGetImageQuiR\" size=\"large\" label=\"" +
          std::u16string(t.quirLabel) + u"\" supertip=\"" + t.quirTip + u"\" onAction=\"OnButtonQuiR\"/>\n";
    ui += u"          <button id=\"ButtonSetParam\" getImage=\"OnGetImageSetParams\" size=\"large\" label=\"" +
          std::u16string(t.paramLabel) + u"\" supertip=\"" + t.paramTip + u"\" onAction=\"OnButtonSetParams\"/>\n";
    ui += u"        </group>\n";
    // The option group, and with it the last three texts of the table, appears in Word only.
    if (kind == kHostWord) {
        ui += u"        <group id=\"Option\" label=\"" + std::u16string(t.optionGroup) + u"\">\n";
        ui += u"          <button id=\"ButtonOption\" getImage=\"OnGetImageOption\" size=\"large\" label=\"" +
              std::u16string(t.optionLabel) + u"\" supertip=\"" + t.optionTip + u"\" onAction=\"OnButtonOption\"/>\n";
        ui += u"        </group>\n";
    }
    ui += u"      </tab>\n";
    ui += u"    </tabs>\n";
    ui += u"  </ribbon>\n";
    ui += u"</customUI>\n";
    return ui;
}

}  // namespace

int32_t CConnect::GetCustomUI(const std::u16string&, std::u16string* out)
{
    if (out == nullptr)
        return addins::kPointerError;
    // Hosts before version 12 have no ribbon: version 11 gets an empty text and success, not an
    // error.
    if (m_version < 12) {
        out->clear();
        return addins::kOk;
    }
    // Running out of memory while the text is built becomes a result code, so that this exception
    // doesn't reach the host.
    try {
        *out = CustomUI(m_kind, m_english ? kEnglishRibbon : kChineseRibbon);
    } catch (const std::bad_alloc&) {
        return addins::kOutOfMemory;
    }
    return addins::kOk;
}

int32_t CConnect::Image(int id, addins::AddInPicture* out) const
{
    if (out == nullptr)
        return addins::kPointerError;
    std::vector<uint8_t> png = m_language.Icon(id);
    // Without an icon the caller's picture is left untouched.
    if (png.empty())
        return addins::kNotImplemented;
    out->type = addins::AddInPicture::kIcon;
    out->png = std::move(png);
    return addins::kOk;
}

int32_t CConnect::OnButtonZid(const addins::RibbonControl&)
{
    // Turns the result round: 0 from the conversion is reported as 1, any other value as 0.
    return ConvertThroughPrinter(kZidPrinter) == 0 ? 1 : 0;
}

int32_t CConnect::OnGetImageZid(const addins::RibbonControl&, addins::AddInPicture* out)
{
    return Image(203, out);
}

int32_t CConnect::OnButtonQuiR(const addins::RibbonControl&)
{
    // The conversion's result is not passed on, unlike in OnButtonZid.
    ConvertThroughPrinter(QuirButtonPrinter());
    return 0;
}

int32_t CConnect::OnGetImageQuiR(const addins::RibbonControl&, addins::AddInPicture* out)
{
    // Serves both the save menu entry and the large tab button, as both name this callback.
    return Image(204, out);
}

int32_t CConnect::OnButtonOption(const addins::RibbonControl&)
{
    m_settings.ShowWordOptionSheet(m_ownFolder);
    return 0;
}

int32_t CConnect::OnGetImageOption(const addins::RibbonControl&, addins::AddInPicture* out)
{
    return Image(205, out);
}

int32_t CConnect::OnButtonSetParams(const addins::RibbonControl&)
{
    m_settings.ShowOfficeParameterSheet(m_ownFolder);
    return 0;
}

int32_t CConnect::OnGetImageSetParams(const addins::RibbonControl&, addins::AddInPicture* out)
{
    return Image(207, out);
}

}  // namespace officeaddin
