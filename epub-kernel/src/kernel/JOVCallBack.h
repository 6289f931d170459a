#pragma once
// The book's internal callback: the only way the layout reaches its book. It
// makes pages, files page items, structure and link records, binds the HTML
// block processors, maps fonts (falling back to a fontconfig match when the
// host gives nothing) and turns SVG drawings into path items. Owned by the
// book; used from inside Paginate only.
#include "jov/IJOVPage.h"
#include "layout/Decorations.h"

#include "ostral/OstralProcessor.h"

#include <cstdint>
#include <vector>

class CJOVBook;
class IJOVCallBackManager;
struct EKLinkRecord;
struct EKStyleRecord;
struct EKSvgContext;

class CJOVBookCallBack {
public:
    virtual ~CJOVBookCallBack() = default;
    virtual int32_t DecorationMode() = 0;
    // The record as the book files it (its address stays), or null when the
    // book keeps no structure.
    virtual __EKPIECE* AddStructureRecord(const __EKPIECE& record) { (void)record; return nullptr; }
    // The ids of a filed record's items, set once when the record closes.
    virtual void SetStructureItems(__EKPIECE* record, const std::vector<int32_t>& ids) { (void)record, (void)ids; }
    virtual void* GetDecorationMaps(int32_t spinePosition) { (void)spinePosition; return nullptr; }
    // Turns one layer's borders and backgrounds into path items of their pages.
    virtual void AddDecorations(const BorderMap& borders, const BackgroundMap& backgrounds, int32_t spinePosition,
                                int32_t layer)
    {
        (void)borders, (void)backgrounds, (void)spinePosition, (void)layer;
    }
    virtual EKLinkTarget* AddLinkRecord(EKLinkRecord* link, EKLinkTarget* target) = 0;
    virtual bool EnsurePage(int32_t page, int32_t spinePosition) = 0;
    virtual bool AddPageItem(int32_t page, int32_t spinePosition, EKPageItem* item) = 0;
    virtual bool NotifyImage(int32_t spinePosition, int32_t first, int32_t second) = 0;
    virtual ostral::IHTMLBlockProcessor* CreateHTMLBlockProcessor(double x0, double y0, double x1, double y1,
                                                                  void* user, ostral::ContentItemCallback pull) = 0;
    virtual int32_t DestroyHTMLBlockProcessor(ostral::IHTMLBlockProcessor* processor) = 0;
    // Fills *mode (1: a file path) and *path; returns the font node id, 0 for none.
    virtual int32_t MapFont(int32_t* mode, const char16_t** path, const EKStyleRecord* style, int32_t charset,
                            uint8_t includeAll) = 0;
    virtual bool GetImageSize(int32_t imageId, int32_t* width, int32_t* height) = 0;
    // Box: x0, y0, x1, y1 in pixels of the page.
    virtual bool AddSvgBlock(int32_t page, int32_t spinePosition, const EKSvgContext* drawing, const double box[4],
                             std::vector<int32_t>* ids) = 0;
};

class CJOVCallBack final : public CJOVBookCallBack {
public:
    explicit CJOVCallBack(CJOVBook* book) : m_book(book) {}
    int32_t DecorationMode() override { return 1; }
    __EKPIECE* AddStructureRecord(const __EKPIECE& record) override;
    void SetStructureItems(__EKPIECE* record, const std::vector<int32_t>& ids) override;
    EKLinkTarget* AddLinkRecord(EKLinkRecord* link, EKLinkTarget* target) override;
    bool EnsurePage(int32_t page, int32_t spinePosition) override;
    bool AddPageItem(int32_t page, int32_t spinePosition, EKPageItem* item) override;
    bool NotifyImage(int32_t, int32_t, int32_t) override { return true; }
    ostral::IHTMLBlockProcessor* CreateHTMLBlockProcessor(double x0, double y0, double x1, double y1, void* user,
                                                          ostral::ContentItemCallback pull) override;
    int32_t DestroyHTMLBlockProcessor(ostral::IHTMLBlockProcessor* processor) override;
    int32_t MapFont(int32_t* mode, const char16_t** path, const EKStyleRecord* style, int32_t charset,
                    uint8_t includeAll) override;
    bool GetImageSize(int32_t imageId, int32_t* width, int32_t* height) override;
    bool AddSvgBlock(int32_t page, int32_t spinePosition, const EKSvgContext* drawing, const double box[4],
                     std::vector<int32_t>* ids) override;
    void AddDecorations(const BorderMap& borders, const BackgroundMap& backgrounds, int32_t spinePosition,
                        int32_t layer) override;
    IJOVCallBackManager* GetCallBackManager();

private:
    int32_t ResolveFontNode(const char16_t** path, const struct FontChoice& choice, const struct EKFontFace* chosen,
                            const EKStyleRecord* style);

    CJOVBook* m_book;
};

// The installed face that stands in for an unmapped font: a CJK face for
// charset 134, a Latin face otherwise; an empty text when fontconfig finds none.
const char16_t* FallbackFontFile(int32_t charset);
