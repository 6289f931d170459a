#pragma once
// CZulDocBuilder: the conversion's handle on the QUIR document under
// construction. It starts the builder kernel, makes the output file object
// and its one document, owns the output pages (CZulPageBuilder) and the
// document-level objects the engines share, writes the book information
// and saves. One per conversion: Initialize once, let one engine build,
// Save, Release (only after a successful Initialize), destroy. The
// destructor frees the pages and the image store.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/WideString.h"
#include "qob/GLADataPackage.h"
#include "qob/QOBKernel.h"

class CGLAEstimateEngine;
class CZulPageBuilder;
class IQOBFragment;
class IQOBPageBlock;
class IQOBParagraph;
class IQOBPiece;
class IQOBPieceStyle;
class IQOBSection;
struct ConvertContext;
struct ConvertOptions;
struct ConvertParams;

class CZulDocBuilder
{
public:
    CZulDocBuilder();
    virtual ~CZulDocBuilder();
    CZulDocBuilder(const CZulDocBuilder&) = delete;
    CZulDocBuilder& operator=(const CZulDocBuilder&) = delete;

    // 0; 16897 when the kernel does not start, 16898 without file object or
    // document, 16385 for a working or output folder too long to keep.
    int32_t Initialize(const ConvertParams* params, int32_t subsetFlag, const ConvertOptions* options,
                       IDKEstimateEngine* estimator);
    // Deletes the file object and stops the kernel.
    void Release();

    // Saves the book. Without a page (and unless forced) nothing is written
    // and the result is 16904. Else the kernel's code, unchanged.
    // The estimator gets Notify(1) just before the kernel's save. A book
    // whose pages were flushed is finished (IQOBFile::EndSave) at the
    // output path given to Initialize.
    int32_t Save(const char16_t* outputPath, int32_t subsetFlag, CGLAEstimateEngine* estimator, int32_t versionIndex,
                 bool force);
    // Creator, version, date, cover and custom information: 0, or 17410
    // without context, document or document information.
    int32_t WriteBookInfo(const ConvertContext* context, int32_t versionIndex);

    // The first page in list order with that number; null when none.
    CZulPageBuilder* FindPage(int32_t pageNumber) const;
    // Takes ownership; false for null.
    bool AddPage(CZulPageBuilder* page);
    // Pages added, flushed ones included.
    size_t GetPageCount() const { return m_flushedPages + m_pages.size(); }
    // Writes every page added so far into the book and frees it (an engine
    // calls it before it starts a page when no earlier page changes any
    // more), so that memory does not grow with the page count. The first
    // call starts a page-by-page save (IQOBFile::BeginSave) at the output
    // path; without one, or when it cannot start, the pages stay for Save.
    // 0, or the kernel's code. keep: the last pages added that stay (a page
    // that a structure piece still adds to).
    int32_t FlushFinishedPages(size_t keep = 0);
    // Starts that page-by-page save now, as the first flush would (the
    // book's package and its part schema), for an engine that waits for
    // its first page meanwhile; nothing once it runs or was refused.
    void StartPageSave();
    // As FlushFinishedPages, but the writing of the last pages may go on
    // beside the caller (IQOBDoc::FlushPagesBeside) until the next flush or
    // the save, which answer its failure. Meanwhile the caller changes no
    // object that a flushed page holds.
    int32_t FlushFinishedPagesBeside();
    // Stores the pages such a flush left to the builder's threads once all
    // of them are written, without waiting (IQOBDoc::StoreWrittenPages), so
    // that they go while the next pages are drawn: 0, or their failure.
    int32_t StoreWrittenPages();
    // Whether pages such a flush left to the builder's threads are not stored yet.
    bool PagesRunning() const;
    // Whether a page not flushed yet keeps a picture in its own resources:
    // flushing it decides that a later page drawing the picture stores it
    // again, so such pages go at an engine's usual flushes only.
    bool FinishedPagesKeepPictures() const;
    // Pages from `page` to the last one added (0 when it is not among them).
    size_t PagesFrom(const CZulPageBuilder* page) const;

    // The first call hands the unit (millimetres) to the document; later calls change nothing.
    void SetUnit(double unit);
    double GetUnit() const { return m_unit; }

    IQOBOutlineRoot* GetOutline();
    IQOBResource* GetPublicResources();
    // Adds to the public resources only when they exist.
    void AddPublicResource(IQOBObject* object);

    // Pictures drawn by several pages are stored once, in the public
    // resources; a picture drawn by one page stays in that page's resources.
    // The key names the source's picture (an object number, a member path,
    // a digest of the bytes) with whatever changes its coding.
    // FindPicture: the picture kept under the key, usable on page (0 when
    // none is, and the caller codes it and hands it to KeepPicture); one kept
    // in the resources of another page not flushed yet moves into the public
    // resources. Either way it is in page's reach: the caller does not add it
    // to the page's resources.
    IQOBObject* FindPicture(const std::string& key, CZulPageBuilder* page);
    // Keeps a picture just made for page. True: the caller adds it to the
    // page's resources. False: it went into the public resources (its key
    // was drawn by a page already flushed, so it is shared).
    bool KeepPicture(const std::string& key, IQOBObject* picture, CZulPageBuilder* page);
    // Whether a picture is kept under the key (FindPicture may then answer
    // it); asks without moving anything.
    bool HoldsPicture(const std::string& key) const;

    // The structure root of subset M documents: 18946 when there is none.
    int32_t EnsureStructureRoot();
    // The root, its style table, the body style "正文样式1" (justified) and
    // the story "文章1" that the text engine fills: 18946 without root or
    // story, 18945 without style table or style.
    int32_t CreateStructureRoot();
    // The style "表格样式1" of table pieces: 0 or 18945.
    int32_t CreateTableStyle();
    // Gives the current body style its font; it becomes the first body style.
    // flagA is italic, flagB bold; the encoding name is not stored.
    void SetBodyStyleFont(const char16_t* face, double size, const char* encodingName, bool flagA = false,
                          bool flagB = false);
    // The justified body style "正文样式2" with its font: 0 or 18945.
    int32_t CreateSecondBodyStyle(const char16_t* face, double size, const char* encodingName, bool flagA = false,
                                  bool flagB = false);
    bool HasSecondBodyStyle() const { return m_bodyStyle2 != nullptr; }
    // The first (true) or second body style becomes the style of new blocks.
    void SelectBodyStyle(bool first);
    // A title style "标题样式<n>" with the face's font (none without a face): 0 or 18945.
    int32_t CreateTitleStyle(const char16_t* face, double size, const char* encodingName, bool flagA = false,
                             bool flagB = false);
    // Adds a block for the page to the chain story, section "节<n>",
    // paragraph "段落<n>", fragment "片段<n>", block "块<n>", opening the
    // levels that are missing. pieceKind 2 is a table, 1 a picture, 0 text;
    // attachContent binds the page's current content layer to the block.
    // endsParagraph and endsFragment close those levels after the block;
    // mode 1 continues the paragraph over the next call, mode 2 resumes it.
    // 0; 18946 without story or section, 18947 without paragraph, fragment or block.
    int32_t AddStructurePiece(CZulPageBuilder* page, int32_t pieceKind, bool endsParagraph, bool attachContent,
                              int32_t markerValue, bool endsFragment, double width, double height, int32_t mode);
    // A title: a new section with one paragraph, fragment and block in the
    // title style, bound to the content layer when given.
    int32_t AddTitlePiece(IQOBPageBlock* contentLayer, CZulPageBuilder* page);

    // A template page "Background" showing the image over the rectangle,
    // given to every page built so far (flushed pages are already written:
    // call it before FlushFinishedPages). False without path or document, or
    // when the image cannot be read; true when the document gives no
    // template page.
    bool SetBackgroundImage(const char16_t* path, const QOBRect& rect);

    // Reading-mode permissions for output version 1.2.
    static void ApplyPermissions(const ConvertOptions* options, IQOBDoc* document);

    IQOBDoc* GetDocument() const { return m_document; }
    IQOBFile* GetFile() const { return m_file; }
    IQOBObjectFactory* GetObjectFactory() const { return m_objectFactory; }
    IQOBStructureRoot* GetStructureRoot() const { return m_structureRoot; }
    // Made by CreateStructureRoot.
    IQOBStyleTable* GetStyleTable() const { return m_styleTable; }
    IQOBStory* GetStory() const { return m_story; }
    // The image store over the working folder, made on first use; null when it cannot be made.
    CGLADataPackage* GetDataPackage();
    // With a trailing '/'.
    const std::u16string& GetWorkingFolder() const { return m_workingFolder; }
    const std::u16string& GetOutputFolder() const { return m_outputFolder; }

    bool coverMissing = false;
    int32_t coverPage = 1;

private:
    double m_unit = 0.1;
    bool m_unitSet = false;
    std::vector<std::unique_ptr<CZulPageBuilder>> m_pages;
    IQOBFile* m_file = nullptr;
    IQOBDoc* m_document = nullptr;
    IQOBResource* m_publicResources = nullptr;
    IQOBObjectFactory* m_objectFactory = nullptr;
    IQOBOutlineRoot* m_outline = nullptr;
    IQOBStructureRoot* m_structureRoot = nullptr;
    IQOBStyleTable* m_styleTable = nullptr;
    IQOBStory* m_story = nullptr;
    // The structure chain and the piece styles of subset M documents.
    IQOBSection* m_section = nullptr;
    IQOBParagraph* m_paragraph = nullptr;
    IQOBFragment* m_fragment = nullptr;
    IQOBPiece* m_block = nullptr;
    IQOBPieceStyle* m_currentBodyStyle = nullptr;
    IQOBPieceStyle* m_bodyStyle1 = nullptr;
    IQOBPieceStyle* m_bodyStyle2 = nullptr;
    IQOBPieceStyle* m_titleStyle = nullptr;
    IQOBPieceStyle* m_tableStyle = nullptr;
    int32_t m_sectionCount = 0, m_paragraphCount = 0, m_fragmentCount = 0, m_blockCount = 0;
    int32_t m_titleStyleCount = 0;
    bool m_markerPending = false, m_continuation = false;
    // Pictures kept by key; picture 0: drawn only by pages already flushed.
    struct KeptPicture {
        IQOBObject* picture = nullptr;
        CZulPageBuilder* page = nullptr;  // whose resources hold it; 0 when public
    };
    std::unordered_map<std::string, KeptPicture> m_pictures;
    int32_t FlushPagesUpTo(size_t keep, bool beside);
    // Whether the page-by-page save runs, started here if it was idle.
    bool PageSaveRuns();
    // The pictures of the first `flushed` pages, about to be written, are let go.
    void ForgetPagePictures(size_t flushed);
    std::unique_ptr<CGLADataPackage> m_dataPackage;
    std::u16string m_workingFolder;
    std::u16string m_outputFolder;
    bool m_kernelStarted = false;
    // The page-by-page save: where and how the book is saved, and its state.
    std::u16string m_outputPath;
    int32_t m_subsetFlag = 0;
    int32_t m_versionIndex = 2;
    IDKEstimateEngine* m_estimator = nullptr;
    enum class PageSave { Idle, Running, Refused } m_pageSave = PageSave::Idle;
    size_t m_flushedPages = 0;
};
