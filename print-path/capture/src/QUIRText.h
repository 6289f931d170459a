#pragma once
// CQUIRText: the text runs of one page in arrival order, emitted as builder
// text objects when the page fixes its stacking order. Runs that agree in
// every attribute a text object carries join it as further text codes.
#include <cstdint>
#include <memory>
#include <vector>

#include "PrnQUIRDoc.h"

class CPrnQUIRPage;
class IQOBDrawParam;
class IQOBText;

class CQUIRText {
public:
    CQUIRText(CPrnQUIRPage* page, CPrnQUIRDoc* document) : m_page(page), m_document(document) {}
    virtual ~CQUIRText() = default;

    void CollectRun(const TextRecord& run);
    // Emits and frees the collected runs: the code of the last emitted run,
    // 0 when none was emitted, 16900 without a page.
    int32_t Flush();

    // The copy rule of queued and collected runs: the matrix only with its
    // flag, the origin only when its flag is positive; text read within its units.
    static void CopyRun(const TextRecord& from, TextRecord& to);
    static bool CanContinueText(const TextRecord& run, const TextRecord* previous);

private:
    struct ColorEntry {
        int32_t styleA, styleB, color, readDirection;
        IQOBDrawParam* param;
    };
    IQOBDrawParam* ColorParam(const TextRecord& run);
    // The Word areas allow the two runs to share one text object.
    bool SameArea(const TextRecord& previous, const TextRecord& run) const;
    int32_t EmitRun(const TextRecord& run, FontRecord& font, bool joins, IQOBDrawParam* param);

    CPrnQUIRPage* m_page;
    CPrnQUIRDoc* m_document;
    CUtil m_util;
    std::vector<std::unique_ptr<TextRecord>> m_runs;
    std::vector<ColorEntry> m_colors;
    IQOBText* m_current = nullptr;
};
