// The video and audio resources and their elements.
#include <new>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "kernel/ItemStore.h"
#include "objects/MediaObjects.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"
#include "qob/objects/Image.h"

namespace {

constexpr int32_t kNoAudioFile = 4050;
constexpr int32_t kBadIcon = 4051;
constexpr int32_t kBadAudioUnit = 4052;
constexpr int32_t kBadAudioType = 4053;
constexpr int32_t kBadBorder = 4061;
constexpr int32_t kNoVideoFile = 4062;
constexpr int32_t kBadRotate = 4063;
constexpr int32_t kBadPoster = 4064;
constexpr int32_t kBadVideoSize = 4065;
constexpr int32_t kBadVideoUnit = 4066;
constexpr int32_t kBadVideoType = 4067;

void AssignText(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

// The media type is written from version 1.2 on, where it is required; an
// earlier version must not have one.
int32_t WriteType(IXmlWriter* writer, const CWideString& type, int32_t version, int32_t bad)
{
    // The two conditions are equal in exactly the two bad cases: no type from 1.2 on, or a type
    // before 1.2. Once this has passed, an empty type means an earlier version, and nothing is
    // written.
    if (type.IsEmpty() == (version >= QOB_VERSION_12))
        return bad;
    if (type.IsEmpty())
        return QOB_OK;
    return WriteAttributeString(writer, u"Type", type) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteTitle(IXmlWriter* writer, const CWideString& title)
{
    if (title.IsEmpty())
        return QOB_OK;
    return WriteAttributeString(writer, u"Title", title) != 0 ? QOB_E_FAIL : QOB_OK;
}

// A unit size other than 1, from version 1.1 on.
int32_t WriteUnit(IXmlWriter* writer, const char16_t* name, double value, int32_t bad)
{
    // Comparing before the sign check leaves the default out: 1.00005 writes nothing, 2.0 is
    // written, and 0 or -1 returns the caller's code.
    if (NearlyEqual(value, 1.0, kTolerance))
        return QOB_OK;
    if (value <= 0.0)
        return bad;
    return WriteAttrDouble(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

// For version 1.0 no unit attribute is written, so both sizes must still be 1 within the
// tolerance; otherwise badInFirstVersion comes back. Later versions write the width first and try
// the height only if that succeeded.
int32_t WriteUnits(IXmlWriter* writer, double width, double height, int32_t version, int32_t bad,
                   int32_t badInFirstVersion)
{
    if (version == QOB_VERSION_10) {
        if (!NearlyEqual(width, 1.0, kTolerance) || !NearlyEqual(height, 1.0, kTolerance))
            return badInFirstVersion;
        return QOB_OK;
    }
    int32_t code = WriteUnit(writer, u"UnitWidth", width, bad);
    if (code == QOB_OK)
        code = WriteUnit(writer, u"UnitHeight", height, bad);
    return code;
}

// The item name "<element>_<id>_<role>.<ext>", or 5 for an extension that
// would leave the folder.
int32_t ItemName(CWideString& name, const char16_t* element, int32_t id, const char16_t* role,
                 const QOBNamedBuffer& data)
{
    // The extension is checked before it is formatted in, because it comes from the caller's
    // buffer. With element Video, id 12, role File and extension mp4 the name becomes
    // Video_12_File.mp4.
    if (!IsPlainExtension(data.name))
        return QOB_E_INVALID_INPUT;
    name.Format(u"%s_%d_%s.%s", element, id, role, data.name);
    return QOB_OK;
}

// A "File" element naming the clip's item, then the clip stored under it.
int32_t WriteFile(IXmlWriter* writer, const char16_t* element, int32_t id, const QOBNamedBuffer& file,
                  QOBDocumentKey key)
{
    // One name serves both the File element and the stored item, so the reference in the XML
    // matches the package. A bad extension returns before either is written.
    CWideString name;
    int32_t code = ItemName(name, element, id, u"File", file);
    if (code != QOB_OK)
        return code;
    if (WriteTextElement(writer, u"File", name) != 0)
        return QOB_E_FAIL;
    return StoreBufferForDocument(name.GetText(), key, file.data, file.count);
}

}  // namespace

CQOBVideo::CQOBVideo() : TGraphicResource(QOB_KIND_VIDEO)
{
    m_borderColor.SetRGB(0, 0, 0);
}

void CQOBVideo::SetType(const char16_t* type)
{
    AssignText(m_type, type);
}

void CQOBVideo::SetTitle(const char16_t* title)
{
    AssignText(m_title, title);
}

// Returns the object's own copy, not the caller's record, or null when no copy could be made.
// Setting another file frees the previous copy, even if the new one fails.
const QOBNamedBuffer* CQOBVideo::SetFile(const QOBNamedBuffer* file)
{
    m_file.Assign(file);
    return m_file.get();
}

// The kind is stored unchecked; WriteVideoElement refuses an unknown one with kBadPoster. The
// image is kept only for the image kind, and no reference is taken here.
void CQOBVideo::SetPoster(int32_t kind, IQOBImage* image)
{
    m_posterKind = kind;
    if (kind == QOB_POSTER_IMAGE && image != nullptr)
        m_posterImage = image;
}

// The overloads are told apart by argument type as well as number: four doubles are CMYK, while
// four ints are alpha and RGB. A call with the literals 0, 0, 0, 1 therefore sets ARGB, not CMYK.
void CQOBVideo::SetBorderBC(double alpha, double c, double m, double y, double k)
{
    m_borderColor.SetACMYK(alpha, c, m, y, k);
    m_borderColorSet = true;
}

void CQOBVideo::SetBorderBC(double c, double m, double y, double k)
{
    m_borderColor.SetCMYK(c, m, y, k);
    m_borderColorSet = true;
}

void CQOBVideo::SetBorderBC(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    m_borderColor.SetARGB(alpha, red, green, blue);
    m_borderColorSet = true;
}

void CQOBVideo::SetBorderBC(int32_t red, int32_t green, int32_t blue)
{
    m_borderColor.SetRGB(red, green, blue);
    m_borderColorSet = true;
}

void CQOBVideo::SetBorderBS(double lineWidth, double radius1, double radius2, const double* dash, int32_t count)
{
    m_border[0] = lineWidth;
    m_border[1] = radius1;
    m_border[2] = radius2;
    // The flag goes down first and up again only after the dash array has been copied, so a null
    // or empty dash, or a failed allocation, leaves no style to write.
    m_borderStyleSet = false;
    m_dash.clear();
    if (dash == nullptr || count <= 0)
        return;
    try {
        m_dash.assign(dash, dash + count);
        m_borderStyleSet = true;
    } catch (const std::bad_alloc&) {
        m_dash.clear();
    }
}

void CQOBVideo::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Media";
    element = u"Video";
}

int32_t CQOBVideo::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteVideoElement(writer, subset, version);
}

int32_t CQOBVideo::WriteBorder(IXmlWriter* writer) const
{
    if (!m_borderColorSet && !m_borderStyleSet)
        return QOB_OK;
    if (writer->StartElement(u"Border") != 0)
        return QOB_E_FAIL;
    // Needs at least one size above zero; with all three at 0, BS is left out. Given 0.5, 0, 0 the
    // text starts with "[0.500 0.000 0.000 " and the dash array follows, while 0.5, -1, 0 returns
    // kBadBorder.
    if (m_borderStyleSet && (m_border[0] > 0.0 || m_border[1] > 0.0 || m_border[2] > 0.0)) {
        if (m_border[0] < 0.0 || m_border[1] < 0.0 || m_border[2] < 0.0)
            return kBadBorder;
        CWideString text;
        text.Format(u"[%.3f %.3f %.3f ", m_border[0], m_border[1], m_border[2]);
        CWideString dash;
        FormatDashArray(dash, m_dash.data(), static_cast<int32_t>(m_dash.size()), 0.0);
        text += dash;
        text += u"]";
        if (WriteTextElement(writer, u"BS", text) != 0)
            return QOB_E_FAIL;
    }
    if (m_borderColorSet) {
        CWideString value;
        m_borderColor.FormatColor(value);
        if (writer->StartElement(u"BC") != 0 || WriteAttributeString(writer, u"Value", value) != 0 ||
            writer->EndElement(u"BC") != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"Border") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Expects the start tag to be open already. The attributes have to go out before the first child:
// unit attributes, type, title, sizes, units and rotation, then the children, the file, the poster
// and the border. The first failing step ends the method with its code and leaves the element
// partly written.
int32_t CQOBVideo::WriteVideoElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (m_part == nullptr)
        return QOB_E_FAIL;
    int32_t code = WriteGraphicUnitAttributes(writer, m_part);
    if (code == QOB_OK)
        code = WriteType(writer, m_type, version, kBadVideoType);
    if (code == QOB_OK)
        code = WriteTitle(writer, m_title);
    if (code == QOB_OK)
        code = WriteSizeAttr(writer, u"Width", m_width, kBadVideoSize);
    if (code == QOB_OK)
        code = WriteSizeAttr(writer, u"Height", m_height, kBadVideoSize);
    if (code == QOB_OK)
        code = WriteUnits(writer, m_unitWidth, m_unitHeight, version, kBadVideoUnit, kBadVideoUnit);
    if (code != QOB_OK)
        return code;
    if (m_rotate != 0) {
        // Multiples of 90 pass, also a negative one such as -90, and are written as given; 45
        // leaves a remainder and is refused.
        if (m_rotate % 90 != 0)
            return kBadRotate;
        if (WriteAttributeInt(writer, u"Rotate", m_rotate) != 0)
            return QOB_E_FAIL;
    }
    code = WriteGraphicUnitChildren(writer, m_part, subset, version);
    if (code != QOB_OK)
        return code;
    if (!m_file)
        return kNoVideoFile;
    code = WriteFile(writer, u"Video", GetID(), *m_file.get(), GetDocumentKey());
    if (code != QOB_OK)
        return code;
    switch (m_posterKind) {
    case QOB_POSTER_NONE: break;
    case QOB_POSTER_LOCAL:
        if (writer->StartElement(u"Poster") != 0 || WriteTextElement(writer, u"Local", u"true") != 0 ||
            writer->EndElement(u"Poster") != 0)
            return QOB_E_FAIL;
        break;
    case QOB_POSTER_IMAGE:
        // An image poster without an image writes no Poster element and is not an error. The image
        // appears by its id only.
        if (m_posterImage != nullptr &&
            (writer->StartElement(u"Poster") != 0 || WriteLongElement(writer, u"Image", m_posterImage->GetID()) != 0 ||
             writer->EndElement(u"Poster") != 0))
            return QOB_E_FAIL;
        break;
    default: return kBadPoster;
    }
    return WriteBorder(writer);
}

void CQOBAudio::SetType(const char16_t* type)
{
    AssignText(m_type, type);
}

void CQOBAudio::SetTitle(const char16_t* title)
{
    AssignText(m_title, title);
}

const QOBNamedBuffer* CQOBAudio::SetCustomFace(const QOBNamedBuffer* picture)
{
    m_customFace.Assign(picture);
    return m_customFace.get();
}

const QOBNamedBuffer* CQOBAudio::SetAudioFile(const QOBNamedBuffer* file)
{
    m_file.Assign(file);
    return m_file.get();
}

void CQOBAudio::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Media";
    element = u"Audio";
}

int32_t CQOBAudio::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteAudioElement(writer, this, subset, version);
}

// Follows the same order as the video: attributes first, then the unit's children, then the File
// element. A null writer is invalid input, while a missing audio or graphic part is a general
// failure.
int32_t WriteAudioElement(IXmlWriter* writer, CQOBAudio* audio, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (audio == nullptr || audio->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    const CQOBAudio& a = *audio;
    int32_t code = WriteGraphicUnitAttributes(writer, audio->GetGraphicPart());
    if (code == QOB_OK)
        code = WriteType(writer, a.m_type, version, kBadAudioType);
    if (code != QOB_OK)
        return code;
    // Only these two icon types get past here, so the choice below can treat whatever is not the
    // speaker as the song.
    if (a.m_iconType != QOB_ICON_SPEAKER && a.m_iconType != QOB_ICON_SONG)
        return kBadIcon;
    if (WriteAttrWord(writer, u"IconType", a.m_iconType == QOB_ICON_SPEAKER ? u"Speaker" : u"Song") != 0)
        return QOB_E_FAIL;
    code = WriteTitle(writer, a.m_title);
    if (code != QOB_OK)
        return code;
    // The custom face is optional. Its attribute holds the item name, and the picture is stored
    // under that same name without going through the XML writer, so the start tag stays open for
    // more attributes.
    if (const QOBNamedBuffer* face = a.m_customFace.get()) {
        CWideString name;
        code = ItemName(name, u"Audio", audio->GetID(), u"CustomFace", *face);
        if (code != QOB_OK)
            return code;
        if (WriteAttributeString(writer, u"CustomFace", name) != 0)
            return QOB_E_FAIL;
        code = StoreBufferForDocument(name.GetText(), audio->GetDocumentKey(), face->data, face->count);
        if (code != QOB_OK)
            return code;
    }
    // These are still attributes, so they have to come before the children. A unit other than 1 in
    // version 1.0 gives QOB_E_FAIL here, where the video returns its own unit code.
    code = WriteUnits(writer, a.m_unitWidth, a.m_unitHeight, version, kBadAudioUnit, QOB_E_FAIL);
    if (code == QOB_OK)
        code = WriteGraphicUnitChildren(writer, audio->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    if (!a.m_file)
        return kNoAudioFile;
    return WriteFile(writer, u"Audio", audio->GetID(), *a.m_file.get(), audio->GetDocumentKey());
}
