// The PDF engine's page objects: the data objects of a page drawn into the
// output page in their order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ConvertCallbacks.h"
#include "core/DocBuilder.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "engines/pdf/PdfEngine.h"
#include "engines/pdf/PdfImagePixels.h"
#include "engines/pdf/PdfPageReader.h"
#include "hul/HULMatrix.h"
#include "hul/HULKernel.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// The key of the picture of an image object without a stencil mask.
std::string PdfObjectPictureKey(int32_t objectNumber, int32_t maskKind)
{
    std::string key = "pdf ";
    key += std::to_string(objectNumber);
    key += ' ';
    key += std::to_string(maskKind);
    return key;
}

// What names an image's coded picture: an image object by its number, an
// inline image by its page and the number the kernel gave equal inline images
// of that page; then its mask kind and, for a stencil, the fill colour it
// paints.
std::string PdfPictureKey(const HUL_DATA_IMAGE_OBJ& image, int32_t page)
{
    // Appended piece by piece: GCC 12 warns falsely on "text" + std::to_string().
    if (image.objectNumber > 0 && image.maskKind != 1)
        return PdfObjectPictureKey(image.objectNumber, image.maskKind);
    std::string key;
    if (image.objectNumber > 0) {
        key = "pdf ";
        key += std::to_string(image.objectNumber);
    } else if (image.inlineImage > 0) {
        key = "inline ";
        key += std::to_string(page);
        key += ' ';
        key += std::to_string(image.inlineImage);
    } else {
        return {};
    }
    key += ' ';
    key += std::to_string(image.maskKind);
    if (image.maskKind == 1 && image.state)
        for (int32_t k = 0; k < 3; ++k) {
            key += ' ';
            key += std::to_string(image.state->fill[k]);
        }
    return key;
}

// Nested forms and shading groups deeper than this are left out.
constexpr int32_t kPdfMaxNesting = 32;
// The page reader wrote the records on another core, so drawing asks for
// them before it reaches them: the record kPdfRecordLookAhead on, the first
// glyphs of the text kPdfTextLookAhead on, and while drawing a glyph the
// one kPdfGlyphLookAhead on (a text's glyphs are an allocation of their own).
constexpr int32_t kPdfRecordLookAhead = 2;
constexpr int32_t kPdfTextLookAhead = 1;
constexpr size_t kPdfGlyphLookAhead = 4;
constexpr size_t kPdfFirstGlyphsAhead = 4;

// Asks for the cache lines of `bytes` bytes at `start` (a hint only).
void PdfPrefetch(const void* start, size_t bytes)
{
    const auto* first = static_cast<const char*>(start);
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + bytes - 1);
}

// A JPEG image passed through holds at most this many bytes; a decoded one
// at most this many pixels.
constexpr int64_t kPdfMaxJpegBytes = int64_t(256) << 20;
constexpr int64_t kPdfMaxImagePixels = int64_t(1) << 26;
// The decoded pixels of pictures waiting for the pool, at most.
constexpr size_t kPdfPendingPixelBytes = size_t(4) << 20;
// The pages after the one being drawn whose pictures may start early.
constexpr size_t kPdfPicturePagesAhead = 2;
// Unsupported-feature kinds of NoteUnsupportedFeature.
constexpr int32_t kFeatureShadings = 0, kFeaturePatterns = 1, kFeatureRenderModes = 4;
// HUL_DATA_FONT::fontType of fonts drawn by glyph procedures.
constexpr int32_t kPdfType3Font = 3;

int32_t PdfAlpha(double alpha)
{
    if (!(alpha >= 0.0))
        return 0;
    return alpha >= 1.0 ? 255 : static_cast<int32_t>(std::lround(alpha * 255.0));
}

int32_t PdfChannel(int32_t value)
{
    return std::clamp(value, 0, 255);
}

// Appends the UTF-16 units of a scalar value at `out`; returns the end.
char16_t* AppendUtf16(uint32_t value, char16_t* out)
{
    if (value >= 0x10000 && value <= 0x10FFFF) {
        value -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else if (value < 0x10000 && (value < 0xD800 || value > 0xDFFF)) {
        *out++ = static_cast<char16_t>(value);
    }
    return out;
}

}  // namespace

void CGLADocManager::ToBook(double x, double y, double* bx, double* by) const
{
    const double dx = replay[0] * x + replay[2] * y + replay[4];
    const double dy = replay[1] * x + replay[3] * y + replay[5];
    *bx = dx * userUnit * kPdfPointToBook;
    *by = -dy * userUnit * kPdfPointToBook;
}

std::unique_lock<std::mutex> CGLADocManager::LockKernel()
{
    return pageReader ? std::unique_lock<std::mutex>(pageReader->KernelLock()) : std::unique_lock<std::mutex>();
}

void CGLADocManager::ReleasePageData(const PdfPageData& data)
{
    if (!data.page)
        return;
    if (pageReader) {
        pageReader->Release(data.page);
        return;
    }
    HUL_ReleaseReadPage(data.page);
}

void CGLADocManager::PreparePage(const PdfPageData& data)
{
    // A glyph a font first shows on this page is in the registry's list
    // since the page was parsed: the reader read what the page added.
    for (const auto& [objectNumber, count] : data.registered) {
        const auto found = fonts.find(objectNumber);
        if (found == fonts.end() || !found->second->program)
            continue;
        FontRecord& record = *found->second;
        record.placesPage = pagesRead;
        const auto added = data.addedGlyphs.find(objectNumber);
        if (added != data.addedGlyphs.end())
            AddRegisteredPlaces(record, added->second.first, added->second.glyphs);
    }
}

int32_t CGLADocManager::DrawPage(PdfPageData& data, CZulPageBuilder* page)
{
    CDLPage* source = data.page;
    const double* box = source->HasCropBox() ? source->GetCropBox() : source->GetMediaBox();
    userUnit = source->GetUserUnit() > 0.0 && std::isfinite(source->GetUserUnit()) ? source->GetUserUnit() : 1.0;
    double width = 0.0, height = 0.0;
    PdfPageSizeInBook(box, source->GetRotate(), userUnit, &width, &height);
    page->SetPageBoxes(QOBRect{0.0, 0.0, width, height});

    ++pagesRead;
    currentSource = source;
    currentPage = page;
    pageFonts = &data.fonts;
    pageRegistered = &data.registered;
    std::fill_n(replay, 6, 0.0);
    replay[0] = replay[3] = 1.0;
    formsDrawn.clear();
    drawnPage = &data;
    pageTaken.store(data.number, std::memory_order_relaxed);
    PreparePage(data);
    StartPagePictures(data);
    DrawObjects(data.objects, 0);
    DropEarlyPictures(data.number);
    AddPageLinks(data, page);
    drawnPage = nullptr;
    currentPage = nullptr;
    currentSource = nullptr;
    pageFonts = nullptr;
    pageRegistered = nullptr;
    formsDrawn.clear();
    clips.clear();
    // The page's records are drawn: one page's data at a time.
    ReleasePageData(data);
    return data.parsed ? QUIR_OK : QUIR_E_PDF_PAGE;
}

void CGLADocManager::DrawObjects(const CHULDataObjs& objects, int32_t depth)
{
    if (depth > kPdfMaxNesting)
        return;
    // Text continues only text drawn just before it, at this level.
    lastText = {};
    for (int32_t k = 0; k < objects.GetCount(); ++k) {
        if (const HUL_DATA_OBJ* ahead = objects.GetAt(k + kPdfRecordLookAhead))
            PdfPrefetch(ahead, sizeof(HUL_DATA_TEXT_OBJ));
        if (const HUL_DATA_OBJ* next = objects.GetAt(k + kPdfTextLookAhead); next && next->kind == HUL_DATA_TEXT) {
            const auto& glyphs = static_cast<const HUL_DATA_TEXT_OBJ*>(next)->glyphs;
            if (!glyphs.empty())
                PdfPrefetch(glyphs.data(), std::min(glyphs.size(), kPdfFirstGlyphsAhead) * sizeof(HUL_DATA_GLYPH));
        }
        const HUL_DATA_OBJ* object = objects.GetAt(k);
        if (!object)
            continue;
        if (object->kind != HUL_DATA_TEXT)
            lastText = {};
        switch (object->kind) {
        case HUL_DATA_TEXT:
            DrawText(*static_cast<const HUL_DATA_TEXT_OBJ*>(object));
            break;
        case HUL_DATA_PATH:
            DrawPath(*static_cast<const HUL_DATA_PATH_OBJ*>(object));
            break;
        case HUL_DATA_IMAGE:
            DrawImage(*static_cast<const HUL_DATA_IMAGE_OBJ*>(object));
            break;
        case HUL_DATA_FORM:
            DrawForm(*static_cast<const HUL_DATA_FORM_OBJ*>(object), depth);
            break;
        case HUL_DATA_SHADING_GROUP:
            if (!IsUnpaintedGlyph(objects, k))
                DrawGroup(*static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(object), depth);
            break;
        case HUL_DATA_AXIAL:
        case HUL_DATA_RADIAL:
        case HUL_DATA_MESH:
                    if (!DrawShading(*object))
                NoteUnsupportedFeature(kFeatureShadings);
            break;
        case HUL_DATA_PATTERN:
            NoteUnsupportedFeature(kFeaturePatterns);
            break;
        default:
            break;
        }
    }
    lastText = {};
}

void CGLADocManager::DrawForm(const HUL_DATA_FORM_OBJ& form, int32_t depth)
{
    const HUL_DATA_OBJ* firstChild = form.objects.GetAt(0);
    if (!firstChild)
        return;
    const auto [first, added] = formsDrawn.try_emplace(firstChild, &form);
    if (added) {
        DrawObjects(form.objects, depth + 1);
        return;
    }
    // Drawn again: the records carry the first drawing's placement.
    double inverse[6], step[6];
    if (!HULInvertMatrix(first->second->ctm, inverse))
        return;
    HULMultiplyMatrix(inverse, form.ctm, step);
    double saved[6];
    std::copy_n(replay, 6, saved);
    HULMultiplyMatrix(step, saved, replay);
    DrawObjects(form.objects, depth + 1);
    std::copy_n(saved, 6, replay);
}

bool CGLADocManager::IsUnpaintedGlyph(const CHULDataObjs& objects, int32_t index)
{
    // A shown string's glyph groups come before its text record, which has the render mode.
    const auto* glyph = static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(objects.GetAt(index));
    if (!glyph || !glyph->hasMatrix)
        return false;
    for (int32_t k = index + 1; k < objects.GetCount(); ++k) {
        const HUL_DATA_OBJ* next = objects.GetAt(k);
        if (!next)
            return false;
        if (next->kind == HUL_DATA_SHADING_GROUP && static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(next)->hasMatrix)
            continue;
        const auto* text = next->kind == HUL_DATA_TEXT ? static_cast<const HUL_DATA_TEXT_OBJ*>(next) : nullptr;
        return text && text->fontObjectNumber == glyph->objectNumber && text->renderMode % 4 == 3;
    }
    return false;
}

void CGLADocManager::DrawGroup(const HUL_DATA_SHADING_GROUP_OBJ& group, int32_t depth)
{
    if (!group.hasMatrix) {
        DrawObjects(group.objects, depth + 1);
        return;
    }
    // A Type 3 glyph: its procedure's records, in glyph space, placed by the matrix.
    double saved[6];
    std::copy_n(replay, 6, saved);
    HULMultiplyMatrix(group.matrix, saved, replay);
    bool finite = true;
    for (double value : replay)
        finite = finite && std::isfinite(value);
    if (finite)
        DrawObjects(group.objects, depth + 1);
    std::copy_n(saved, 6, replay);
}

int32_t CGLADocManager::Place(IQOBGraphicRef* reference, IQOBGraphicUnit* unit, IQOBDrawParam* param,
                             const HUL_DATA_STATE* state, bool inPageResources)
{
    if (!reference) {
        ++objectFailures;
        return QUIR_E_NO_OBJECT;
    }
    reference->SetGraphicUnit(unit);
    if (param)
        reference->SetDrawParam(param);
    if (state && state->clip)
        if (IQOBClip* clip = GetClip(*state->clip))
            reference->SetClip(clip);
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    if (inPageResources)
        currentPage->AddPageResource(unit);
    return currentPage->AddContent(reference);
}

void CGLADocManager::DrawText(const HUL_DATA_TEXT_OBJ& text)
{
    const int32_t mode = text.renderMode;
    if (mode >= 4)
        NoteUnsupportedFeature(kFeatureRenderModes);  // the clip the text makes is left out
    if (mode == 7 || mode < 0 || text.glyphs.empty())
        return;
    FontRecord* record = GetFont(text.fontObjectNumber, text.faceName);
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    double size = std::fabs(text.fontSizeY) > 0.0 ? std::fabs(text.fontSizeY) : std::fabs(text.fontSizeX);
    size *= userUnit * std::sqrt(std::fabs(replay[0] * replay[3] - replay[1] * replay[2]));
    if (!std::isfinite(size) || size <= 0.0)
        size = 1.0;
    const int32_t paint = mode % 4;
    const double alpha = text.state ? (paint == 1 ? text.state->strokeAlpha : text.state->fillAlpha) : 1.0;
    const int32_t* colour = paint == 1 ? text.stroke : text.fill;
    IQOBDrawParam* param = record ? currentPage->GetColor(PdfAlpha(alpha), PdfChannel(colour[0]),
                                                          PdfChannel(colour[1]), PdfChannel(colour[2]))
                                  : nullptr;
    const bool continued = record && lastText.object && lastText.font == record && lastText.size == size &&
                           lastText.paint == paint && lastText.param == param && lastText.state == text.state;
    auto* object = continued                ? lastText.object
                   : record && factory ? static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT))
                                           : nullptr;
    if (!object) {
        lastText = {};
        ++objectFailures;
        return;
    }
    if (!continued) {
        object->SetFontSize(size);
        object->SetFont(record->font);
        object->SetFill(paint == 0 || paint == 2);
        object->SetStroke(paint == 1 || paint == 2);
        // Glyph procedures draw Type 3 text as graphics; the text stays for search.
        const HUL_DATA_FONT* source = pageFonts ? pageFonts->Find(text.fontObjectNumber) : nullptr;
        if (paint == 3 || (source && source->fontType == kPdfType3Font))
            object->SetInvisible(true);
    }

    // One text code per stretch of glyphs on one baseline; with the font's
    // program, one glyph transform per glyph names its id in the subset.
    std::u16string& run = textRun;
    std::vector<CGTransformRecord>& transforms = textTransforms;
    std::vector<uint32_t>& glyphIds = textGlyphIds;
    run.clear();
    transforms.clear();
    glyphIds.clear();
    // The glyph ids stay where they are while the text is drawn, so that each
    // transform points to its own from the start.
    glyphIds.reserve(text.glyphs.size());
    double runX = 0.0, runY = 0.0, lastX = 0.0, lastY = 0.0;
    const double lineTolerance = std::max(0.5, size * kPdfPointToBook * 0.05);
    const double gapLimit = size * kPdfPointToBook * 2.0;
    auto flush = [&]() {
        if (!run.empty()) {
            TextCodeRecord code{};
            code.text = run.c_str();
            code.x = runX;
            code.y = runY;
            code.transformCount = static_cast<int32_t>(transforms.size());
            code.transforms = transforms.empty() ? nullptr : transforms.data();
            object->AddTextCode(code);
        }
        run.clear();
        transforms.clear();
        glyphIds.clear();
    };
    const size_t glyphCount = text.glyphs.size();
    for (size_t g = 0; g < glyphCount; ++g) {
        const HUL_DATA_GLYPH& glyph = text.glyphs[g];
        if (g + kPdfGlyphLookAhead < glyphCount)
            PdfPrefetch(&text.glyphs[g + kPdfGlyphLookAhead], sizeof(HUL_DATA_GLYPH));
        // Two units at most per value of the glyph; the usual glyph shows one
        // value of one unit.
        char16_t units[2 * std::extent_v<decltype(HUL_DATA_GLYPH::unicode)>];
        char16_t* unitsEnd = units;
        const uint32_t first = glyph.unicode[0];
        if (first >= 0x20 && first < 0xD800 && glyph.unicode[1] == 0) {
            *unitsEnd++ = static_cast<char16_t>(first);
        } else {
            for (uint32_t value : glyph.unicode) {
                if (value == 0)
                    break;
                if (value >= 0x20)
                    unitsEnd = AppendUtf16(value, unitsEnd);
            }
        }
        const std::u16string_view characters(units, static_cast<size_t>(unitsEnd - units));
        if (characters.empty())
            continue;
        double x = 0.0, y = 0.0;
        ToBook(glyph.x, glyph.y, &x, &y);
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        const bool continues = !run.empty() && std::fabs(y - lastY) <= lineTolerance && x >= lastX - lineTolerance &&
                               x - lastX <= gapLimit;
        if (!continues) {
            flush();
            runX = x;
            runY = y;
        }
        if (const uint32_t id = SubsetGlyphId(*record, glyph.glyphId)) {
            glyphIds.push_back(id);
            transforms.push_back(CGTransformRecord{static_cast<int32_t>(run.size()),
                                                   static_cast<int32_t>(characters.size()), 1, &glyphIds.back(), 0,
                                                   nullptr});
        }
        lastX = x;
        lastY = y;
        for (char16_t c : characters) {
            run.push_back(c);
            if (!record->used[c]) {
                record->used[c] = true;
                record->codes.push_back(c);
            }
        }
    }
    flush();
    if (continued)
        return;
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    Place(reference, object, param, text.state);
    lastText = {object, record, size, paint, param, text.state};
}

void CGLADocManager::DrawPath(const HUL_DATA_PATH_OBJ& source)
{
    bool fill = source.paintRole == 3 || source.paintRole == 4;
    bool stroke = source.paintRole == 2 || source.paintRole == 4;
    if (fill && source.fillPattern) {
        NoteUnsupportedFeature(kFeaturePatterns);
        fill = false;
    }
    if (stroke && source.strokePattern) {
        NoteUnsupportedFeature(kFeaturePatterns);
        stroke = false;
    }
    if ((!fill && !stroke) || !source.lines)
        return;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* path = factory ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
    auto* param = factory ? static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM)) : nullptr;
    if (!path || !param) {
        ++objectFailures;
        return;
    }
    path->SetFill(fill);
    path->SetStroke(stroke);
    path->SetRule(source.fillRule == 0 ? QOB_RULE_EVEN_ODD : QOB_RULE_DEFAULT);
    if (const HUL_DATA_STATE* state = source.state) {
        const double scale = userUnit * kPdfPointToBook;
        param->SetFillColor(PdfAlpha(state->fillAlpha), PdfChannel(state->fill[0]), PdfChannel(state->fill[1]),
                            PdfChannel(state->fill[2]));
        param->SetStrokeColor(PdfAlpha(state->strokeAlpha), PdfChannel(state->stroke[0]),
                              PdfChannel(state->stroke[1]), PdfChannel(state->stroke[2]));
        const double width = state->lineWidth * scale;
        param->SetLineWidth(std::isfinite(width) && width >= 0.0 ? width : 0.0);
        param->SetLineCap(std::clamp(state->lineCap, 0, 2));
        param->SetLineJoin(std::clamp(state->lineJoin, 0, 2));
        // Books before 1.2 hold no miter limit: their strokes keep the default.
        if (GetQUIRVersion(options) >= 2 && std::isfinite(state->miterLimit) && state->miterLimit >= 1.0)
            param->SetMiterLimit(state->miterLimit);
        if (state->dash[0] > 0.0 && std::isfinite(state->dash[0]) && std::isfinite(state->dash[1])) {
            const double off = state->dash[1] > 0.0 ? state->dash[1] : state->dash[0];
            const double dash[2] = {state->dash[0] * scale, off * scale};
            param->SetDash(dash, 2);
            if (state->dash[2] > 0.0 && std::isfinite(state->dash[2]))
                param->SetDashPhase(state->dash[2] * scale);
        }
    }
    if (!AddSegments(source, path))
        return;  // nothing drawn; the objects stay unused
    currentPage->AddPageResource(param);
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    Place(reference, path, param, source.state);
}

bool CGLADocManager::AddSegments(const HUL_DATA_PATH_OBJ& source, IQOBPath* path) const
{
    bool first = true;
    double currentX = 0.0, currentY = 0.0;  // device
    auto point = [this](double x, double y, double* bx, double* by) { ToBook(x, y, bx, by); };
    auto move = [&](double x, double y) {
        double bx, by;
        point(x, y, &bx, &by);
        if (first)
            path->AddStart(bx, by);
        else
            path->AddMove(bx, by);
        first = false;
        currentX = x;
        currentY = y;
    };
    for (const __HULLINE* line = source.lines; line; line = line->next) {
        const double* p = line->points;
        if (__HULLINE::PointCount(line->kind) > 0 && !p)
            continue;
        double b[6];
        switch (line->kind) {
        case HUL_GRAOP_MOVE:
            move(p[0], p[1]);
            break;
        case HUL_GRAOP_LINE:
            if (first)
                move(currentX, currentY);
            point(p[0], p[1], &b[0], &b[1]);
            path->AddLine(b[0], b[1]);
            currentX = p[0];
            currentY = p[1];
            break;
        case HUL_GRAOP_CURVE:
        case HUL_GRAOP_CURVE_V:
        case HUL_GRAOP_CURVE_Y: {
            if (first)
                move(currentX, currentY);
            double c[6];
            if (line->kind == HUL_GRAOP_CURVE) {
                std::copy_n(p, 6, c);
            } else if (line->kind == HUL_GRAOP_CURVE_V) {
                c[0] = currentX, c[1] = currentY, c[2] = p[0], c[3] = p[1], c[4] = p[2], c[5] = p[3];
            } else {
                c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = p[3], c[4] = p[2], c[5] = p[3];
            }
            point(c[0], c[1], &b[0], &b[1]);
            point(c[2], c[3], &b[2], &b[3]);
            point(c[4], c[5], &b[4], &b[5]);
            path->AddCubicBezier(b[0], b[1], b[2], b[3], b[4], b[5]);
            currentX = c[4];
            currentY = c[5];
            break;
        }
        case HUL_GRAOP_RECT: {
            const double x = p[0], y = p[1], w = p[2], h = p[3];
            move(x, y);
            point(x + w, y, &b[0], &b[1]);
            path->AddLine(b[0], b[1]);
            point(x + w, y + h, &b[0], &b[1]);
            path->AddLine(b[0], b[1]);
            point(x, y + h, &b[0], &b[1]);
            path->AddLine(b[0], b[1]);
            path->AddClose(true);
            break;
        }
        case HUL_GRAOP_CLOSE:
            if (!first)
                path->AddClose(true);
            break;
        default:
            break;
        }
    }
    return !first;
}

void CGLADocManager::DrawImage(const HUL_DATA_IMAGE_OBJ& image)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    if (!factory) {
        ++objectFailures;
        return;
    }
    // The image's unit square (top row first) onto the page: image point
    // (u, v) is PDF unit point (u, 1 - v) through the record's matrix.
    double m[6];
    HULMultiplyMatrix(image.ctm, replay, m);
    const double k = userUnit * kPdfPointToBook;
    const double placed[6] = {k * m[0], -k * m[1], -k * m[2], k * m[3], k * (m[2] + m[4]), -k * (m[3] + m[5])};
    float matrix[6];
    for (int32_t i = 0; i < 6; ++i) {
        if (!std::isfinite(placed[i]) || std::fabs(placed[i]) > 1e9)
            return;
        matrix[i] = static_cast<float>(placed[i]);
    }
    // An image object drawn again (on this page or another), or an inline
    // image shown again on its page, is the picture already coded.
    const std::string key = PdfPictureKey(image, pagesRead);
    auto* object = key.empty() ? nullptr : static_cast<IQOBImage*>(builder->FindPicture(key, currentPage));
    if (!object) {
        object = CodeImage(image, key, factory);
        if (!object)
            return;
        if (key.empty() || builder->KeepPicture(key, object, currentPage))
            currentPage->AddPageResource(object);
    }
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (reference)
        reference->SetCTM(matrix);
    Place(reference, object, nullptr, image.state, false);
}

void CGLADocManager::StartPagePictures(const PdfPageData& page)
{
    // The pages parsed already: the pictures the reader started while it
    // parsed them (and this page) were handed over before they were queued.
    std::vector<const PdfPageData*> next;
    if (pageReader)
        next = pageReader->Ready(kPdfPicturePagesAhead);
    TakeKeptPictures();
    StartPagePictures(page, page.objects, 0);
    // The next pages' pictures start beside this page's drawing, in page
    // order, within the same bound of pixels.
    for (const PdfPageData* ready : next)
        StartPagePictures(*ready, ready->objects, 0);
}

void CGLADocManager::StartKeptPicture(int32_t page, int32_t objectNumber, int32_t maskKind,
                                      const HULKeptPageImage& kept)
{
    // Stencils paint the colour of their record; JPEG data may pass through.
    if (maskKind == 1 || page > pageTaken.load(std::memory_order_relaxed) + 1 + int32_t(kPdfPicturePagesAhead) ||
        !pictureCoders || !PdfKeptImageServes(kept, maskKind, kPdfMaxImagePixels))
        return;
    std::string key = PdfObjectPictureKey(objectNumber, maskKind);
    if (!keptPictures.met.insert(key).second ||
        ((maskKind < 2 || maskKind > 4) && HUL_MayPassJpegImage(document, objectNumber)))
        return;
    const size_t bytes = std::max<size_t>(size_t(kept.header->width) * size_t(kept.header->height) * 4, 1);
    auto early = std::make_unique<PendingPicture>();
    early->kept = kept;
    early->use.maskKind = maskKind;
    early->bytes = bytes;
    early->page = page;
    PendingPicture* picture = early.get();
    std::lock_guard hold(keptPictures.lock);
    if (keptPictures.bytes + bytes > kPdfPendingPixelBytes)
        return;
    keptPictures.bytes += bytes;
    keptPictures.started.emplace(std::move(key), std::move(early));
    picture->ticket = pictureCoders->Submit([picture] { CodePicture(*picture); }, 3 * picture->bytes);
}

void CGLADocManager::TakeKeptPictures()
{
    std::lock_guard hold(keptPictures.lock);
    for (auto& [key, picture] : keptPictures.started) {
        const size_t bytes = picture->bytes;
        if (earlyPictures.count(key)) {
            pictureCoders->Wait(picture->ticket);
            continue;
        }
        earlyBytes += bytes;
        earlyPictures.emplace(key, std::move(picture));
    }
    keptPictures.started.clear();
    keptPictures.bytes = 0;
}

void CGLADocManager::StartPagePictures(const PdfPageData& page, const CHULDataObjs& objects, int32_t depth)
{
    if (depth > kPdfMaxNesting)
        return;
    for (int32_t k = 0; k < objects.GetCount(); ++k) {
        const HUL_DATA_OBJ* object = objects.GetAt(k);
        if (object && object->kind == HUL_DATA_FORM) {
            StartPagePictures(page, static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, depth + 1);
            continue;
        }
        if (!object || object->kind != HUL_DATA_IMAGE)
            continue;
        // What CodeImage would code from the kept bitmaps the reader read.
        const auto& image = *static_cast<const HUL_DATA_IMAGE_OBJ*>(object);
        const auto kept = page.keptImages.find(image.objectNumber);
        if (image.width <= 0 || image.height <= 0 || kept == page.keptImages.end() ||
            !PdfKeptImageServes(kept->second, image.maskKind, kPdfMaxImagePixels))
            continue;
        const std::string key = PdfPictureKey(image, pagesRead);
        if (key.empty() || earlyPictures.count(key) || builder->HoldsPicture(key))
            continue;
        // No more pixels wait than the page loop lets wait for the pool.
        const size_t bytes = size_t(kept->second.header->width) * size_t(kept->second.header->height) * 4;
        if (earlyBytes + bytes > kPdfPendingPixelBytes)
            continue;
        auto early = std::make_unique<PendingPicture>();
        early->kept = kept->second;
        early->use.maskKind = image.maskKind;
        const int32_t* fill = image.state ? image.state->fill : nullptr;
        for (int32_t c = 0; c < 3 && fill; ++c)
            early->use.fill[c] = static_cast<uint8_t>(std::clamp(fill[c], 0, 255));
        early->bytes = std::max<size_t>(bytes, 1);
        early->page = page.number;
        if (!pictureCoders)
            pictureCoders = std::make_unique<CPictureCoders>();
        PendingPicture* picture = early.get();
        earlyPictures.emplace(key, std::move(early));
        earlyBytes += picture->bytes;
        picture->ticket = pictureCoders->Submit([picture] { CodePicture(*picture); }, 3 * picture->bytes);
    }
}

void CGLADocManager::CodePicture(PendingPicture& picture)
{
    // Kept bitmaps are filtered as they are where they can be, else joined
    // into RGBA rows first.
    try {
        picture.coded = picture.kept.owner
                            ? PdfKeptImageToPng(picture.kept, picture.use, kPdfMaxImagePixels, &picture.png) ||
                                  (PdfKeptImageRgba(picture.kept, picture.use, kPdfMaxImagePixels, &picture.pixels) &&
                                   PdfRgbaToPng(picture.pixels, &picture.png))
                            : PdfRgbaToPng(picture.pixels, &picture.png);
    } catch (const std::bad_alloc&) {
        picture.coded = false;
    }
    picture.kept = HULKeptPageImage{};
    std::vector<uint8_t>().swap(picture.pixels.pixels);
}

void CGLADocManager::DropEarlyPictures(int32_t page)
{
    for (auto early = earlyPictures.begin(); early != earlyPictures.end();) {
        if (early->second->page > page) {
            ++early;
            continue;
        }
        pictureCoders->Wait(early->second->ticket);
        earlyBytes -= early->second->bytes;
        early = earlyPictures.erase(early);
    }
}

IQOBImage* CGLADocManager::CodeImage(const HUL_DATA_IMAGE_OBJ& image, const std::string& key,
                                     IQOBObjectFactory* factory)
{
    // Plain JPEG data passes through byte for byte; other images, and inline
    // ones, become PNG with the alpha of their masks, coded by the pool.
    std::unique_ptr<PendingPicture> pending;
    if (const auto early = key.empty() ? earlyPictures.end() : earlyPictures.find(key); early != earlyPictures.end()) {
        // Started when the page came: its object is made now, in drawing order.
        pending = std::move(early->second);
        earlyPictures.erase(early);
        earlyBytes -= pending->bytes;
        auto* object = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        if (!object) {
            ++objectFailures;
            pictureCoders->Wait(pending->ticket);
            return nullptr;
        }
        object->SetWidth(image.width);
        object->SetHeight(image.height);
        pending->object = object;
        pendingBytes += pending->bytes;
        pendingPictures.push_back(std::move(pending));
        StorePendingPictures(kPdfPendingPixelBytes);
        return object;
    }
    auto kernel = LockKernel();
    if (image.objectNumber <= 0 || !HUL_GetJpegImageBytes(document, image.objectNumber, kPdfMaxJpegBytes, &jpegBytes)) {
        pending = std::make_unique<PendingPicture>();
        // The bitmaps the page data kept are joined with their mask on the
        // pool; others are decoded here.
        if (image.objectNumber > 0 && HUL_GetKeptPageImage(document, image.objectNumber, &pending->kept) &&
            PdfKeptImageServes(pending->kept, image.maskKind, kPdfMaxImagePixels)) {
            pending->use.maskKind = image.maskKind;
            const int32_t* fill = image.state ? image.state->fill : nullptr;
            for (int32_t k = 0; k < 3 && fill; ++k)
                pending->use.fill[k] = static_cast<uint8_t>(std::clamp(fill[k], 0, 255));
        } else {
            pending->kept = HULKeptPageImage{};
        }
        const bool decoded = pending->kept.owner ||
                             PdfImageRecordRgba(document, currentSource, image, kPdfMaxImagePixels, &pending->pixels);
        if (kernel.owns_lock())
            kernel.unlock();
        if (!decoded) {
            ++imageFailures;
            return nullptr;
        }
    }
    if (kernel.owns_lock())
        kernel.unlock();
    auto* object = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
    if (!object) {
        ++objectFailures;
        return nullptr;
    }
    object->SetWidth(image.width);
    object->SetHeight(image.height);
    if (!pending) {
        QOBNamedBuffer buffer{};
        std::u16string_view(u"jpg").copy(buffer.name, 3);
        buffer.count = static_cast<uint32_t>(jpegBytes.size());
        buffer.data = jpegBytes.data();
        object->SetImageData(&buffer);
        return object;
    }
    if (!pictureCoders)
        pictureCoders = std::make_unique<CPictureCoders>();
    PendingPicture* picture = pending.get();
    picture->object = object;
    const size_t keptPixels = picture->kept.owner ? size_t(picture->kept.header->width) *
                                                        size_t(std::abs(int64_t(picture->kept.header->height))) * 4
                                                  : 0;
    picture->bytes = std::max<size_t>(std::max(picture->pixels.pixels.size(), keptPixels), 1);
    pendingPictures.push_back(std::move(pending));
    pendingBytes += picture->bytes;
    // While it is coded a picture holds about three times its pixels: they,
    // the filtered rows gathered for libdeflate and its output.
    picture->ticket = pictureCoders->Submit([picture] { CodePicture(*picture); }, 3 * picture->bytes);
    // At most 4 MiB of decoded pixels wait: the page loop goes on while a
    // few pictures are coded, without holding more than it did before.
    StorePendingPictures(kPdfPendingPixelBytes);
    return object;
}

void CGLADocManager::StorePendingPictures(size_t keepBytes)
{
    while (!pendingPictures.empty() && pendingBytes > keepBytes) {
        PendingPicture& picture = *pendingPictures.front();
        // Waiting for them all, this thread codes the later ones nobody
        // took while the first is coded elsewhere.
        pictureCoders->Wait(picture.ticket, keepBytes == 0 ? pendingPictures.back()->ticket : picture.ticket);
        if (picture.coded && picture.png.size() <= UINT32_MAX) {
            QOBNamedBuffer buffer{};
            std::u16string_view(u"png").copy(buffer.name, 3);
            buffer.count = static_cast<uint32_t>(picture.png.size());
            buffer.data = picture.png.data();
            picture.object->SetImageData(&buffer);
        } else {
            ++imageFailures;  // the picture keeps no bytes
        }
        pendingBytes -= picture.bytes;
        pendingPictures.pop_front();
    }
}

IQOBClip* CGLADocManager::GetClip(const HUL_DATA_CLIP& source)
{
    // Clipping text (kind 2, and text after the path) is noted where it is drawn.
    const HUL_DATA_OBJ* record = source.objects.GetAt(0);
    if (source.kind != 1 || !record || record->kind != HUL_DATA_PATH)
        return nullptr;
    const auto key = std::make_pair(&source, std::vector<double>(replay, replay + 6));
    if (const auto found = clips.find(key); found != clips.end())
        return found->second;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* path = factory ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
    auto* clip = factory ? static_cast<IQOBClip*>(factory->CreateObject(QOB_KIND_CLIP)) : nullptr;
    const auto& outline = *static_cast<const HUL_DATA_PATH_OBJ*>(record);
    if (!path || !clip || !AddSegments(outline, path)) {
        clips.emplace(key, nullptr);
        return nullptr;
    }
    path->SetFill(true);
    path->SetStroke(false);
    path->SetRule(outline.fillRule == 0 ? QOB_RULE_EVEN_ODD : QOB_RULE_DEFAULT);
    currentPage->AddPageResource(path);
    static constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
    if (clip->AddGraphicUnit(QOB_CLIP_REPLACE, path, kIdentity, nullptr) != 0)
        clip = nullptr;
    else
        currentPage->AddPageResource(clip);
    clips.emplace(key, clip);
    return clip;
}
