// Type 3 fonts: glyph procedures, resources and the extents of FontBBox.
#include <algorithm>
#include <cmath>

#include "hul/PdfFont.h"
#include "hul/PdfNames.h"

// Turns a Type 3 font's FontBBox into its lowest and highest y at size 1, and finds its glyph
// procedures and resources in the font dictionary. The extents are stored only once the whole box
// has proved usable, so a malformed box leaves the earlier values for GetType3Extents to report.
// The two lookups return an empty handle for a value of the wrong type.
void CPDFFont::LoadType3Extents()
{
    CHULObjectHandle bbox = m_dict.DictGet(PdfNames::FontBBox);
    if (bbox.GetType() != PDFOBJ_ARRAY || bbox.ArrayGetCount() != 4)
        return;
    double v[4];
    for (int32_t i = 0; i < 4; ++i) {
        CHULObjectHandle item = bbox.ArrayGetAt(i);
        if (!item.IsNumber() || !std::isfinite(item.GetNumber()))
            return;
        v[i] = item.GetNumber();
    }
    // The y of the box's corners in text space for size 1.
    double low = INFINITY, high = -INFINITY;
    for (double x : {v[0], v[2]})
        for (double y : {v[1], v[3]}) {
            // Both x and y count, since a slanted or turned matrix mixes them. With 0.001 scaling,
            // a box from -200 to 800 gives -0.2 and 0.8.
            double ty = m_matrix[1] * x + m_matrix[3] * y + m_matrix[5];
            low = std::min(low, ty);
            high = std::max(high, ty);
        }
    if (std::isfinite(low) && std::isfinite(high)) {
        m_type3Low = low;
        m_type3High = high;
    }
}

void CPDFFont::GetType3Extents(double* low, double* high) const
{
    *low = m_type3Low;
    *high = m_type3High;
}

CHULObjectHandle CPDFFont::GetCharProc(uint32_t code) const
{
    // The code is bounded to 255 before it indexes m_glyphNames.
    if (m_type != PDFFONT_TYPE3 || code > 255 || m_glyphNames[code].empty())
        return {};
    CHULObjectHandle procs = m_dict.DictGet(PdfNames::CharProcs);
    if (procs.GetType() != PDFOBJ_DICTIONARY)
        return {};
    CHULObjectHandle proc = procs.DictGetResolvedByName(m_glyphNames[code].c_str());
    return proc.GetType() == PDFOBJ_STREAM ? proc : CHULObjectHandle();
}

CHULObjectHandle CPDFFont::GetResources() const
{
    CHULObjectHandle resources = m_dict.DictGet(PdfNames::Resources);
    return resources.GetType() == PDFOBJ_DICTIONARY ? resources : CHULObjectHandle();
}
