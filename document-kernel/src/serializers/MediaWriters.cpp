/*
 * Turns an audio or video unit into the attributes and child elements of an element already open
 * in the writer. Both entry points follow one sequence: common unit attributes, media attributes,
 * common children, then the file and, for video, poster and border. Attributes must all precede
 * the first child, because a child closes the start tag. Each failure returns at once and leaves
 * what was already written in the writer.
 */
#include "serializers/MediaWriters.h"

#include <cmath>
#include <string>

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/DrawParamWriters.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// `Type` from 1.2, a default type when empty.
int32_t WriteMediaType(IXmlWriter* writer, const CQuirMediaUnit& media, int32_t version)
{
    // Versions compare as hexadecimal major and minor, so 0x102 is 1.2; a 1.1 target (0x101) gets
    // no type and still succeeds.
    if (version >= 0x102 &&
        WriteAttributeText(writer, u"Type", media.Type.IsEmpty() ? u"application/octet-stream" : media.Type.GetText()) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

// The unit sizes from 1.1, when positive and not about 1.
int32_t WriteMediaUnitSize(IXmlWriter* writer, const CQuirMediaUnit& media, int32_t version)
{
    if (version < 0x101)
        return ZEM_OK;
    // Sizes within 0.0001 of 1 are left out: 1.00005 writes nothing, 1.001 is written. Zero and
    // negative sizes are skipped without an error.
    if (media.UnitWidth > 0 && std::fabs(media.UnitWidth - 1.0) > 0.0001 &&
        WriteRealAttribute(writer, u"UnitWidth", media.UnitWidth) != 0)
        return ZEM_E_FAIL;
    if (media.UnitHeight > 0 && std::fabs(media.UnitHeight - 1.0) > 0.0001 &&
        WriteRealAttribute(writer, u"UnitHeight", media.UnitHeight) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

// "[a b c " with the border's numbers (negative ones as 0), the dash lengths
// when there are any, then "]".
std::u16string BorderStyleText(const CQuirVideoBorder& border)
{
    std::u16string text = u"[";
    // The space follows every number, the last one included, so the dash lengths or the closing
    // bracket can be appended directly.
    for (double number : border.Numbers) {
        AppendFixed(text, number > 0 ? number : 0.0);
        text += u' ';
    }
    if (!border.Dash.empty())
        text += DashLengthsText(border.Dash.data(), static_cast<int32_t>(border.Dash.size()));
    return text + u"]";
}

int32_t WriteVideoBorder(IXmlWriter* writer, const CQuirVideoBorder& border, const CQuirFileContext* context)
{
    if (writer->StartElement(u"Border") != 0)
        return ZEM_E_FAIL;
    // One positive number or one dash length is enough to rebuild the style from the parsed
    // fields. With all numbers at 0 or below and no dashes, the stored text is used instead; if
    // that is missing too, the border has no BS element.
    const bool parsed = border.Numbers[0] > 0 || border.Numbers[1] > 0 || border.Numbers[2] > 0 || !border.Dash.empty();
    if (parsed) {
        if (WriteTextElement(writer, u"BS", BorderStyleText(border).c_str()) != 0)
            return ZEM_E_FAIL;
    } else if (border.BS && !border.BS->IsEmpty()) {
        // A style not parsed yet (the unit was never bound) is kept as read.
        if (WriteTextElement(writer, u"BS", border.BS->GetText()) != 0)
            return ZEM_E_FAIL;
    }
    if (border.BCS != 0 && WriteLongElement(writer, u"BCS", FinalObjectId(border.BCS, context)) != 0)
        return ZEM_E_FAIL;
    if (border.BC && WriteColorValueElement(writer, u"BC", border.BC.get()) != 0)
        return ZEM_E_FAIL;
    return writer->EndElement(u"Border") != 0 ? ZEM_E_FAIL : ZEM_OK;
}

}  // namespace

int32_t WriteAudioElement(IXmlWriter* writer, const CQuirAudio& audio, const CQuirFileContext* context,
                          int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (int32_t code = WriteGraphicAttributes(writer, audio, context); code != 0)
        return code;
    if (WriteMediaType(writer, audio, version) != 0)
        return ZEM_E_FAIL;
    // An icon is mandatory: an IconType other than 1 or 2 leaves the pointer null and fails the
    // whole element instead of falling back to a default.
    const char16_t* icon = audio.IconType == 1 ? u"Speaker" : audio.IconType == 2 ? u"Song" : nullptr;
    if (!icon || WriteAttributeText(writer, u"IconType", icon) != 0)
        return ZEM_E_FAIL;
    if (!audio.Title.IsEmpty() && WriteAttributeString(writer, u"Title", audio.Title) != 0)
        return ZEM_E_FAIL;
    if (!audio.CustomFace.IsEmpty() && WriteAttributeString(writer, u"CustomFace", audio.CustomFace) != 0)
        return ZEM_E_FAIL;
    if (WriteMediaUnitSize(writer, audio, version) != 0)
        return ZEM_E_FAIL;
    // Child elements begin here, so a new attribute has to be written above this call.
    if (int32_t code = WriteGraphicChildren(writer, audio, subset, version); code != 0)
        return code;
    // The file is checked last, so the attributes and common children are already in the writer
    // when this code is returned.
    if (audio.File.IsEmpty())
        return 1241;
    return WriteTextElement(writer, u"File", audio.File.GetText()) != 0 ? ZEM_E_FAIL : ZEM_OK;
}

int32_t WriteVideoElement(IXmlWriter* writer, const CQuirVideo& video, const CQuirFileContext* context,
                          int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_NO_MEMORY;
    if (int32_t code = WriteGraphicAttributes(writer, video, context); code != 0)
        return code;
    if (WriteMediaType(writer, video, version) != 0 ||
        (!video.Title.IsEmpty() && WriteAttributeString(writer, u"Title", video.Title) != 0))
        return ZEM_E_FAIL;
    if ((video.Width > 0 && WriteAttributeInt(writer, u"Width", video.Width) != 0) ||
        (video.Height > 0 && WriteAttributeInt(writer, u"Height", video.Height) != 0))
        return ZEM_E_FAIL;
    if (WriteMediaUnitSize(writer, video, version) != 0)
        return ZEM_E_FAIL;
    // Only non-zero multiples of 90 are written, and as stored: 90, -90 and 450 pass, while 45 is
    // dropped without an error.
    if (video.Rotate != 0 && video.Rotate % 90 == 0 && WriteAttributeInt(writer, u"Rotate", video.Rotate) != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteGraphicChildren(writer, video, subset, version); code != 0)
        return code;
    if (video.File.IsEmpty())
        return 1104;
    if (WriteTextElement(writer, u"File", video.File.GetText()) != 0)
        return ZEM_E_FAIL;
    if (const CQuirPoster* poster = video.Poster.get()) {
        if (writer->StartElement(u"Poster") != 0)
            return ZEM_E_FAIL;
        // An image reference takes precedence over Local. Without one, Local is written even when
        // false, so a poster element always has one child.
        if (poster->Image != 0) {
            if (WriteLongElement(writer, u"Image", FinalObjectId(poster->Image, context)) != 0)
                return ZEM_E_FAIL;
        } else if (WriteTextElement(writer, u"Local", poster->Local ? u"true" : u"false") != 0) {
            return ZEM_E_FAIL;
        }
        if (writer->EndElement(u"Poster") != 0)
            return ZEM_E_FAIL;
    }
    if (video.Border)
        return WriteVideoBorder(writer, *video.Border, context);
    return ZEM_OK;
}
