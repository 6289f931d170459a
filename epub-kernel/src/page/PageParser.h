#pragma once
// CJOVBookPageParser: turns one spine item (XHTML) into its page document.
// A SAX handler over CEKXMLParser: the head gives the title, style sheets,
// base href and a charset restart; the body gives pieces through the tag
// actions of the vocabulary, which call the operations below.
#include "package/BookModel.h"
#include "package/PageDocument.h"
#include "page/SvgContent.h"
#include "style/StyleStore.h"
#include "text/TextAccumulator.h"
#include "xml/EKXMLParser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct EKStyleRecord;

// An open element of the body: what the matcher reads plus the parser's own fields.
struct EKPageElement : EKElementRecord {
    int32_t styleDepth = 0;
    int32_t flags = 0;
    EKStyleRecord* style = nullptr;  // matched style, set by the tag action
    std::vector<std::unique_ptr<EKPageElement>> ownedChildren;
};

// Elements nested deeper than this count as part of their ancestor at the
// limit: the style chains (cache keys) stay short whatever the page.
inline constexpr std::size_t kMaxElementDepth = 256;

enum EKRunKind : int32_t { EK_RUN_NONE = 0, EK_RUN_KIND_TEXT = 1, EK_RUN_KIND_IMAGE = 2 };

class CJOVBookPageParser final : public CEKXMLParser, public IEKPageParser {
public:
    CJOVBookPageParser();
    ~CJOVBookPageParser() override;

    // 0; 7207 missing argument; 8 no memory; 7210 the item does not open;
    // 7225 malformed before head and body; other stream-parse codes.
    int32_t ParsePage(COCFContainer* container, EKBookModel* book, SpineEntry* entry) override;

    int StartElement(const char16_t* name, const char16_t** attributes) override;
    int EndElement(const char16_t* name) override;
    int CharacterData(const char16_t* text, int length) override;
    bool IgnoreCase() override { return true; }

    // Operations of the tag actions.
    void FlushRun(bool closing, bool keep, bool noDiscard);
    void AddControlPiece(std::unique_ptr<EKPiecePayload> payload, int32_t kind, int32_t tag);
    // The matched style of the top element, stored in its record (empty style when none).
    EKStyleRecord* MatchTopElement();
    // Pushes `style` on the style stack unless it is null or already on top.
    void PushStyle(EKStyleRecord* style);
    void ApplyElementStyle();
    CWideString ResolveHref(const CWideString& text) const;
    // The manifest item (kind 6 when it had none) and the image id of `path`.
    std::pair<ManifestItem*, int32_t> RegisterImage(const CWideString& path);
    // The current run becomes an image run referring to `path`.
    void StartImageRun(const CWideString& path);
    // A hyperlink opens an empty slot; its record (if any) is set after the run before it ended.
    void OpenLinkSlot();
    void SetTopLink(std::unique_ptr<EKLinkRecord> link);
    void CloseLink();
    bool HasCurrentRun() const { return m_run != nullptr; }
    void ClearSpaceBefore() { m_spaceBefore = false; }
    EKPageElement* TopElement() const;
    // The drawing being collected; with `create`, a new one when there is none.
    EKSvgContext* Svg(bool create);
    EKBookModel* Book() const { return m_book; }

    // Told of every element of the body once its keys are made (tests, epubdump).
    std::function<void(const EKPageElement&)> onElement;

private:
    void ElementStart(const char16_t* name, const char16_t** attributes);
    void ElementEnd(const char16_t* name);
    void Text(const char16_t* text, int length);
    void Reset();
    void PushElement(const char16_t** attributes, int32_t tag, int32_t tagFlag);
    void HeadStart(int32_t tag, const char16_t** attributes);
    void LinkedSheet(const char16_t** attributes);
    void CharsetSwitch(const char16_t** attributes);
    void BodyStart(int32_t tag, const char16_t** attributes);
    void FramesetStart(int32_t tag, const char16_t** attributes);
    void Frame(int32_t tag, const char16_t** attributes);
    void AppendPiece(std::unique_ptr<EKPiece> piece);
    EKStyleRecord* PieceStyle(uint16_t mode, bool inheritOnly);
    CWideString NextStyleId();
    void ParseInlineStyle(const CWideString& id, const CWideString& declarations);

    struct Run {
        int32_t kind = EK_RUN_NONE;
        std::unique_ptr<EKRunContent> content;
    };

    const CWideString* m_itemPath = nullptr;
    COCFContainer* m_container = nullptr;
    EKBookModel* m_book = nullptr;
    SpineEntry* m_entry = nullptr;
    EKPageDocument* m_document = nullptr;
    int32_t m_state = 0;
    std::vector<int32_t> m_headStack;
    bool m_spaceBefore = false;
    bool m_bodySeen = false;
    bool m_headSeen = false;
    bool m_noMemory = false;  // a callback ran out of memory: the parse ended there
    int32_t m_styleIdCounter = 0;
    std::vector<int32_t> m_pageSheets;
    std::vector<EKStyleRecord*> m_styleStack;
    std::vector<int32_t> m_chain;  // ids of the style stack, reused by PieceStyle
    // The last piece style for each mode kind (full, inherit-only), valid while
    // the style stack has not changed since (m_styleVersion counts changes).
    uint64_t m_styleVersion = 1;
    uint64_t m_memoVersion[2] = {0, 0};
    EKStyleRecord* m_memoStyle[2] = {nullptr, nullptr};
    std::vector<EKElementRecord*> m_elements;  // each an EKPageElement, owned
    std::size_t m_excessDepth = 0;             // open elements beyond kMaxElementDepth
    std::vector<std::unique_ptr<EKLinkRecord>> m_links;
    std::unique_ptr<Run> m_run;
    std::unique_ptr<EKSvgContext> m_svg;
    EKTextAccumulator m_text;
    CWideString m_baseHref;
    int32_t m_paragraph = 0;
};
