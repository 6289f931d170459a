// pdfprobe data: the data objects of a page with its font and image maps, as JSON.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hul/Document.h"
#include "hul/HULDataObjs.h"
#include "hul/PdfDib.h"
#include "hul/PdfFontManager.h"
#include "hul/PdfFontTables.h"

namespace {

// A bitmap as ", KEY: {...}": header values, palette entries as "rrggbb",
// the size of the rows and the rows in hex; nothing without a header.
void Bitmap(const char* key, const std::vector<uint8_t>& header, const std::vector<uint8_t>& bits)
{
    // A header too short to hold the struct, an empty one included, leaves the key out of the JSON
    // altogether, so a reader has to treat it as optional.
    if (header.size() < sizeof(PdfDibHeader))
        return;
    PdfDibHeader dib;
    // Copied out instead of cast in place, since a byte vector promises no alignment for the
    // struct.
    std::memcpy(&dib, header.data(), sizeof dib);
    std::printf(", \"%s\": {\"width\": %d, \"height\": %d, \"bitCount\": %d, \"palette\": [", key, dib.width,
                dib.height, dib.bitCount);
    // The palette follows the header directly, four bytes an entry with blue first, so the indexes
    // run backwards to give red first: the bytes 00 80 ff 00 print as "ff8000". A tail of fewer
    // than four bytes is ignored.
    for (size_t at = sizeof dib; at + 4 <= header.size(); at += 4)
        std::printf("%s\"%02x%02x%02x\"", at > sizeof dib ? ", " : "", header[at + 2], header[at + 1], header[at]);
    std::printf("], \"size\": %zu, \"hex\": \"", bits.size());
    // The high half of a byte comes first, so 0xA5 becomes "a5". The digits are gathered in one
    // string and written in a single call, as there can be two for each byte of a large bitmap.
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bits.size() * 2);
    for (const uint8_t b : bits) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    std::fwrite(hex.data(), 1, hex.size(), stdout);
    std::printf("\"}");
}

std::string Escape(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // Six characters and the terminator fit, because a char16_t never needs more than four
            // hex digits.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Starts with a comma, as Bitmap does, so some member must already stand in the JSON object before
// the call. A count of 0 gives an empty array.
void Numbers(const char* key, const double* values, int count)
{
    std::printf(", \"%s\": [", key);
    for (int i = 0; i < count; ++i)
        std::printf("%s%.4f", i ? ", " : "", values[i]);
    std::printf("]");
}

// Prints a list of data objects as JSON, calling itself for the lists nested in patterns, shading
// groups and forms. States, patterns and forms are told apart by address and numbered in the order
// they are met. The maps last as long as the printer, so a number means the same record at any
// depth; use one printer for a whole page, and keep the objects alive while it runs.
class DataPrinter {
public:
    // Also the entry for nested lists, so it writes a bare array and leaves the key before it to
    // the caller. An empty list comes out as [].
    void Objects(const CHULDataObjs& objects)
    {
        std::printf("[");
        for (int32_t i = 0; i < objects.GetCount(); ++i) {
            std::printf(i ? ",\n" : "\n");
            Object(*objects.GetAt(i));
        }
        std::printf("]");
    }

private:
    int32_t StateIndex(const HUL_DATA_STATE* state)
    {
        // try_emplace leaves a known state's number alone. A new state gets the map's size from
        // before the insertion, so the numbers run 0, 1, 2 without gaps.
        const auto [it, added] = m_states.try_emplace(state, static_cast<int32_t>(m_states.size()));
        return it->second;
    }

    // The list carries no count here, so it is walked to its end; a null head gives 0.
    void Lines(const __HULLINE* line)
    {
        int32_t count = 0;
        for (; line != nullptr; line = line->next)
            ++count;
        std::printf(", \"lines\": %d", count);
    }

    // A pattern record in full where it is first used, later by its number.
    void Pattern(const char* key, const HUL_DATA_OBJ& object)
    {
        // The cast is unchecked: whatever fillPattern or strokePattern points to must really be a
        // pattern record.
        const auto& pattern = static_cast<const HUL_DATA_PATTERN_OBJ&>(object);
        const auto [it, added] = m_patterns.try_emplace(&object, static_cast<int32_t>(m_patterns.size()));
        std::printf(", \"%s\": {\"pattern\": %d", key, it->second);
        // The pattern is already in the map before its own objects are printed. If one of them
        // uses the same pattern again, only the number is written and the recursion ends there.
        if (added) {
            Numbers("cell", pattern.cell, 4);
            Numbers("matrix", pattern.matrix, 6);
            std::printf(", \"objects\": ");
            Objects(pattern.objects);
        }
        std::printf("}");
    }

    // Writes the members common to the kinds first, then those of the one kind. The kind member
    // has no comma before it, which lets the helpers that begin with a comma follow in any order.
    // Each cast in the switch trusts kind to match the record's real type.
    void Object(const HUL_DATA_OBJ& object)
    {
        std::printf("{\"kind\": %d", object.kind);
        Numbers("box", object.box, 4);
        Numbers("ctm", object.ctm, 6);
        // The state's values are repeated with each object that uses it; the index shows which
        // objects share one state record.
        if (object.state != nullptr) {
            const HUL_DATA_STATE& s = *object.state;
            std::printf(", \"state\": %d, \"fill\": [%d, %d, %d], \"stroke\": [%d, %d, %d], \"width\": %.4f",
                        StateIndex(object.state), s.fill[0], s.fill[1], s.fill[2], s.stroke[0], s.stroke[1],
                        s.stroke[2], s.lineWidth);
            Numbers("dash", s.dash, 3);
            // Of the clip just its kind and the number of its objects are shown; the objects
            // themselves are not descended into.
            if (s.clip != nullptr) {
                std::printf(", \"clip\": {\"kind\": %d, \"objects\": %d}", s.clip->kind,
                            s.clip->objects.GetCount());
            }
        }
        if (object.fillPattern != nullptr)
            Pattern("fillPattern", *object.fillPattern);
        if (object.strokePattern != nullptr)
            Pattern("strokePattern", *object.strokePattern);
        switch (object.kind) {
        case HUL_DATA_TEXT: {
            const auto& text = static_cast<const HUL_DATA_TEXT_OBJ&>(object);
            std::printf(", \"origins\": [");
            for (size_t g = 0; g < text.glyphs.size(); ++g)
                std::printf("%s[%.4f, %.4f]", g ? ", " : "", text.glyphs[g].x, text.glyphs[g].y);
            std::printf("]");
            // The string Escape returns is a temporary, which lives until the printf call is
            // finished, so passing its c_str() is valid.
            std::printf(", \"text\": \"%s\", \"glyphs\": %zu, \"font\": %d, \"render\": %d, \"colour\": [%d, %d, %d]",
                        Escape(text.text).c_str(), text.glyphs.size(), text.fontObjectNumber, text.renderMode,
                        text.fill[0], text.fill[1], text.fill[2]);
            break;
        }
        case HUL_DATA_IMAGE: {
            const auto& image = static_cast<const HUL_DATA_IMAGE_OBJ&>(object);
            std::printf(", \"image\": %d, \"width\": %d, \"height\": %d, \"mask\": %d", image.objectNumber,
                        image.width, image.height, image.maskKind);
            // Either bitmap may be missing from the output, as Bitmap writes nothing when the
            // header is too short.
            Bitmap("pixels", image.header, image.bits);
            Bitmap("maskPixels", image.maskHeader, image.maskBits);
            break;
        }
        case HUL_DATA_PATH: {
            const auto& path = static_cast<const HUL_DATA_PATH_OBJ&>(object);
            std::printf(", \"paint\": %d, \"rule\": %d", path.paintRole, path.fillRule);
            Lines(path.lines);
            break;
        }
        case HUL_DATA_AXIAL: {
            const auto& axial = static_cast<const HUL_DATA_AXIAL_OBJ&>(object);
            Numbers("start", axial.start, 2);
            Numbers("end", axial.end, 2);
            std::printf(", \"extend\": %d, \"colours\": [%d, %d, %d, %d, %d, %d]", axial.extend,
                        axial.function.startColor[0], axial.function.startColor[1], axial.function.startColor[2],
                        axial.function.endColor[0], axial.function.endColor[1], axial.function.endColor[2]);
            break;
        }
        case HUL_DATA_RADIAL: {
            const auto& radial = static_cast<const HUL_DATA_RADIAL_OBJ&>(object);
            Numbers("centre0", radial.centre0, 2);
            Numbers("centre1", radial.centre1, 2);
            std::printf(", \"radii\": [%.4f, %.4f], \"eccentricity\": %.4f, \"rotation\": %.4f", radial.radius0,
                        radial.radius1, radial.eccentricity, radial.rotation);
            break;
        }
        // The vertices lie in one flat array with six values for each, so 18 values are reported
        // as 3 vertices.
        case HUL_DATA_MESH:
            std::printf(", \"vertices\": %zu", static_cast<const HUL_DATA_MESH_OBJ&>(object).vertices.size() / 6);
            break;
        case HUL_DATA_SHADING_GROUP: {
            const auto& group = static_cast<const HUL_DATA_SHADING_GROUP_OBJ&>(object);
            std::printf(", \"font\": %d, \"size\": %.4f, \"code\": %d, \"objects\": ", group.objectNumber,
                        group.value, group.key);
            Objects(group.objects);
            break;
        }
        case HUL_DATA_FORM: {
            const auto& form = static_cast<const HUL_DATA_FORM_OBJ&>(object);
            // Records drawn again share the first drawing's nested list.
            const HUL_DATA_OBJ* first = form.objects.GetAt(0);
            // A nested list is recognised by the address of its first object. Two records with the
            // same first object print as "group": 0, "shared": false and then "group": 0,
            // "shared": true. Unlike a pattern, the list is printed in full both times.
            const auto [it, added] = m_forms.try_emplace(first, static_cast<int32_t>(m_forms.size()));
            std::printf(", \"group\": %d, \"shared\": %s, \"objects\": ", it->second, added ? "false" : "true");
            Objects(form.objects);
            break;
        }
        // Other kinds show just the common members written above.
        default:
            break;
        }
        std::printf("}");
    }

    std::map<const HUL_DATA_STATE*, int32_t> m_states;
    std::map<const HUL_DATA_OBJ*, int32_t> m_forms;
    std::map<const HUL_DATA_OBJ*, int32_t> m_patterns;
};

}  // namespace

// Returns 0 on success, 2 for a page number out of range, before anything is printed, and 1 when
// GetPageData reports failure. In that last case the JSON is still completed, with "ok" false and
// whatever the containers hold.
int ShowData(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CHULDataObjs objects;
    CHULFontResMap fonts;
    CHULImageResMap images;
    CPdfFontTables tables;  // the standard fonts' widths
    // The substitutes of fonts not embedded, as the initialised kernel finds them.
    CPdfFontManager manager;
    // A manager that is already installed is kept in use; the local one steps in only when there
    // is none. It must be in place before GetPageData runs.
    const bool ownManager = PdfGetFontManager() == nullptr;
    if (ownManager)
        PdfSetFontManager(&manager);
    CDLPage* page = doc->GetPageAt(pageNumber - 1);
    const bool ok = page->GetPageData(&objects, &fonts, &images);
    std::printf("{\"ok\": %s, \"objects\": ", ok ? "true" : "false");
    DataPrinter printer;
    printer.Objects(objects);
    std::printf(",\n\"fonts\": [");
    // Marks the first entry of each array below, as the map loops have no index to decide on the
    // comma; it is set back to true before each later array.
    bool first = true;
    for (const auto& [number, font] : *fonts.GetMap()) {
        std::printf("%s{\"object\": %d, \"name\": \"%s\", \"embedded\": %d, \"type\": %d, \"family\": \"%s\"",
                    first ? "" : ", ", number, Escape(font->baseName).c_str(), font->embedded, font->fontType,
                    Escape(font->familyName).c_str());
        std::printf(", \"sizes\": [%d, %d, %d]", font->sizes[0], font->sizes[1], font->sizes[2]);
        // The substitute members appear only for a font that is not embedded, so their absence is
        // normal.
        if (!font->embedded)
            std::printf(", \"substitute\": \"%s\", \"substituteFile\": \"%s\", \"substituted\": %d",
                        Escape(font->substituteFace).c_str(),
                        Escape(std::u16string(font->substituteFile.begin(), font->substituteFile.end())).c_str(),
                        font->substituted);
        std::printf("}");
        first = false;
    }
    std::printf("],\n\"images\": [");
    first = true;
    for (const auto& [number, image] : *images.GetMap()) {
        std::printf("%s{\"object\": %d, \"width\": %d, \"height\": %d, \"bits\": %d, \"mask\": %d",
                    first ? "" : ", ", number, image->width, image->height, image->bitsPerComponent, image->isMask);
        Bitmap("pixels", image->header, image->bits);
        std::printf("}");
        first = false;
    }
    // Where each annotation's appearance went: data objects first .. first + count - 1.
    std::printf("],\n\"annotContent\": [");
    first = true;
    // The second and fourth rect values are swapped on output: {10, 700, 60, 650} prints as [10,
    // 650, 60, 700]. The first index counts from 0, in the order of the "objects" array above.
    for (const CDLPageAnnotContent& group : page->GetAnnotContent()) {
        std::printf("%s{\"kind\": %d, \"rect\": [%g, %g, %g, %g], \"first\": %d, \"count\": %d}", first ? "" : ", ",
                    group.kind, group.rect[0], group.rect[3], group.rect[2], group.rect[1], group.first, group.count);
        first = false;
    }
    std::printf("]}\n");
    // The global pointer must not outlive the local manager it points to, so it is cleared before
    // the return. A manager that was there beforehand is left alone.
    if (ownManager)
        PdfSetFontManager(nullptr);
    return ok ? 0 : 1;
}

// Prints one line for each page instead of the full JSON. Returns 1 if GetPageData failed for at
// least one page, otherwise 0.
int ShowPagesData(CDLDoc* doc)
{
    bool ok = true;
    for (int32_t i = 0; i < doc->GetPageCount(); ++i) {
        CDLPage* page = doc->GetPageAt(i);
        CHULDataObjs objects;
        // The call stands left of && so that it still runs after an earlier page has failed; with
        // ok first, the remaining pages would be skipped and their counts lost. The font and image
        // maps are not needed here, hence the nulls.
        ok = page->GetPageData(&objects, nullptr, nullptr) && ok;
        std::printf("page %d objects %d appearances %zu\n", i + 1, objects.GetCount(), page->GetAnnotContent().size());
        // Releasing comes after the line is printed, since the line still reads the page's
        // annotation content. It also keeps the data of the pages from piling up over a long
        // document.
        page->ReleasePageData();
    }
    return ok ? 0 : 1;
}
