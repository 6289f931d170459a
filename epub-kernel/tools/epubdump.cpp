// epubdump: prints what the EPUB kernel reads from a book's package.
//   epubdump --package book.epub   manifest, spine, metadata, guide, cover
//                                  candidates, NCX tree, outline, state codes
//   epubdump --item book.epub NAME the bytes of one item as LoadItem reads them
//   epubdump --css sheet.css       the rules of a style sheet: as parsed, then
//                                  as filed (selectors, groups, sheet and order)
//   epubdump --pieces book.epub    each spine item's pieces, anchors, title and
//                                  the joined text of its text runs
//   epubdump --styles book.epub    the style table of the opened book
//   epubdump --resources book.epub [FOLDER]  font nodes, font data (with their
//                                  "EK" files in FOLDER) and images
//   epubdump --pages book.epub [WIDTH HEIGHT MARGIN POINTS]  paginates (page
//                                  and margin in mm, base font size in points)
//                                  and prints every page's items and structure
//                                  records, then the outline and link targets
// Text is printed as UTF-8 with \n, \r, \t and \\ escaped; "-" stands for none.
#include "PageHost.h"
#include "StyleDump.h"
#include "jov/IJOVCallBackManager.h"
#include "jov/IJOVResource.h"
#include "jov/JOVKernel.h"
#include "kernel/JOVBook.h"
#include "kernel/BookCollections.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PageDocument.h"
#include "style/StyleRecord.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads a book or a style sheet through the kernel and prints it as plain text lines, one dump per
// run, chosen by the first argument. The entry point starts the kernel, hands the remaining
// arguments to one dump and shuts the kernel down afterwards. A book dump creates its book, loads
// it, goes on to opening and pagination as far as it needs them, prints through the small helpers
// here and deletes the book as its last step, since what it prints is reached through that book.
// Text goes through the escaping helper, so a line break inside a title cannot split a record.
std::string Escaped(const char16_t* text)
{
    // A null pointer prints as "-", while an empty string prints as nothing, so the two stay apart
    // in the output.
    if (!text)
        return "-";
    // When the conversion gives no value, the whole text is replaced by a single "?".
    std::string utf8 = platform::Utf16ToUtf8(text).value_or("?");
    std::string out;
    // Going byte by byte is enough here: the bytes of a multi-byte UTF-8 character are all 0x80 or
    // above, so none of them can match the four cases.
    for (char c : utf8) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        // The backslash is doubled so that a backslash followed by an n in the text prints as \\n
        // and is not taken for an escaped line feed.
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Escaped(const CWideString& text)
{
    return Escaped(text.GetText());
}

// Spine entries, link targets and cover candidates may all lack an item; the null is turned into
// "-" here so callers need no test of their own.
std::string HrefOf(const ManifestItem* item)
{
    return item ? Escaped(item->href) : "-";
}

// A failed conversion yields an empty string and no error, so a caller passes the empty text on
// and sees the failure only in what the kernel answers.
std::u16string Wide(const char* utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

void PrintManifest(EKBookModel& model)
{
    // By href, as the items' texts sort.
    std::vector<ManifestItem*> items;
    // Collects pointers, not items, so that the sort below leaves the manifest's own order as it
    // is.
    for (std::size_t i = 0; i < model.manifest.Size(); ++i)
        items.push_back(&model.manifest.At(i));
    // Compares UTF-16 units by value over the stored length, without regard to numbers or
    // language: "Text/10.html" comes before "Text/2.html" because '1' is less than '2'.
    std::sort(items.begin(), items.end(), [](const ManifestItem* a, const ManifestItem* b) {
        return std::u16string_view(a->href.GetText(), static_cast<std::size_t>(a->href.GetLength())) <
               std::u16string_view(b->href.GetText(), static_cast<std::size_t>(b->href.GetLength()));
    });
    std::printf("manifest %zu\n", items.size());
    for (const ManifestItem* item : items) {
        std::string ids;
        // One item can be filed under several ids; they are joined with commas, as in "a,b", and
        // an item without ids prints "-".
        for (const std::u16string_view id : model.manifest.IdsOf(item)) {
            if (!ids.empty())
                ids += ',';
            // The view carries a length but promises no terminating zero, which Escaped needs, so
            // it is copied into a string first.
            ids += Escaped(std::u16string(id).c_str());
        }
        std::printf("item href=%s kind=%d spine=%d ids=%s\n", Escaped(item->href).c_str(), item->kind,
                    item->spinePosition, ids.empty() ? "-" : ids.c_str());
    }
    std::printf("spine %zu\n", model.spine.size());
    // Positions are printed from 1. A null entry and an entry without an item both print "-", so
    // the numbering has no gaps.
    for (std::size_t i = 0; i < model.spine.size(); ++i)
        std::printf("entry %zu %s\n", i + 1, HrefOf(model.spine[i] ? model.spine[i]->item : nullptr).c_str());
}

void PrintMetadata(IJOVBook* book)
{
    // The order is fixed by the numbers MetadataMember takes: name 0 goes with member 1 and name
    // 19 with member 20. Moving a name here would label the wrong value.
    static const char* const kNames[20] = {
        "title",    "language", "subject", "creator", "author",      "publisher", "identifier",
        "kind8",    "kind9",    "description", "coverage", "source", "date",      "rights",
        "contributor", "type",  "format",  "relation", "builder",    "builder_version",
    };
    BookMetadata* metadata = book->GetMetadata();
    std::printf("metadata %s\n", metadata ? "20" : "-");
    if (!metadata)
        return;
    // MetadataMember gives a pointer to member, applied to the record with ->*, so one loop covers
    // all twenty fields without naming them.
    for (int i = 0; i < 20; ++i)
        std::printf("meta %d %s=%s\n", i + 1, kNames[i], Escaped(metadata->*MetadataMember(i + 1)).c_str());
}

// Starts with a blank and ends without a line feed, because callers print it in the middle or at
// the end of their own line.
void PrintLink(const HrefLink& link)
{
    // Empty href and fragment are tested here because Escaped gives "-" only for a null pointer.
    // An href with target=- is a link that has no manifest item attached.
    std::printf(" href=%s target=%s fragment=%s", link.href.IsEmpty() ? "-" : Escaped(link.href).c_str(), HrefOf(link.target).c_str(),
                link.fragment.IsEmpty() ? "-" : Escaped(link.fragment).c_str());
}

void PrintGuideAndCovers(EKBookModel& model)
{
    std::printf("guide %zu\n", model.guide.size());
    for (const auto& reference : model.guide) {
        std::printf("ref kind=%d title=%s", reference->kind,
                    reference->title.IsEmpty() ? "-" : Escaped(reference->title).c_str());
        PrintLink(reference->link);
        std::printf("\n");
    }
    // The names stand in the order of the model's covers array and are paired with it by index, so
    // a change to the candidates' order must be made here too.
    static const char* const kCovers[EK_COVER_CANDIDATES] = {"guide-image", "guide", "meta", "page-by-id",
                                                             "image-by-id"};
    for (int i = 0; i < EK_COVER_CANDIDATES; ++i)
        std::printf("cover %s=%s\n", kCovers[i], HrefOf(model.covers[i]).c_str());
}

// The navigation tree is stored flat, each point directly followed by its descendants, with end as
// the index just past them. The range first to last holds the siblings of one level and everything
// below them.
void PrintNavPoints(const std::vector<NavPointRecord>& points, std::size_t first, std::size_t last, int depth)
{
    // Steps from sibling to sibling by jumping to end. With points 0 to 3 and end 3 on point 0,
    // points 1 and 2 are left to the recursion and the loop goes on at 3. Taking at least at + 1
    // keeps the loop moving when end does not lie beyond the point itself.
    for (std::size_t at = first; at < last; at = std::max<std::size_t>(points[at].end, at + 1)) {
        const NavPointRecord& record = points[at];
        std::printf("nav %d label=%s", depth, Escaped(record.label).c_str());
        PrintLink(record.link);
        std::printf(" order=%d seq=%d\n", record.playOrder, record.sequence);
        // The child range is cut to last so that a point whose end reaches past its parent's range
        // cannot print points that belong further up. A leaf gives an empty range, which ends the
        // recursion.
        PrintNavPoints(points, at + 1, std::min<std::size_t>(record.end, last), depth + 1);
    }
}

template <typename Level>
void PrintOutline(Level* level, int depth)
{
    // Level is the outline itself at depth 0 and an element below that; both offer FirstChild and
    // NextChild. NextChild is asked of the parent and takes the child just visited.
    for (IEPKOutlineElem* element = level->FirstChild(); element; element = level->NextChild(element)) {
        const EKLinkTarget* target = element->GetTarget();
        // An element without a target, such as a plain heading, prints spine 0 and fragment "-".
        std::printf("outline %d title=%s spine=%d fragment=%s\n", depth, Escaped(element->GetTitle()).c_str(),
                    target ? target->spinePosition : 0, target ? Escaped(target->fragment).c_str() : "-");
        PrintOutline(element, depth + 1);
    }
}

// Calls Load, Open and Paginate in turn and prints each return code beside the book's state. The
// later stages are called even after a failed one, so the output also shows how the kernel answers
// them then.
int DumpPackage(const char* path)
{
    const std::u16string epub = Wide(path);
    IJOVBook* book = JOV_CreateFile(epub.c_str(), nullptr);
    if (!book) {
        std::fprintf(stderr, "epubdump: no book\n");
        return 2;
    }
    auto* jovBook = static_cast<CJOVBook*>(book);
    const int32_t load = book->Load(nullptr, nullptr);
    std::printf("state load %d %d\n", load, jovBook->State());
    // The model is printed before Open runs, so these lines show what Load alone has read.
    if (EKBookModel* model = jovBook->Model(); model && load == 0) {
        PrintManifest(*model);
        PrintMetadata(book);
        PrintGuideAndCovers(*model);
        std::printf("ncx %s\n", model->ncxPath ? Escaped(*model->ncxPath).c_str() : "-");
        PrintNavPoints(model->navigation, 0, model->navigation.size(), 0);
    }
    const int32_t open = book->Open(0);
    std::printf("state open %d %d\n", open, jovBook->State());
    if (IEPKOutline* outline = book->GetOutline())
        PrintOutline(outline, 0);
    const int32_t paginate = book->Paginate();
    std::printf("state paginate %d %d\n", paginate, jovBook->State());
    JOV_DeleteFile(book);
    // Only Load decides the exit code; failures of Open and Paginate show in the state lines
    // alone.
    return load == 0 ? 0 : 1;
}

// Writes the bytes unescaped and prints no state line, so that standard output holds the item and
// nothing else. Returns 2 without a book, and 1 when loading fails, the item is not found or the
// write falls short.
int DumpItem(const char* path, const char* name)
{
    const std::u16string epub = Wide(path);
    IJOVBook* book = JOV_CreateFile(epub.c_str(), nullptr);
    if (!book)
        return 2;
    int status = 1;
    if (book->Load(nullptr, nullptr) == 0) {
        const std::u16string item = Wide(name);
        if (EKItemData* data = book->LoadItem(item.c_str())) {
            // With an element size of 1, fwrite returns a byte count that can be compared with the
            // size directly. An empty item compares 0 with 0 and counts as success.
            status = std::fwrite(data->data, 1, data->size, stdout) == data->size ? 0 : 1;
            // The data is given back to the book it came from, and this has to happen before the
            // book is deleted.
            book->FreeItemData(&data);
        }
    }
    JOV_DeleteFile(book);
    return status;
}

// Loads and opens the book at `path`, runs `dump` on its model; 1 when Load fails.
template <typename Dump>
int WithOpenedBook(const char* path, const char* folder, Dump dump)
{
    const std::u16string epub = Wide(path);
    // A missing folder is passed to the kernel as null below, not as an empty string; this local
    // only keeps the converted text alive for the call.
    const std::u16string work = folder ? Wide(folder) : std::u16string();
    IJOVBook* book = JOV_CreateFile(epub.c_str(), folder ? work.c_str() : nullptr);
    if (!book)
        return 2;
    auto* jovBook = static_cast<CJOVBook*>(book);
    // The dumps read what Open parsed: every document, however long the book.
    jovBook->SetStreamMode(CJOVBook::kStreamNever);
    const int32_t load = book->Load(nullptr, nullptr);
    // Here and in the printed line, -1 means that Open was not tried because Load failed.
    const int32_t open = load == 0 ? book->Open(0) : -1;
    std::printf("state load %d open %d\n", load, open);
    // The dump also runs when Open has failed, so each dump must cope with documents, tables or
    // resources that are absent.
    if (load == 0 && jovBook->Model())
        dump(*book, *jovBook->Model());
    JOV_DeleteFile(book);
    return load == 0 ? 0 : 1;
}

// Prints one line per piece: the common fields, then those that belong to the payload's real type,
// then those of the style groups that are present.
void PrintPiece(const EKPiece& piece)
{
    std::printf("piece %d kind=%d tag=%d flags=0x%x para=%d style=%d", piece.index, piece.kind, piece.tag,
                static_cast<unsigned>(piece.flags), piece.paragraph, piece.style ? piece.style->id : 0);
    // The payload's class, not the piece kind, selects the branch. A piece without a payload is
    // fine: dynamic_cast of a null pointer gives null, so every branch is passed over.
    if (const auto* run = dynamic_cast<const EKRunContent*>(piece.payload.get())) {
        if (piece.kind == EK_PIECE_TEXT)
            std::printf(" text=%s", Escaped(run->text).c_str());
        // Image and link are tested separately and not as alternatives, so a linked image prints
        // both and a linked text run prints its text and its link.
        if (run->image)
            std::printf(" image=%s id=%d", Escaped(run->image->path).c_str(), run->image->imageId);
        if (run->link)
            std::printf(" link=%s target=%d", Escaped(run->link->href).c_str(), run->link->target);
    } else if (const auto* cell = dynamic_cast<const EKCellRecord*>(piece.payload.get())) {
        std::printf(" colspan=%d rowspan=%d", cell->colspan, cell->rowspan);
    } else if (const auto* clear = dynamic_cast<const EKClearRecord*>(piece.payload.get())) {
        std::printf(" clear=%d", clear->clear);
    } else if (const auto* table = dynamic_cast<const EKTableRecord*>(piece.payload.get())) {
        std::printf(" border=%g frame=%d rules=%d", table->border.value, table->frame, table->rules);
    } else if (const auto* frameset = dynamic_cast<const EKFramesetRecord*>(piece.payload.get())) {
        std::printf(" cols=%zu rows=%zu", frameset->columns.size(), frameset->rows.size());
    }
    // Each style group is a pointer that may be null. A missing group leaves its fields out of the
    // line, which differs from printing them as 0.
    if (const EKStyleRecord* style = piece.style) {
        if (style->font)
            std::printf(" weight=%d font-style=%d", style->font->weight, style->font->style);
        if (style->text)
            std::printf(" align=%d white-space=%d", style->text->align, style->text->whiteSpace);
        if (style->box)
            std::printf(" display=%d float=%d", style->box->display, style->box->floating);
    }
    std::printf("\n");
}

int DumpPieces(const char* path)
{
    return WithOpenedBook(path, nullptr, [](IJOVBook&, EKBookModel& model) {
        for (std::size_t i = 0; i < model.spine.size(); ++i) {
            const SpineEntry* entry = model.spine[i];
            std::printf("item %zu %s state=%d\n", i + 1, entry->item ? Escaped(entry->item->href).c_str() : "-",
                        entry->state);
            const EKPageDocument* document = entry->document;
            // A spine item without a parsed document gets its item line only, with no title,
            // anchors or text.
            if (!document)
                continue;
            std::printf("title %s\n", Escaped(document->title).c_str());
            CWideString text;
            for (const auto& piece : document->pieces) {
                PrintPiece(*piece);
                // Only text pieces add to the joined text, and nothing is put between them, so the
                // end of one paragraph runs straight into the start of the next.
                if (const auto* run = dynamic_cast<const EKRunContent*>(piece->payload.get());
                    run && piece->kind == EK_PIECE_TEXT)
                    text += run->text;
            }
            for (const auto& [id, index] : document->anchors)
                std::printf("anchor %s %d\n", Escaped(id.c_str()).c_str(), index);
            std::printf("text %s\n", Escaped(text).c_str());
        }
    });
}

int DumpStyles(const char* path)
{
    return WithOpenedBook(path, nullptr, [](IJOVBook& book, EKBookModel&) {
        IJOVStructureDoc* structure = book.GetStructureDoc();
        IJOVStyleTable* table = structure ? structure->GetStyleTable() : nullptr;
        if (!table)
            return;
        // First places the cursor before the first entry; Next then moves it and tells whether an
        // entry is there. Current may be read only after a Next that returned true, a pattern the
        // resource and page walks share.
        table->First();
        while (table->Next()) {
            const __EKSTYLE* s = table->Current();
            std::printf("style %d align=%d indent=%g line-height=%g family=%s size=%g font-style=%d weight=%d "
                        "colour=%d,%d,%d,%d,%d width=%g height=%g margins=%g,%g,%g,%g paddings=%g,%g,%g,%g\n",
                        s->id, s->textAlign, s->firstLineIndent, s->lineHeight, Escaped(s->fontFamily).c_str(),
                        s->fontSize, s->fontStyle, s->fontWeight, s->color[0], s->color[1], s->color[2], s->color[3],
                        s->color[4], s->width, s->height, s->margins[0], s->margins[1], s->margins[2], s->margins[3],
                        s->paddings[0], s->paddings[1], s->paddings[2], s->paddings[3]);
        }
    });
}

int DumpResources(const char* path, const char* folder)
{
    // The optional folder goes to the kernel when the book is created. The number given to each
    // cursor call picks the table: 1 for font nodes, 2 for font data, 0 for images.
    return WithOpenedBook(path, folder, [](IJOVBook& book, EKBookModel&) {
        IJOVResource* resource = book.GetResource();
        if (!resource)
            return;
        resource->First(1);
        while (resource->Next(1)) {
            const auto* node = static_cast<const __EKFONTNODE*>(resource->Current(1));
            std::printf("fontnode %d family=%s generic=%d style=%d weight=%d files=%d data=%d\n", node->id,
                        Escaped(node->familyName).c_str(), node->genericFamily, node->style, node->weight,
                        node->hasFiles, node->fontDataId);
        }
        resource->First(2);
        // The ids are gathered in one complete walk and looked up afterwards, so no Find call
        // falls into the middle of a cursor walk.
        std::vector<int32_t> ids;
        while (resource->Next(2))
            ids.push_back(static_cast<const __EKFONTDATA*>(resource->Current(2))->id);
        for (int32_t id : ids) {
            // Find takes the kind by address, so it is set anew for each id and nothing a call may
            // store there carries over to the next.
            int32_t kind = 2;
            const auto* data = static_cast<const __EKFONTDATA*>(resource->Find(id, &kind));
            std::printf("fontdata %d size=%u file=%s\n", data->id, data->data ? data->data->size : 0,
                        Escaped(data->tempPath).c_str());
        }
        resource->First(0);
        while (resource->Next(0)) {
            const auto* image = static_cast<const __EKIMAGEDATA*>(resource->Current(0));
            std::printf("image %d size=%u\n", image->imageId, image->data ? image->data->size : 0);
        }
        // Pushes the buffered lines out while the book still exists; it is deleted as soon as this
        // function returns.
        std::fflush(stdout);
    });
}

void PrintColour(const int32_t* c, int n)
{
    // The comma is written before every value but the first, so 1, 2 and 3 print as 1,2,3. The
    // caller supplies the count: 4 for a text run, 5 for a path's stroke or fill.
    for (int k = 0; k < n; ++k)
        std::printf("%s%d", k ? "," : "", c[k]);
}

// Finishes the line PrintPageItems has begun and supplies its line feed. An internal link prints
// as position and fragment, for example "link 3:note", or "link 3:-" when it leads to no
// particular fragment.
void PrintItem(const EKPageItem& item)
{
    std::printf(" struct %u", item.structureId);
    if (item.internalLink)
        std::printf(" link %d:%s", item.internalLink->spinePosition,
                    item.internalLink->fragment ? Escaped(item.internalLink->fragment).c_str() : "-");
    if (item.externalLink)
        std::printf(" href %s", Escaped(item.externalLink).c_str());
    std::printf("\n");
}

void PrintPageItems(IJOVPage* page)
{
    page->First();
    while (page->Next()) {
        const EKPageItem* item = page->Current();
        // The kind is the only sign of what the payload points to, and the casts below are
        // unchecked, so each kind must stay paired with its own structure.
        if (item->kind == EK_ITEM_TEXT) {
            const auto* run = static_cast<const EKTextRun*>(item->payload);
            // The characters are taken by count, one UTF-16 unit for each glyph counted, and not
            // up to a terminator. A run without characters prints an empty pair of quotes.
            const std::u16string text = run->characters ? std::u16string(run->characters, static_cast<std::size_t>(run->glyphCount))
                                                        : std::u16string();
            std::printf("text %d font %u size %.2f charset %u colour %u:", run->id, run->fontId, run->fontSize,
                        run->charset, run->colorKind);
            PrintColour(run->color, 4);
            std::printf(" glyphs %d \"%s\" at", run->glyphCount, Escaped(text.c_str()).c_str());
            // Origins may be missing; the test in the loop condition then leaves the list after
            // "at" empty.
            for (int32_t k = 0; run->origins && k < run->glyphCount; ++k)
                std::printf(" %.3f,%.3f", run->origins[k][0], run->origins[k][1]);
        } else if (item->kind == EK_ITEM_IMAGE) {
            const auto* box = static_cast<const EKImageBox*>(item->payload);
            std::printf("image %d box %.3f %.3f %.3f %.3f image %u", box->id, box->x, box->y, box->width, box->height,
                        box->imageId);
        } else if (item->kind == EK_ITEM_PATH) {
            const auto* shape = static_cast<const EKPathShape*>(item->payload);
            std::printf("path %d stroke %u:", shape->id, shape->stroke);
            PrintColour(shape->strokeColor, 5);
            std::printf(" fill %u:", shape->fill);
            PrintColour(shape->fillColor, 5);
            std::printf(" rule %d dash %d width %.3f points", shape->fillRule, shape->dashStyle, shape->lineWidth);
            // Each point prints as its operation, a colon and its coordinates, in drawing order.
            for (int32_t k = 0; k < shape->pointCount; ++k)
                std::printf(" %d:%.3f,%.3f", shape->points[k].op, shape->points[k].x, shape->points[k].y);
        }
        // Called for every kind, so an item of a kind not handled above still prints its structure
        // id and ends its line.
        PrintItem(*item);
    }
}

template <typename Level>
void PrintResolvedOutline(Level* level, int depth)
{
    // The same walk as in PrintOutline, but run after pagination, when targets can carry a page
    // and a position. An element without a target prints zeros.
    for (IEPKOutlineElem* e = level->FirstChild(); e; e = level->NextChild(e)) {
        const EKLinkTarget* t = e->GetTarget();
        std::printf("outline %d \"%s\" resolved %d spine %d page %d at %.3f,%.3f\n", depth,
                    Escaped(e->GetTitle()).c_str(), e->IsResolved() ? 1 : 0, t ? t->spinePosition : 0,
                    t ? t->page : 0, t ? t->x : 0, t ? t->y : 0);
        PrintResolvedOutline(e, depth + 1);
    }
}

int DumpPages(const char* path, char** settings)
{
    const std::u16string epub = Wide(path);
    IJOVBook* book = JOV_CreateFile(epub.c_str(), nullptr);
    if (!book)
        return 2;
    // The host is handed to Load by address and so has to outlive the book; it does, because the
    // book is deleted before this function returns.
    CPageHost host;
    const int32_t load = book->Load(nullptr, &host);
    // Without settings the book keeps its own page values. The four texts are width, height,
    // margin and font size: "150 200 10 12" gives the rectangle 0, 0, 150, 200, a margin of 10 on
    // all four sides and a base size of 12. A text that is not a number becomes 0.
    if (settings) {
        const double width = std::strtod(settings[0], nullptr), height = std::strtod(settings[1], nullptr);
        const double margin = std::strtod(settings[2], nullptr);
        const double rect[4] = {0, 0, width, height};
        const double margins[4] = {margin, margin, margin, margin};
        book->SetMargins(margins);
        book->SetPageRect(rect);
        book->SetBaseFontSize(std::strtod(settings[3], nullptr));
    }
    // Open and Paginate each run only if the stage before returned 0; a stage that was skipped is
    // reported as -1.
    const int32_t open = load == 0 ? book->Open(0) : -1;
    const int32_t paginate = open == 0 ? book->Paginate() : -1;
    std::printf("state load %d open %d paginate %d pages %d\n", load, open, paginate, book->CountPages());
    // Sorts the structure records by page in a single walk, keeping their order within a page, so
    // that each page's records can be printed right after its items.
    std::map<int32_t, std::vector<const __EKPIECE*>> records;
    if (IJOVStructureDoc* structure = book->GetStructureDoc()) {
        structure->First();
        while (structure->Next())
            records[structure->Current()->page].push_back(structure->Current());
    }
    // Pages count from 1. A page without structure records simply gets an empty list from the map.
    for (int32_t n = 1; n <= book->CountPages(); ++n) {
        std::printf("page %d\n", n);
        PrintPageItems(book->GetPage(n));
        for (const __EKPIECE* r : records[n]) {
            std::printf("structure %d style %d flags 0x%x new %u break %d items", r->id, r->styleId,
                        static_cast<unsigned>(r->elementFlags), r->newElement, r->breakMark);
            for (int32_t k = 0; k < r->itemIdCount; ++k)
                std::printf(" %d", r->itemIds[k]);
            std::printf("\n");
        }
    }
    auto* jovBook = static_cast<CJOVBook*>(book);
    if (jovBook->Model()) {
        // GetSpineItemFirstPage counts spine items from 1, so the loop runs up to and including
        // the size.
        for (std::size_t i = 1; i <= jovBook->Model()->spine.size(); ++i)
            std::printf("spine %zu first page %d\n", i, book->GetSpineItemFirstPage(static_cast<int32_t>(i)));
    }
    if (IEPKOutline* outline = book->GetOutline())
        PrintResolvedOutline(outline, 0);
    for (const EKLinkTarget* target : jovBook->LinkTargets())
        std::printf("target spine %d fragment %s page %d at %.3f,%.3f\n", target->spinePosition,
                    target->fragment ? Escaped(target->fragment).c_str() : "-", target->page, target->x, target->y);
    JOV_DeleteFile(book);
    // This one test covers all three stages, because paginate stays -1 when Load or Open has
    // failed.
    return paginate == 0 ? 0 : 1;
}

}  // namespace

// Exit codes are 0 for success, 1 for a book dump that failed and 2 for a kernel that does not
// start, a book that cannot be created or wrong arguments. For --css the result of DumpStyleSheet
// is passed through as it is.
int main(int argc, char** argv)
{
    if (JOV_Initialize(nullptr) != 0) {
        std::fprintf(stderr, "epubdump: the kernel does not initialise\n");
        return 2;
    }
    // Stays 2 when no option matches, so a usage error needs no assignment of its own.
    int status = 2;
    // The argument count is tested before the option text, so argv[1] is read only when it exists,
    // and a known option with the wrong number of arguments falls through to the usage text.
    if (argc == 3 && std::strcmp(argv[1], "--package") == 0)
        status = DumpPackage(argv[2]);
    else if (argc == 4 && std::strcmp(argv[1], "--item") == 0)
        status = DumpItem(argv[2], argv[3]);
    else if (argc == 3 && std::strcmp(argv[1], "--css") == 0)
        status = DumpStyleSheet(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "--pieces") == 0)
        status = DumpPieces(argv[2]);
    else if (argc == 3 && std::strcmp(argv[1], "--styles") == 0)
        status = DumpStyles(argv[2]);
    else if ((argc == 3 || argc == 7) && std::strcmp(argv[1], "--pages") == 0)
        status = DumpPages(argv[2], argc == 7 ? argv + 3 : nullptr);
    else if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--resources") == 0)
        status = DumpResources(argv[2], argc == 4 ? argv[3] : nullptr);
    else
        std::fprintf(stderr, "usage: epubdump --package book.epub | --item book.epub NAME | --css sheet.css |"
                             " --pieces book.epub | --styles book.epub | --resources book.epub [FOLDER] |"
                             " --pages book.epub [WIDTH HEIGHT MARGIN POINTS]\n");
    // Each dump has deleted its book by the time it returns, so no book is left when the kernel is
    // shut down.
    JOV_Destroy();
    return status;
}
