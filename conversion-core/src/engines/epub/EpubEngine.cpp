/*
 * Turns an EPUB into document pages by letting the JOV kernel lay the book out and then drawing
 * each laid-out item through the page builder. Convert starts the kernel, creates the book and
 * tears both down again; in between, ConvertBook loads, sets up, opens and paginates it in that
 * order, then draws the chosen pages one at a time. Drawing also gathers piece records, from which
 * the structure is built after the last page. The range in firstPage and lastPage, fixed before
 * drawing, decides through OutputPage which pieces and outline entries are kept.
 */
#include "engines/epub/EpubEngine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/EstimateAdapter.h"
#include "core/FreeTypeHolders.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "base/WideText.h"
#include "engines/epub/EpubCallbacks.h"
#include "fonts/FontSubsetEmbedder.h"
#include "jov/IJOVResource.h"
#include "jov/JOVKernel.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "qob/QOBDocInfo.h"
#include "qob/objects/Action.h"
#include "qob/objects/Font.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Structure.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/StructureStyle.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr int32_t kEpubScreenDpi = 96;
constexpr int32_t kMsgEpubGeneratingPage = 254;
constexpr int32_t kMsgEpubGeneratingPages = 397;
constexpr double kEpubUnit = 0.1;

// Page size in millimetres: the options' size, A4 without one.
void PageSize(const ConvertOptions* options, double& width, double& height)
{
    width = 210.0;
    height = 297.0;
    if (options && options->PageSizeWidth > 0.0f && options->PageSizeHeight > 0.0f) {
        width = options->PageSizeWidth;
        height = options->PageSizeHeight;
    }
}

}  // namespace

// ConvertBook calls this between Load and Open, so that Paginate already lays out with these
// values. The page rectangle is in millimetres. A font size of zero in the options leaves the
// book's base size alone.
void ApplyEpubBookSettings(IJOVBook* book, const ConvertOptions* options)
{
    double width = 0.0, height = 0.0;
    PageSize(options, width, height);
    // Top, bottom, left, right.
    const double margins[4] = {6.0, 6.0, 5.0, 5.0};
    const double rect[4] = {0.0, 0.0, width, height};
    book->SetMargins(margins);
    book->SetPageRect(rect);
    if (options && options->FONTSIZE > 0.0f)
        book->SetBaseFontSize(options->FONTSIZE);
    // The option counts what is added to single spacing: 0.5 gives 1.5.
    book->SetLineSpacing(GetLineValue(options) + 1.0);
    book->SetParagraphSpacing(GetParaDistance(options));
    if (options)
        book->SetItemParameter(options->TABSIZE);
    // Clamped before the cast, because -1 would turn into 4294967295.
    book->SetFirstLineIndent(static_cast<uint32_t>(std::max(0, GetIndentCharSize(options))));
}

CEpub2QUIREngine::CEpub2QUIREngine()
{
    InitFreeType();
}

CEpub2QUIREngine::~CEpub2QUIREngine()
{
    // The faces go before DoneFreeType, since a FreeType face cannot outlive its library.
    face = nullptr;
    faces.clear();
    DoneFreeType();
}

// Maps a page of the book to its one-based place in the converted range, or to 0 when it lies
// outside. With firstPage 3 and lastPage 5, page 4 gives 2, while 2 and 6 give 0. A lastPage of -1
// means no upper limit.
int32_t CEpub2QUIREngine::OutputPage(int32_t bookPage) const
{
    if (bookPage < firstPage || bookPage < 1 || (lastPage != -1 && bookPage > lastPage))
        return 0;
    return bookPage - firstPage + 1;
}

int32_t CEpub2QUIREngine::Convert(ConvertContext* context)
{
    if (!context || !context->SourcePath || !builder || !builder->GetDocument())
        return QUIR_E_SOURCE;
    auto* progress = static_cast<CGLAEstimateEngine*>(estimator);
    // Fonts and the embedded-font cluster live there.
    if (!builder->GetPublicResources())
        return QUIR_E_NO_CONTENT;
    // Books of subset M carry a structure root.
    if (options && options->QUIRFileType == 3)
        builder->EnsureStructureRoot();

    // Progress weights from the source's size.
    std::string sourcePath;
    ToUtf8Path(context->SourcePath, sourcePath);
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(sourcePath, error);
    // An unreadable size is not an error here: 1 MiB is assumed, as the value only weights the
    // progress.
    if (error)
        size = 0x100000;
    if (progress) {
        // One unit of weight per 61440 bytes: a source of 614400 bytes gives w = 10 and sub-phases
        // of about 3.3, 6.7 and 10.
        const float w = static_cast<float>(size) / 61440.0f;
        const float phases[2] = {10.0f, 20.0f};
        progress->SetPhases(2, phases);
        const float subs[3] = {w / 3.0f, 2.0f * w / 3.0f, w};
        for (const float& sub : subs)
            progress->AddSubPhases(1, &sub);
        // ConvertBook ends this step once the book has been paginated.
        progress->BeginStep();
        progress->Notify(1);
    }

    const std::u16string folder = platform::Utf8ToUtf16(platform::InstallFolder()).value_or(u"");
    if (JOV_Initialize(folder.c_str()) != 0) {
        JOV_Destroy();
        ReportMessage("The EPUB reader could not be started.", QUIR_MESSAGE_ERROR);
        return kEpubKernelFailed;
    }
    std::u16string working = builder->GetWorkingFolder();
    // A folder named by the context takes precedence over the builder's own.
    if (context->WorkingFolder && *context->WorkingFolder)
        working = context->WorkingFolder;
    book = JOV_CreateFile(context->SourcePath, working.c_str());
    if (!book) {
        JOV_Destroy();
        ReportMessage("The EPUB book could not be read.", QUIR_MESSAGE_ERROR);
        return kEpubNoBook;
    }
    const int32_t result = ConvertBook(context);
    // Runs on success and failure alike, and the order matters: the pending text run is finished
    // while the book still exists, then the book is deleted, and the kernel that made it is shut
    // down last. The cleared pointers keep a later call from reaching into the deleted book.
    FlushTextRun();
    currentText = nullptr;
    JOV_DeleteFile(book);
    book = nullptr;
    resources = nullptr;
    JOV_Destroy();
    return result;
}

int32_t CEpub2QUIREngine::ConvertBook(ConvertContext* context)
{
    auto* progress = static_cast<CGLAEstimateEngine*>(estimator);
    CZulCallBackManager manager(this);
    double width = 0.0, height = 0.0;
    PageSize(options, width, height);
    int32_t code = book->Load(estimator, &manager);
    // The settings and Open are reached only when Load succeeded; a failure of either ends in the
    // same message and code below.
    if (code == 0) {
        ApplyEpubBookSettings(book, options);
        code = book->Open(kEpubScreenDpi);
    }
    if (code != 0) {
        ReportMessage("The EPUB book could not be read.", QUIR_MESSAGE_ERROR);
        return kEpubNoBook;
    }
    if (book->Paginate() != 0) {
        // A long book is parsed while it is laid out: running out of memory there ends it.
        ReportMessage("The EPUB book could not be read.", QUIR_MESSAGE_ERROR);
        return kEpubNoBook;
    }
    const int32_t count = book->CountPages();
    if (count < 1) {
        ReportMessage("The EPUB book has no pages.", QUIR_MESSAGE_ERROR);
        return kEpubNoPage;
    }
    resources = book->GetResource();

    // The boxes are in units of 0.1 mm, so A4 at 210 x 297 mm becomes 2100 x 2970.
    if (IQOBDoc* document = builder->GetDocument())
        for (int32_t type = 0; type < 3; ++type)
            document->SetPageBox(type, QOBPageBox{0.0, 0.0, width / kEpubUnit, height / kEpubUnit});
    if (progress)
        progress->EndStep();
    ReportTableMessage(kMsgEpubGeneratingPages, QUIR_MESSAGE_STATUS);

    const bool structure = UseEpubStructure(options);
    firstPage = std::max(1, context->FirstPage);
    // For a book of 10 pages, FirstPage 0 and LastPage 20 give the range 1 to 10. A FirstPage of
    // 12 leaves the loop without a turn, which ends in kEpubNoPage below.
    lastPage = context->LastPage == -1 || context->LastPage > count ? count : context->LastPage;
    int32_t drawn = 0;
    for (int32_t i = firstPage; i <= lastPage; ++i) {
        // Numbering follows FirstPageNumber, not the place in the book: book page 3 as the first
        // of the range with FirstPageNumber 7 becomes page 7.
        const int32_t number = context->FirstPageNumber + i - firstPage;
        CZulPageBuilder* page = builder->FindPage(number);
        // A page already in the builder is drawn onto. Only when a new one is needed are the
        // finished pages written out, which keeps few of them in memory.
        if (!page) {
            if (int32_t failed = FlushDrawnPages(structure))
                return failed;
            auto fresh = std::make_unique<CZulPageBuilder>();
            if (int32_t failed = fresh->Initialize(builder))
                return failed;
            fresh->PageNumber = number;
            // The plain pointer is taken before release hands the page to the builder; until then
            // a failed Initialize frees it.
            page = fresh.get();
            builder->AddPage(fresh.release());
        }
        // A page that cannot be drawn stays in the output as it is and does not stop the
        // conversion; it is only left out of the count.
        if (DrawPageItems(i, page) == QUIR_OK)
            ++drawn;
        // The run is flushed and the item pointers are cleared before ReleasePage, so that none of
        // them still points at an item of a released page.
        FlushTextRun();
        currentText = nullptr;
        currentTextItem = nullptr;
        currentItem = nullptr;
        book->ReleasePage(i);  // a long book's pages wait on disk, read one at a time
        SendPageEvent(number);
        ReportTableMessage(kMsgEpubGeneratingPage, QUIR_MESSAGE_PAGE, number);
        if (progress)
            progress->SetFraction(static_cast<float>(i - firstPage + 1) / static_cast<float>(count));
    }

    if (drawn == 0) {
        // Not one page of the range could be read: no book of blank pages.
        ReportMessage("The pages of the EPUB book could not be read.", QUIR_MESSAGE_ERROR);
        return kEpubNoPage;
    }
    // Structure and outline come after the loop because they need the final range and all piece
    // records. Their result codes are not passed on, so a book without an outline still converts.
    if (structure)
        BuildStructure();
    BuildOutline();
    SetDocumentInfo();
    if (options && options->QUIRFileType == 2)
        EmbedFonts();
    if (progress)
        progress->EndStep();
    return QUIR_OK;
}

// Draws the items of one book page in the kernel's order and returns a code when the page cannot
// be read. With structure on, it first chooses currentBlock for each item, so that the item's
// content can go to the block of its piece. Kinds other than text, image and path are passed over.
int32_t CEpub2QUIREngine::DrawPageItems(int32_t sourcePage, CZulPageBuilder* page)
{
    if (!book)
        return kEpubNoBook;
    IJOVPage* items = book->GetPage(sourcePage);
    if (!items)
        return kEpubNoPage;
    if (!page)
        return QUIR_E_NO_PAGE;
    IJOVStructureDoc* structure = nullptr;
    if (UseEpubStructure(options)) {
        structure = book->GetStructureDoc();
        if (!structure)
            return kEpubNoBook;
    }
    items->First();
    while (items->Next()) {
        EKPageItem* item = items->Current();
        if (!item)
            continue;
        currentBlock = nullptr;
        if (structure && page->layers) {
            // Each structure piece's items share one page block.
            const __EKPIECE* piece = structure->Find(static_cast<int32_t>(item->structureId));
            // An item that belongs to no piece gets a new block of its own and leaves no record.
            currentBlock = piece ? GetPieceBlock(piece->id) : nullptr;
            if (!currentBlock) {
                currentBlock = page->layers->AddPageBlock();
                if (piece && currentBlock) {
                    // Done once, when the piece gets its block: the map lets later items find it,
                    // and the record keeps the page and block ids for BuildStructure, which runs
                    // when the page itself may already have been written out.
                    pieceBlocks[piece->id] = PieceBlock{currentBlock, page};
                    pieceRecords.push_back(PieceRecord{piece, page->page ? page->page->GetID() : 0,
                                                       currentBlock->GetID()});
                    // Primes the one-entry cache of GetPieceBlock, as the next item often belongs
                    // to the same piece.
                    lastPieceId = piece->id;
                    lastPieceBlock = currentBlock;
                    lastPiecePage = page;
                }
            }
        }
        switch (item->kind) {
        case EK_ITEM_TEXT:
            DrawTextItem(item, page);
            break;
        case EK_ITEM_IMAGE:
            DrawImageItem(item, page);
            break;
        case EK_ITEM_PATH:
            DrawPathItem(item, page);
            break;
        default:
            break;
        }
    }
    currentBlock = nullptr;
    return QUIR_OK;
}

// Looks up the block a piece already has, or null. The last answer is kept, since neighbouring
// items tend to share a piece. The page is not compared: a piece running on to the next page still
// gets its first block, which is why FlushDrawnPages holds that block's page back.
IQOBPageBlock* CEpub2QUIREngine::GetPieceBlock(int32_t id)
{
    if (id == lastPieceId)
        return lastPieceBlock;
    const auto found = pieceBlocks.find(id);
    if (found == pieceBlocks.end())
        return nullptr;
    lastPieceId = id;
    lastPieceBlock = found->second.block;
    lastPiecePage = found->second.page;
    return lastPieceBlock;
}

int32_t CEpub2QUIREngine::FlushDrawnPages(bool structure)
{
    // Without structure no block is shared between pages, so nothing has to be held back.
    if (!structure)
        return builder->FlushFinishedPages();
    // Counts the pages from the last piece's page onward; these stay in memory because that piece
    // may go on. If it began on page 4 and page 6 is the latest, pages 4, 5 and 6 are kept.
    const size_t keep = lastPiecePage ? builder->PagesFrom(lastPiecePage) : 0;
    if (int32_t code = builder->FlushFinishedPages(keep))
        return code;
    // Pieces whose pages were written take no more items: a piece met again
    // later gets a block of its own.
    for (auto entry = pieceBlocks.begin(); entry != pieceBlocks.end();) {
        if (builder->PagesFrom(entry->second.page) == 0)
            entry = pieceBlocks.erase(entry);
        else
            ++entry;
    }
    // The cache is cleared together with the map entries; otherwise GetPieceBlock would return a
    // block whose page is gone.
    if (lastPiecePage && builder->PagesFrom(lastPiecePage) == 0) {
        lastPieceId = -1;
        lastPieceBlock = nullptr;
        lastPiecePage = nullptr;
    }
    return QUIR_OK;
}

// Makes one piece style per kernel style and reuses it, keyed by the style's address. That address
// identifies a style only while the book lives, so calls belong before the book is deleted. A null
// style yields a bare piece style that is not kept.
IQOBPieceStyle* CEpub2QUIREngine::GetPieceStyle(const __EKSTYLE* style)
{
    if (const auto found = pieceStyles.find(style); found != pieceStyles.end())
        return found->second;
    IQOBStyleTable* table = builder->GetStyleTable();
    IQOBPieceStyle* piece = table ? table->AddPieceStyle() : nullptr;
    if (!piece || !style)
        return piece;
    // Moves the range 1 to 4 down to 0 to 3; other values leave the alignment unset.
    if (style->textAlign >= 1 && style->textAlign <= 4)
        piece->SetAlign(style->textAlign - 1);
    // An indent of 2.0, and below a line height of 1.0, are left unset. The tolerance absorbs
    // rounding, and negative values are ignored.
    if (std::fabs(style->firstLineIndent - 2.0) > 0.0001 && style->firstLineIndent >= 0.0)
        piece->SetIndent(style->firstLineIndent);
    if (std::fabs(style->lineHeight - 1.0) > 0.0001 && style->lineHeight >= 0.0)
        piece->SetLineGap(style->lineHeight);
    // The first two margins are averaged into one spacing: 6 and 10 give 8.
    const double spacing = (style->margins[0] + style->margins[1]) / 2.0;
    if (spacing > 0.0001)
        piece->SetParaSpacing(spacing);
    if (style->fontFamily && *style->fontFamily) {
        const double size = options && options->FONTSIZE > 0.0f ? options->FONTSIZE : 12.0;
        const PieceStyleFont font{style->fontFamily, size, QOB_PIECE_FONT_UCS2, style->fontStyle == 2 ? 1 : 0,
                                  style->fontWeight == 700 || style->fontWeight == 900 ? 1 : 0};
        piece->AddFont(&font);
    }
    pieceStyles.emplace(style, piece);
    return piece;
}

// Rebuilds the reading structure from the piece records, in the order the pieces were first drawn.
// A piece marked newElement opens a paragraph, and one without the mark adds a fragment to the
// paragraph before it. Marks of yes, no, yes give two paragraphs, the first with two fragments.
// Each fragment holds one piece that refers to its page and block by id.
int32_t CEpub2QUIREngine::BuildStructure()
{
    IJOVStructureDoc* structure = book ? book->GetStructureDoc() : nullptr;
    if (!structure)
        return kEpubNoBook;
    if (int32_t code = builder->CreateStructureRoot())
        return code;
    IQOBStory* story = builder->GetStory();
    IQOBSection* section = story ? story->AddSection() : nullptr;
    if (!section)
        return QUIR_E_NO_STRUCTURE;
    section->SetName(u"节1");
    IJOVStyleTable* styles = structure->GetStyleTable();
    IQOBParagraph* paragraph = nullptr;
    // These counters run through the whole section, so fragment and block names do not start again
    // with each paragraph.
    int32_t paragraphs = 0, fragments = 0, blocks = 0;
    auto numbered = [](const char16_t* stem, int32_t number) {
        std::u16string name = stem;
        for (char c : std::to_string(number))
            name.push_back(static_cast<char16_t>(c));
        return name;
    };
    for (const PieceRecord& entry : pieceRecords) {
        if (OutputPage(entry.piece->page) == 0)
            continue;
        if (entry.piece->newElement) {
            paragraph = section->AddParagraph();
            if (paragraph)
                paragraph->SetName(numbered(u"段落", ++paragraphs).c_str());
        }
        if (!paragraph)
            continue;  // pieces before the first paragraph
        IQOBFragment* fragment = paragraph->AddFragment();
        if (!fragment)
            return QUIR_E_NO_PARAGRAPH;
        fragment->SetPageID(entry.pageId);
        fragment->SetName(numbered(u"片段", ++fragments).c_str());
        IQOBPiece* piece = fragment->AddPiece();
        if (!piece)
            return QUIR_E_NO_PARAGRAPH;
        piece->SetName(numbered(u"块", ++blocks).c_str());
        piece->AddPageBlockID(entry.blockId);
        const __EKSTYLE* style = styles ? styles->Find(entry.piece->styleId) : nullptr;
        const int32_t align = style ? style->textAlign : 0;
        piece->SetAlign(align == 2 ? 1 : align == 3 ? 2 : 0);
        piece->SetStyle(GetPieceStyle(style));
    }
    return QUIR_OK;
}

template <typename Level>
static void AddEpubOutlineLevel(CEpub2QUIREngine& engine, Level* level, IQOBOutline* parent, IQOBOutlineRoot* root,
                                int32_t (CEpub2QUIREngine::*map)(int32_t) const)
{
    // Written as a template because the outline itself and its entries are different types that
    // both offer FirstChild and NextChild. Each kept entry is added under its parent, or under the
    // root at the top level, and the function then calls itself for the children.
    for (IEPKOutlineElem* entry = level->FirstChild(); entry; entry = level->NextChild(entry)) {
        const EKLinkTarget* target = entry->GetTarget();
        // An entry without a target counts as page 0, so it is dropped with its children as well.
        const int32_t page = target ? (engine.*map)(target->page) : 0;
        if (page == 0)
            continue;  // outside the converted pages, with its children
        IQOBOutline* item = parent ? parent->AddOutlineItem() : root->AddOutlineItem();
        if (!item)
            continue;
        const char16_t* title = entry->GetTitle();
        // An empty title is replaced by a single space.
        item->SetTitle(title && *title ? title : u" ");
        IQOBActionList* actions = item->GetActions();
        if (IQOBAction* action = actions ? actions->AddAction() : nullptr) {
            action->SetEvent(QOB_EVENT_LEFT_DOWN);
            if (IQOBActionGoto* go = action->AddGotoAction()) {
                go->SetDestType(QOB_DEST_XYZ);
                // Converted to document units as the page boxes are: 12.5 becomes 125.
                go->SetDestLeft(target->x / kEpubUnit);
                go->SetDestTop(target->y / kEpubUnit);
                go->SetDestPageNum(page);
            }
        }
        AddEpubOutlineLevel(engine, entry, item, root, map);
    }
}

int32_t CEpub2QUIREngine::BuildOutline()
{
    IEPKOutline* outline = book ? book->GetOutline() : nullptr;
    if (!outline)
        return kEpubNoOutline;
    IQOBOutlineRoot* root = builder->GetOutline();
    if (!root)
        return QUIR_E_NO_OUTLINE;
    AddEpubOutlineLevel(*this, outline, nullptr, root, &CEpub2QUIREngine::OutputPage);
    return QUIR_OK;
}

void CEpub2QUIREngine::SetDocumentInfo()
{
    IQOBDoc* document = builder->GetDocument();
    IQOBDocInfo* info = document ? document->GetDocInfo() : nullptr;
    if (!book || !info)
        return;
    if (const BookMetadata* metadata = book->GetMetadata()) {
        auto given = [](const char16_t* text) { return text && *text; };
        if (given(metadata->title))
            info->SetTitle(metadata->title);
        // The creator stands in when the book names no author.
        const char16_t* author = given(metadata->author) ? metadata->author : metadata->creator;
        if (given(author))
            info->SetAuthor(author);
        if (given(metadata->subject))
            info->SetSubject(metadata->subject);
    }
    EKItemData* cover = nullptr;
    int32_t coverPage = 0;
    book->GetCover(&cover, &coverPage);
    if (cover && cover->data && cover->size > 0) {
        QOBNamedBuffer buffer{};
        // At most 31 characters of the type are copied; the rest of the zeroed name stays zero.
        std::u16string_view type(cover->type, BoundedLength(cover->type, 31));
        type.copy(buffer.name, std::min<size_t>(type.size(), 31));
        buffer.count = cover->size;
        buffer.data = cover->data;
        info->SetCover(&buffer);
        builder->coverMissing = false;
    }
    // Set only when the cover page lies in the converted range; a coverPage still at 0 maps to 0
    // and changes nothing. This does not depend on the cover having image data.
    if (const int32_t page = OutputPage(coverPage))
        builder->coverPage = page;
    // Given back last, because the buffer handed to SetCover points into this item's data.
    if (cover)
        book->FreeItemData(&cover);
}

// Writes a font subset for each record that has a font and used characters and is not embedded
// yet. ConvertBook calls it after the last page, when no more characters are added.
void CEpub2QUIREngine::EmbedFonts()
{
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    IQOBFontPackage* package = nullptr;
    for (const std::unique_ptr<FontRecord>& record : fontRecords) {
        if (record->embedded || !record->font || record->codes.empty())
            continue;
        // The package is created for the first record that needs it and shared by the rest, so a
        // book with nothing to embed gets no empty package.
        if (!package) {
            package = factory ? static_cast<IQOBFontPackage*>(factory->CreateObject(QOB_KIND_FONT_PACKAGE)) : nullptr;
            if (!package)
                return;
            builder->AddPublicResource(package);
        }
        FontSubsetEmbedder embedder;
        embedder.Open(record->name.c_str(), options, static_cast<int32_t>(record->charset));
        int32_t index = 0;
        // Codes are numbered from 0 in the order the record holds them: three codes get 0, 1 and
        // 2, and the next record starts at 0 again.
        for (char16_t code : record->codes)
            embedder.AddCode(code, index++);
        embedder.WriteEmbedded(package, record->font, builder->GetWorkingFolder().c_str());
    }
}
