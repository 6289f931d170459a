#pragma once
// CEpub2QUIREngine: EPUB sources (.epub). The EPUB kernel (libJOVKernel)
// reads and paginates the book at the output page size; every page's items
// are drawn into the output page of the same number: text items as text
// objects with text codes and font objects, images as image objects, paths
// as path objects. Then the outline (from the book's table of contents),
// the document information and, for subset A, font subsets are added.
//
// The kernel works in millimetres; the book in tenths of a millimetre.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/QUIREngine.h"
#include "quircore/ResultCodes.h"

class CZulCallBackManager;
class FreeTypeFace;
class IEPKOutlineElem;
class IJOVBook;
class IJOVResource;
class IQOBDrawParam;
class IQOBFont;
class IQOBGraphicRef;
class IQOBGraphicUnit;
class IQOBImage;
class IQOBOutline;
class IQOBPageBlock;
class IQOBPieceStyle;
class IQOBText;
struct ConvertOptions;
struct EKItemData;
struct EKPageItem;
struct EKTextRun;
struct __EKFONTNODE;
struct __EKPIECE;
struct __EKSTYLE;

// Result codes of the EPUB engine (quircore/ResultCodes.h).
inline constexpr int32_t kEpubKernelFailed = QUIR_E_EPUB_KERNEL;
inline constexpr int32_t kEpubNoBook = QUIR_E_EPUB_BOOK;
inline constexpr int32_t kEpubNoPage = QUIR_E_EPUB_NO_PAGE;
inline constexpr int32_t kEpubNoResources = QUIR_E_EPUB_NO_RESOURCES;
inline constexpr int32_t kEpubBadText = QUIR_E_EPUB_TEXT_ITEM;
inline constexpr int32_t kEpubBadPath = QUIR_E_EPUB_PATH_ITEM;
inline constexpr int32_t kEpubBadImage = QUIR_E_EPUB_IMAGE_ITEM;
inline constexpr int32_t kEpubNoOutline = QUIR_E_EPUB_NO_OUTLINE;

// The page size, margins and text settings of a conversion, handed to a
// loaded book before it opens.
void ApplyEpubBookSettings(IJOVBook* book, const ConvertOptions* options);

class CEpub2QUIREngine : public CQUIREngine
{
public:
    CEpub2QUIREngine();
    ~CEpub2QUIREngine() override;

    int32_t Convert(ConvertContext* context) override;

    // One font met in the book: (font id, character set) with its object.
    struct FontRecord {
        uint32_t fontId = 0;
        uint32_t charset = 0;
        std::u16string name;
        bool embedded = false;
        std::vector<char16_t> codes;  // each code once, in the order met
        std::vector<bool> used;       // by code: already in `codes`
        IQOBFont* font = nullptr;
    };

private:
    friend class CZulCallBackManager;

    // Load, open, paginate and draw the pages of the book made by Convert.
    int32_t ConvertBook(ConvertContext* context);
    int32_t DrawPageItems(int32_t sourcePage, CZulPageBuilder* page);
    int32_t DrawTextItem(EKPageItem* item, CZulPageBuilder* page);
    int32_t DrawImageItem(EKPageItem* item, CZulPageBuilder* page);
    // Sets the image's size and its picture (the book's bytes, or coded again): 0 or kEpubBadImage.
    int32_t CodeBookImage(const EKItemData& data, double width, double height, IQOBImage* object);
    int32_t DrawPathItem(EKPageItem* item, CZulPageBuilder* page);
    void AddRunChar(char16_t c, double x, double y, double size, FontRecord& record);
    void FlushTextRun();
    // Makes the face of the record's font current, opened once per font.
    void SelectFace(const FontRecord& record, const __EKFONTNODE* node);
    // Opens the font's face: its data, its file, else the character set's default.
    void OpenFace(FreeTypeFace& target, const __EKFONTNODE* node, uint32_t charset);
    void SetItemLink(IQOBGraphicUnit* object, const EKPageItem* item);
    int32_t Place(IQOBGraphicRef* reference, IQOBGraphicUnit* unit, CZulPageBuilder* page);
    // The page block of a structure piece already met; null when none.
    IQOBPageBlock* GetPieceBlock(int32_t id);
    int32_t BuildStructure();
    IQOBPieceStyle* GetPieceStyle(const __EKSTYLE* style);
    int32_t BuildOutline();
    void SetDocumentInfo();
    void EmbedFonts();
    // The output page of a page of the book; 0 outside the converted range.
    int32_t OutputPage(int32_t bookPage) const;

    IJOVBook* book = nullptr;
    IJOVResource* resources = nullptr;
    int32_t firstPage = 1, lastPage = -1;
    std::vector<std::unique_ptr<FontRecord>> fontRecords;
    std::map<std::pair<uint32_t, uint32_t>, FontRecord*> fontIndex;
    // Each structure piece met, in the order met: what the structure needs
    // of it once its page is flushed (the piece record is the kernel's). In
    // blocks: a long book has a record for every piece, and a vector would
    // hold twice its room while it grows.
    struct PieceRecord {
        const __EKPIECE* piece;
        int32_t pageId;
        int32_t blockId;
    };
    std::deque<PieceRecord> pieceRecords;
    // The blocks of the pieces whose pages are not flushed yet, by piece id.
    struct PieceBlock {
        IQOBPageBlock* block;
        CZulPageBuilder* page;
    };
    std::unordered_map<int32_t, PieceBlock> pieceBlocks;
    int32_t lastPieceId = -1;
    IQOBPageBlock* lastPieceBlock = nullptr;
    CZulPageBuilder* lastPiecePage = nullptr;  // the page of lastPieceBlock
    // Flushes the pages before the one the last piece met adds to (with the
    // structure: its next items may still go into its block).
    int32_t FlushDrawnPages(bool structure);
    IQOBPageBlock* currentBlock = nullptr;  // where items go; null for the page's content
    std::map<const __EKSTYLE*, IQOBPieceStyle*> pieceStyles;

    // Item drawing state.
    IQOBText* currentText = nullptr;
    const EKTextRun* currentTextItem = nullptr;
    const EKPageItem* currentItem = nullptr;
    std::u16string runText;
    double runStartX = 0, runStartY = 0;
    double lastX = 0, lastY = 0, lastAdvance = 0;
    double charSpace = -9999, wordSpace = -9999;
    int64_t selectedFontId = -1;
    int64_t selectedCharset = -1;
    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<FreeTypeFace>> faces;  // by font id and charset
    FreeTypeFace* face = nullptr;  // the selected one
    bool imageRefusedReported = false;
};
