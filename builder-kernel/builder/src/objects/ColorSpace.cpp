/*
 * Holds a colour space's type, bit depth, profile and palette, and writes them into an element the
 * caller has opened. The setters accept what they are given; WriteColorSpaceElement does the
 * checking and returns a code for the first bad value. It writes the attributes before the
 * palette, because XML attributes must come before child elements. The profile bytes are stored as
 * a separate data item during the same call.
 */
#include <new>

#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "kernel/ItemStore.h"
#include "objects/ColorSpaceObject.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadColorSpaceType = 4400;
constexpr int32_t kBadBits = 4401;

const char16_t* TypeWord(int32_t type)
{
    switch (type) {
    case QOB_CS_GRAY: return u"GRAY";
    case QOB_CS_RGB: return u"RGB";
    case QOB_CS_ARGB: return u"ARGB";
    case QOB_CS_SCRGB: return u"SCRGB";
    case QOB_CS_CMYK: return u"CMYK";
    case QOB_CS_ACMYK: return u"ACMYK";
    default: return nullptr;
    }
}

// For the other types the stored depth is neither checked nor written.
bool TakesBitsPerComponent(int32_t type)
{
    return type == QOB_CS_GRAY || type == QOB_CS_RGB || type == QOB_CS_ARGB;
}

bool IsValidBits(int32_t bits)
{
    return bits == 1 || bits == 8 || bits == 24 || bits == 32;
}

// Colours keep the order in which they were added, and "Count" is the number of "CV" children that
// follow.
int32_t WritePalette(IXmlWriter* writer, const std::vector<std::unique_ptr<CQuirValueArray>>& palette)
{
    if (writer->StartElement(u"Palette") != 0 ||
        WriteAttributeInt(writer, u"Count", static_cast<int32_t>(palette.size())) != 0)
        return QOB_E_FAIL;
    for (const auto& entry : palette) {
        CWideString text;
        entry->FormatColor(text);
        if (WriteTextElement(writer, u"CV", text) != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"Palette") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

const QOBNamedBuffer* CQOBColorSpace::SetProfile(const QOBNamedBuffer* profile)
{
    m_profile.Assign(profile);
    return m_profile.get();
}

// Entries are held by pointer, so the addresses AddColor returns stay valid when the vector grows.
CQuirValueArray* CQOBColorSpace::NewEntry()
{
    std::unique_ptr<CQuirValueArray> entry(new (std::nothrow) CQuirValueArray);
    if (entry == nullptr)
        return nullptr;
    try {
        // If growing the vector throws, the local pointer still owns the entry and frees it on
        // return.
        m_palette.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_palette.back().get();
}

const CQuirValueArray* CQOBColorSpace::AddColor(double alpha, double c, double m, double y, double k)
{
    CQuirValueArray* entry = NewEntry();
    if (entry != nullptr)
        entry->SetACMYK(alpha, c, m, y, k);
    return entry;
}

// Argument types pick the overload: four doubles are CMYK, four integers are ARGB.
const CQuirValueArray* CQOBColorSpace::AddColor(double c, double m, double y, double k)
{
    CQuirValueArray* entry = NewEntry();
    if (entry != nullptr)
        entry->SetCMYK(c, m, y, k);
    return entry;
}

const CQuirValueArray* CQOBColorSpace::AddColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    CQuirValueArray* entry = NewEntry();
    if (entry != nullptr)
        entry->SetARGB(alpha, red, green, blue);
    return entry;
}

const CQuirValueArray* CQOBColorSpace::AddColor(int32_t red, int32_t green, int32_t blue)
{
    CQuirValueArray* entry = NewEntry();
    if (entry != nullptr)
        entry->SetRGB(red, green, blue);
    return entry;
}

void CQOBColorSpace::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"ColorSpaces";
    element = u"ColorSpace";
}

int32_t CQOBColorSpace::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteColorSpaceElement(writer, this);
}

int32_t WriteColorSpaceElement(IXmlWriter* writer, CQOBColorSpace* colorSpace)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (colorSpace == nullptr)
        return QOB_E_FAIL;
    const CQOBColorSpace& cs = *colorSpace;
    int32_t code = colorSpace->m_identity.WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    const char16_t* type = TypeWord(cs.m_type);
    if (type == nullptr)
        return kBadColorSpaceType;
    if (WriteAttrWord(writer, u"Type", type) != 0)
        return QOB_E_FAIL;
    if (TakesBitsPerComponent(cs.m_type)) {
        // A GRAY space with 16 bits fails here, while a CMYK space with 16 bits never reaches this
        // test.
        if (!IsValidBits(cs.m_bitsPerComponent))
            return kBadBits;
        if (WriteAttributeInt(writer, u"BitsPerComponent", cs.m_bitsPerComponent) != 0)
            return QOB_E_FAIL;
    }
    if (const QOBNamedBuffer* profile = cs.m_profile.get()) {
        // The name is used as the extension in the item name below, so it is checked before
        // anything is built from it.
        if (!IsPlainExtension(profile->name))
            return QOB_E_INVALID_INPUT;
        CWideString name;
        // ID 12 with the name "icc" gives "ColorSpace_12_Profile.icc", used both as the attribute
        // and as the stored item's name.
        name.Format(u"ColorSpace_%d_Profile.%s", colorSpace->GetID(), profile->name);
        if (WriteAttributeString(writer, u"Profile", name) != 0)
            return QOB_E_FAIL;
        code = StoreBufferForDocument(name.GetText(), colorSpace->GetDocumentKey(), profile->data, profile->count);
        if (code != QOB_OK)
            return code;
    }
    if (cs.m_palette.empty())
        return QOB_OK;
    return WritePalette(writer, cs.m_palette);
}

bool ConfigureClusterColorSpace(IQOBObject* colorSpace, int32_t type, int32_t bitsPerComponent)
{
    // A null pointer or an object of another class gives false, with nothing changed.
    auto* space = dynamic_cast<CQOBColorSpace*>(colorSpace);
    if (space == nullptr)
        return false;
    space->SetType(type);
    space->SetBitsPerComponent(bitsPerComponent);
    return true;
}

int32_t ColorSpaceIdOf(IQOBColorSpace* colorSpace)
{
    // 0 stands for no colour space; the draw parameter writer omits its element for that ID.
    return colorSpace != nullptr ? colorSpace->GetID() : 0;
}
