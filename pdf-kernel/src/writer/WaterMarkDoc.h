#pragma once
// CHULWaterMarkDoc: the watermark document behind IHULWaterMarkDoc.
#include <memory>
#include <vector>

#include "hul/PdfWriterDocs.h"
#include "writer/DocumentStructure.h"

class CDLPage;

class CHULWaterMarkDoc : public IHULWaterMarkDoc {
public:
    explicit CHULWaterMarkDoc(IHULCBFileOP* output);
    ~CHULWaterMarkDoc() override;

    void* GetInterface(int32_t kind) override;
    bool StampWaterMarks(CDLDoc* target, CDLDoc** waterMarks, int32_t count, int32_t first, int32_t last,
                         HULStampPageCallback pageCallback, int32_t pageUserData,
                         HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                         IDKEstimateEngine* progress) override;
    bool StampWaterMark(CDLDoc* target, CDLDoc* waterMark, int32_t first, int32_t last,
                        HULStampPageCallback pageCallback, int32_t pageUserData,
                        HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                        IDKEstimateEngine* progress) override;

    // A value written through the map of the source it came from; composed
    // dictionaries and arrays hold such values (a stamped page mixes the
    // target's values with the watermark's).
    struct Mixed {
        CHULObjectHandle value;
        IPdfRenumberMap* map = nullptr;
        int32_t kind = 0;  // 0 a value, 1 a composed dictionary, 2 a composed array
        PdfNameAtom key = nullptr;  // of an entry of a composed dictionary
        std::vector<Mixed> items;     // entries or elements
    };

private:
    struct Source {
        CDLDoc* document = nullptr;
        std::unique_ptr<CPdfNumberMap> map;
    };
    // What a watermark page brings: its resources and content elements.
    struct Mark {
        bool usable = false;
        CHULObjectHandle xobject, extGState, font;  // as stored in its resources
        CHULObjectHandle colorSpace, pattern, shading, properties;
        std::vector<CHULObjectHandle> contents;     // elements as stored
    };

    void AddSource(CDLDoc* document);
    bool WriteStampedDocument(int32_t first, int32_t last, HULStampPageCallback pageCallback, int32_t pageUserData,
                              HULStampChoiceCallback choiceCallback, int32_t choiceUserData,
                              IDKEstimateEngine* progress);
    bool StampPages(int32_t first, int32_t last, HULStampPageCallback pageCallback, int32_t pageUserData,
                    HULStampChoiceCallback choiceCallback, int32_t choiceUserData, IDKEstimateEngine* progress);
    bool CopyWaterMarkPage(size_t index, Mark* mark);
    bool WriteStampedPage(const CHULObjectHandle& page, int32_t parent, CPdfNumberMap* map, const Mark& mark,
                          size_t markIndex);
    bool WriteMixed(const Mixed& value);
    int32_t StateStream(bool restore);

    CPdfObjectWriter m_writer;
    CPdfDocumentStructure m_structure;
    CPdfPageCopier m_copier;
    std::vector<Source> m_sources;
    std::vector<int32_t> m_waterMarkPages;
    int32_t m_missNumber = 0;
    int32_t m_saveNumber = 0;
    int32_t m_restoreNumber = 0;
    bool m_used = false;
};
