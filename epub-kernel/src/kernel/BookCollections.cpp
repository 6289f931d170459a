/*
 * Turns what the book model has parsed into the tables a host walks: style entries converted from
 * computed styles, image records, font nodes and font data. Fill empties a table and hands over to
 * Extend, which adds only what the model has gained since, so earlier entries stay in place while
 * documents are parsed one by one. The collections own their elements and free them through the
 * release routines below. Font nodes refer to their bytes by id, and the bytes go to a temporary
 * file when the font data is first looked up.
 */
#include "kernel/BookCollections.h"

#include "kernel/KernelCodes.h"
#include "kernel/LayoutContext.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PackagePath.h"
#include "package/PackageRecords.h"
#include "style/FontFaces.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

enum ResourceKind : int32_t { kImages = 0, kFontNodes = 1, kFontData = 2 };

// The colour fields run kind, alpha, red, green, blue, so color[1] = 255 makes the entry opaque.
// The same values answer a lookup that finds no style, through m_default.
__EKSTYLE DefaultStyleEntry()
{
    __EKSTYLE entry{};
    entry.fontStyle = 1;
    entry.fontWeight = 400;
    entry.color[1] = 255;
    return entry;
}

void ReleaseStyleEntry(__EKSTYLE* entry)
{
    delete entry;
}

void ReleaseImage(__EKIMAGEDATA* image)
{
    FreeItemData(image->data);
    delete image;
}

void ReleaseFontNode(__EKFONTNODE* node)
{
    delete[] node->path;
    delete[] node->faceName;
    delete node;
}

// The temporary file goes with its record, so a path handed out by FontDataFile is dead once the
// collection is cleared. The path is kept as UTF-16 for the host and has to be turned back into
// UTF-8 for unlink.
void ReleaseFontData(__EKFONTDATA* data)
{
    if (data->tempPath && data->tempPath[0]) {
        if (const std::optional<std::string> path = platform::Utf16ToUtf8(data->tempPath))
            unlink(path->c_str());
    }
    delete[] data->tempPath;
    FreeItemData(data->data);
    delete data;
}

// Millimetres of a length of `style`, percentages against `reference` pixels.
double Millimetres(EKLayoutContext& context, const EKStyleRecord* style, double reference, const EKLength& length)
{
    return LengthToMillimetres(context, style, reference, length);
}

// The order is top, bottom, left, right, not the clockwise order of CSS. One reference serves all
// four edges, so a percentage at the top or bottom also counts against the page width.
void FillEdges(EKLayoutContext& context, const EKStyleRecord* style, double reference, const EKBoxEdges& edges,
               double out[4])
{
    out[0] = Millimetres(context, style, reference, edges.top);
    out[1] = Millimetres(context, style, reference, edges.bottom);
    out[2] = Millimetres(context, style, reference, edges.left);
    out[3] = Millimetres(context, style, reference, edges.right);
}

}  // namespace

// The default entry is a member and not an element, so Clear never passes it to ReleaseStyleEntry.
// Find and Current return it instead of null.
CJOVStyleTable::CJOVStyleTable() : m_default(DefaultStyleEntry()), m_entries(ReleaseStyleEntry, &m_default) {}

int32_t CJOVStyleTable::Fill(EKBookModel* model, EKLayoutContext& context)
{
    m_entries.Clear();
    // Extend starts at this index; without the reset it would skip the styles whose entries were
    // just released.
    m_filled = 0;
    return Extend(model, context);
}

int32_t CJOVStyleTable::Extend(EKBookModel* model, EKLayoutContext& context)
{
    if (!model)
        return 1;
    const double* rect = context.SelectedPageRect();
    // fabs accepts the two corners in either order. The width is in pixels because percentages are
    // resolved in pixels before they become millimetres or font-size multiples.
    const double width = MillimetresToPixels(context, std::fabs(rect[2] - rect[0]));
    try {
        const std::vector<EKStyleRecord*>& computed = model->styles.computed;
        // The index moves on only after a style has been dealt with, so after a memory shortage
        // the next Extend takes up the style that failed. Null slots are counted as taken.
        for (; m_filled < computed.size(); ++m_filled) {
            const EKStyleRecord* style = computed[m_filled];
            if (!style)
                continue;
            auto* entry = new __EKSTYLE(DefaultStyleEntry());
            entry->id = style->id;
            const double fontPixels = FontSizePixels(context, style);
            if (const EKFontGroup* font = style->font) {
                // Only the first family is passed on. The entry stores the pointer and
                // ReleaseStyleEntry does not free it, so the computed style must outlive the
                // table.
                entry->fontFamily = font->families.empty() ? nullptr : font->families.front().GetText();
                // Pixels become points, 72 to the inch: 16 pixels at 96 dpi give 16 * 72 / 96 =
                // 12.
                entry->fontSize = fontPixels * 72 / context.dpi;
                entry->color[0] = font->color.kind;
                entry->color[1] = font->color.alpha;
                entry->color[2] = font->color.red;
                entry->color[3] = font->color.green;
                entry->color[4] = font->color.blue;
                entry->fontStyle = font->style;
                entry->fontWeight = font->weight;
                const EKLength& height = font->lineHeight;
                // The host gets line height as a multiple of the font size. Units 3 and 5 already
                // are multiples, unit 6 is a percentage (150 gives 1.5), and other lengths are
                // resolved to pixels and divided: 24 pixels at a 16 pixel font also give 1.5.
                if (height.unit == 3 || height.unit == 5)
                    entry->lineHeight = height.value;
                else if (height.unit == 6)
                    entry->lineHeight = height.value / 100;
                else
                    entry->lineHeight = fontPixels > 0 ? ResolveLength(context, style, 0, height) / fontPixels : 0;
                // Anything below single spacing is raised to 1, which also covers the 0 that
                // stands in when the font size is 0.
                entry->lineHeight = std::max(entry->lineHeight, 1.0);
            }
            if (const EKTextGroup* text = style->text) {
                entry->textAlign = text->align < 0 ? 1 : text->align;
                const EKLength& indent = text->indent;
                // The indent is a multiple of the font size too. A percentage counts against the
                // page width: 5 percent of 800 pixels is 40, which at a 16 pixel font gives 2.5.
                if (indent.unit == 6)
                    entry->firstLineIndent = fontPixels > 0 ? indent.value * width / 100 / fontPixels : 0;
                else if (indent.unit == 3 || indent.unit == 5)
                    entry->firstLineIndent = indent.value;
                else
                    entry->firstLineIndent = fontPixels > 0 ? ResolveLength(context, style, width, indent) / fontPixels : 0;
            }
            if (const EKBoxGroup* box = style->box) {
                entry->width = Millimetres(context, style, width, box->width);
                entry->height = Millimetres(context, style, width, box->height);
            }
            if (style->margin)
                FillEdges(context, style, width, *style->margin, entry->margins);
            if (style->padding)
                FillEdges(context, style, width, *style->padding, entry->paddings);
            // Add releases the entry itself when it throws, so the handler below has nothing to
            // delete.
            m_entries.Add(entry->id, entry);
        }
    } catch (const std::bad_alloc&) {
        return EK_E_NO_MEMORY;
    }
    return EK_OK;
}

CJOVStructureDoc::CJOVStructureDoc(EKLayoutContext* context)
    : m_context(context)
{
}

void CJOVStructureDoc::SetHyphenation(int32_t value)
{
    if (m_context)
        m_context->hyphenation = value;
}

CJOVResource::CJOVResource(std::string workingFolder)
    : m_workingFolder(std::move(workingFolder)),
      m_images(ReleaseImage),
      m_fontNodes(ReleaseFontNode),
      m_fontData(ReleaseFontData)
{
}

int32_t CJOVResource::Fill(EKBookModel* model)
{
    m_images.Clear();
    // The key map holds plain pointers to nodes of m_fontNodes. It must be emptied along with
    // them, or FindOrMakeFontNode would return a deleted node.
    m_fontKeys.clear();
    m_fontNodes.Clear();
    m_fontData.Clear();
    return Extend(model);
}

int32_t CJOVResource::Extend(EKBookModel* model)
{
    if (!model)
        return 1;
    try {
        for (const auto& [name, family] : model->fontFamilies) {
            for (const auto& face : family->faces) {
                // These collections have no default element, so Find gives null for an unknown id.
                // That lets every Extend walk the whole model again and add only the new faces.
                if (m_fontNodes.Find(face->id))
                    continue;
                auto* node = new __EKFONTNODE{};
                node->id = face->id;
                node->familyName = face->familyName;
                node->genericFamily = face->generic;
                node->style = face->style;
                node->weight = face->weight;
                node->hasFiles = face->hasFiles ? 1 : 0;
                if (!face->files.empty()) {
                    // A null first file is reported as a memory shortage. The node is in no
                    // collection yet and has to be released by hand.
                    if (!face->files.front()) {
                        ReleaseFontNode(node);
                        return EK_E_NO_MEMORY;
                    }
                    auto* data = new __EKFONTDATA{};
                    // Only the first file of a face is loaded. Its bytes get an id of their own,
                    // which the node keeps so that FontDataFile can find them later.
                    data->id = model->NextId();
                    data->data = LoadItem(model, face->files.front()->href.GetText());
                    node->fontDataId = data->id;
                    m_fontData.Add(data->id, data);
                }
                m_fontNodes.Add(node->id, node);
            }
        }
        for (const auto& [path, image] : model->images) {
            // Several paths may share one image id; the first one met makes the record. Images
            // without a manifest item have nothing to load.
            if (!image.item || m_images.Find(image.imageId))
                continue;
            auto* record = new __EKIMAGEDATA{};
            record->imageId = image.imageId;
            record->data = LoadItem(model, image.item->href.GetText());
            m_images.Add(record->imageId, record);
        }
    } catch (const std::bad_alloc&) {
        return EK_E_NO_MEMORY;
    }
    return EK_OK;
}

// The visit of m_images fixes the return type for all three collections, so a visitor must return
// the same type for each; this is why Current converts to void*.
template <typename Visit>
auto CJOVResource::WithCollection(int32_t kind, Visit visit) -> decltype(visit(m_images))
{
    if (kind == kImages)
        return visit(m_images);
    if (kind == kFontNodes)
        return visit(m_fontNodes);
    if (kind == kFontData)
        return visit(m_fontData);
    // An unknown kind gives false for Next, null for Current and nothing for First.
    return decltype(visit(m_images))();
}

void CJOVResource::First(int32_t kind)
{
    WithCollection(kind, [](auto& collection) { collection.Reset(); });
}

bool CJOVResource::Next(int32_t kind)
{
    return WithCollection(kind, [](auto& collection) { return collection.Next(); });
}

void* CJOVResource::Current(int32_t kind)
{
    return WithCollection(kind, [](auto& collection) -> void* { return collection.Current(); });
}

// `kind` is only read. Looking up font data has a side effect: it writes the temporary file if
// there is none, and tries again on the next lookup if that failed.
void* CJOVResource::Find(int32_t id, int32_t* kind)
{
    if (!kind)
        return nullptr;
    if (*kind == kImages)
        return m_images.Find(id);
    if (*kind == kFontNodes)
        return m_fontNodes.Find(id);
    if (*kind != kFontData)
        return nullptr;
    __EKFONTDATA* data = m_fontData.Find(id);
    if (data && !data->tempPath)
        WriteTempFile(data);
    return data;
}

// The font's bytes in a new file "EK......" of the working folder, made with
// mode 0600 by mkstemp and written through its descriptor: no name is ever
// reserved, released and opened again.
void CJOVResource::WriteTempFile(__EKFONTDATA* data)
{
    // tempPath stays null here, which FontDataFile passes on as "no file".
    if (m_workingFolder.empty() || !data->data || !data->data->data)
        return;
    std::error_code ec;
    int fd = -1;
    const std::string path = platform::CreateTempFile(m_workingFolder, "EK", ec, &fd);
    if (path.empty())
        return;
    const uint8_t* bytes = data->data->data;
    std::size_t left = data->data->size;
    bool written = true;
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // result of 0 ends it as a failure, since repeating it might never finish.
        const ssize_t n = write(fd, bytes, left);
        if (n <= 0) {
            written = false;
            break;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    // close stands first in the condition so that the descriptor is closed even after a failed
    // write. An error from close also makes the file count as unwritten.
    written = close(fd) == 0 && written;
    const std::optional<std::u16string> wide = written ? platform::Utf8ToUtf16(path) : std::nullopt;
    if (!wide) {
        unlink(path.c_str());
        return;
    }
    // Without throwing, a memory shortage only means that this lookup has no file; the file is
    // removed because no record would ever name it.
    data->tempPath = new (std::nothrow) char16_t[wide->size() + 1];
    if (!data->tempPath) {
        unlink(path.c_str());
        return;
    }
    std::memcpy(data->tempPath, wide->c_str(), (wide->size() + 1) * sizeof(char16_t));
}

const char16_t* CJOVResource::FontDataFile(const __EKFONTNODE* node)
{
    if (!node || node->fontDataId == 0)
        return nullptr;
    int32_t kind = kFontData;
    const auto* data = static_cast<__EKFONTDATA*>(Find(node->fontDataId, &kind));
    return data ? data->tempPath : nullptr;
}

__EKFONTNODE* CJOVResource::FindOrMakeFontNode(EKBookModel* model, int32_t hostId, const char16_t* path,
                                               const char16_t* faceName, int32_t weight, int32_t style)
{
    if (!model || (hostId == 0 && (!path || !faceName)))
        return nullptr;
    // The last field separates a missing face name from an empty one, as both are stored as an
    // empty string.
    const FontKey key{hostId, style, weight, faceName ? std::u16string(faceName) : std::u16string(), faceName != nullptr};
    if (const auto found = m_fontKeys.find(key); found != m_fontKeys.end())
        return found->second;
    auto* node = new __EKFONTNODE{};
    node->id = model->NextId();
    node->style = style;
    node->weight = weight;
    // A host id that names a node with font data wins over `path`: the new node takes that node's
    // temporary file and shares its font data id, so the bytes are not loaded twice.
    const __EKFONTNODE* named = hostId != 0 ? m_fontNodes.Find(hostId) : nullptr;
    const char16_t* file = named && named->fontDataId != 0 ? FontDataFile(named) : path;
    if (named && named->fontDataId != 0)
        node->fontDataId = named->fontDataId;
    node->path = file ? DuplicateText(file) : nullptr;
    node->faceName = faceName ? DuplicateText(faceName) : nullptr;
    if ((file && !node->path) || (faceName && !node->faceName)) {
        ReleaseFontNode(node);
        throw std::bad_alloc();
    }
    // familyName shares the buffer of faceName, and ReleaseFontNode therefore frees only faceName.
    node->familyName = node->faceName;
    m_fontNodes.Add(node->id, node);
    m_fontKeys.emplace(key, node);
    return node;
}
