// The printed page.
#include "PrnQUIRPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FlowRegions.h"
#include "PrintEnv.h"
#include "qob/QOBDoc.h"
#include "qob/QOBPage.h"
#include "qob/QOBResource.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"

namespace {

long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Turns corners into origin and extent: {10, 20, 110, 70} becomes x 10, y 20, width 100, height
// 50.
QOBPageBox BoxOf(const double r[4])
{
    return QOBPageBox{r[0], r[1], r[2] - r[0], r[3] - r[1]};
}

}  // namespace

CPrnQUIRPage::CPrnQUIRPage(CPrnQUIRDoc* document, int32_t a, int32_t b, int32_t width, int32_t height)
    : m_document(document), m_a(a), m_b(b), m_width(width), m_height(height)
{
}

CPrnQUIRPage::~CPrnQUIRPage() = default;

// Builds the page from the outside in (page, resources, layer list, content layer) and returns the
// code of the first step that fails. m_started is set only once the content layer exists, so
// EndPage draws no watermark on a page that failed before that.
int32_t CPrnQUIRPage::StartPage()
{
    m_start = std::chrono::steady_clock::now();
    m_document->Log().Write("开始打印第%d页...", m_index + 1);
    IQOBDoc* doc = m_document->BuilderDoc();
    if (!doc)
        return kPrintNoBuilderFile;
    m_page = doc->AddPage();
    if (!m_page)
        return kPrintNoPage;
    m_resources = m_page->AddPageRes();
    if (!m_resources)
        return kPrintNoResources;
    m_layers = m_page->GetContent();
    if (!m_layers)
        return kPrintNoLayer;
    // A watermark under the content lies in a layer made before it.
    printcap::CWatermark* watermark = m_document->Watermark();
    if (watermark && !watermark->OverContent() && watermark->OnPage(m_index + 1)) {
        const int32_t drawn = DrawWatermark(*watermark);
        if (drawn != 0)
            return drawn;
    }
    m_content = m_layers->AddLayer();
    if (!m_content)
        return kPrintNoLayer;
    m_started = true;

    const double full[4] = {0, 0, double(m_width), double(m_height)};
    m_page->SetPageBox(QOB_BOX_PHYSICAL, BoxOf(full));
    const double slideW = m_document->SlideWidth(), slideH = m_document->SlideHeight();
    if (m_document->IsPowerPointSource() && slideW > 0 && slideH > 0) {
        // Centres the slide on the paper: on a 297 by 210 page a 254 by 190.5 slide gets margins
        // of 21.5 and 9.75, so its box runs from (21.5, 9.75) to (275.5, 200.25). A slide larger
        // than the paper gives negative margins and a box reaching past the page.
        const double mx = (m_width - slideW) / 2, my = (m_height - slideH) / 2;
        const double slide[4] = {mx, my, m_width - mx, m_height - my};
        for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
            m_page->SetPageBox(type, BoxOf(slide));
        std::copy_n(slide, 4, m_bodyBox);
    } else {
        for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
            m_page->SetPageBox(type, BoxOf(full));
        std::copy_n(full, 4, m_bodyBox);
    }
    // The first page also sets the document's boxes, from the full paper even when its own boxes
    // follow a slide.
    if (m_index == 0) {
        for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
            doc->SetPageBox(type, BoxOf(full));
        m_document->SetFirstBodyBox(full);
    }
    if (m_document->FlowWanted()) {
        m_flow = std::make_unique<CFlowPage>(*this);
        m_flow->ReadFlowInfo();
    }
    return 0;
}

int32_t CPrnQUIRPage::EndPage()
{
    if (!m_document)
        return kPrintNoLayer;
    if (m_ended)
        return 0;
    // Replays the queue in arrival order through the same calls as direct records. This has to
    // happen before m_ended is set, since AddText drops whatever comes after it. Queued text
    // carries no font record; Flush finds the font by the run's fontId.
    std::vector<QueuedRecord> queue = std::move(m_queue);
    m_queue.clear();
    for (QueuedRecord& entry : queue) {
        if (entry.kind == 0)
            AddText(entry.text.get(), nullptr);
        else if (entry.kind == 1)
            AddImage(&entry.image->record);
        else if (entry.kind == 2)
            Draw(&entry.path->record);
    }
    printcap::CWatermark* watermark = m_document->Watermark();
    // The watermark gets a layer made after the content layer, so text flushed below still goes
    // into the earlier layer.
    if (m_started && watermark && watermark->OverContent() && watermark->OnPage(m_index + 1))
        DrawWatermark(*watermark);
    if (m_text)
        m_text->Flush();
    m_ended = true;
    m_bodyBlock = nullptr;
    m_marginBlock = nullptr;
    m_document->Log().Write("结束打印第%d页, 耗时%ld毫秒。", m_index + 1, ElapsedMs(m_start));
    return 0;
}

void CPrnQUIRPage::RegisterFont(FontRecord* font, double size)
{
    font->lastPage = m_index;
    font->size = size;
    m_document->SubstituteFace(*font);
    m_document->AddFont(font);
}

// Unlike RegisterFont this leaves the record's size alone; Flush sets it for each run anyway.
int32_t CPrnQUIRPage::UseFont(FontRecord* font)
{
    if (!font)
        return -1;
    font->lastPage = m_index;
    m_document->SubstituteFace(*font);
    return m_document->AddFont(font);
}

// The run is only copied into the collector here; its text object is made in Flush. Null runs and
// runs after EndPage are ignored and do not count as received.
void CPrnQUIRPage::AddText(const TextRecord* run, FontRecord* font)
{
    if (!run || m_ended)
        return;
    m_received = true;
    ++m_addTextCalls;
    if (font)
        RegisterFont(font, run->size);
    if (!m_text)
        m_text = std::make_unique<CQUIRText>(this, m_document);
    m_text->CollectRun(*run);
}

void CPrnQUIRPage::QueueText(const TextRecord* run)
{
    if (!run || m_ended)
        return;
    m_received = true;
    // The entry owns its copy, so the caller's record need not live until EndPage.
    QueuedRecord entry{0, std::make_unique<TextRecord>(), nullptr, nullptr};
    CQUIRText::CopyRun(*run, *entry.text);
    m_queue.push_back(std::move(entry));
}

int32_t CPrnQUIRPage::DrawWatermark(printcap::CWatermark& watermark)
{
    IQOBLayer* layer = m_layers ? m_layers->AddLayer() : nullptr;
    IQOBPageBlock* block = layer ? layer->AddPageBlock() : nullptr;
    if (!block)
        return kPrintNoLayer;
    return watermark.Draw(m_document->Factory(), m_index + 1, block, m_width * 0.1, m_height * 0.1, 0.1);
}

bool CPrnQUIRPage::PlaceReference(IQOBGraphicRef* reference, double y)
{
    // Only y decides, both edges included. With a body box from 9.75 to 200.25, y 9.75 is body and
    // y 5 is margin; a y that is not a number also ends in the margin.
    const bool body = m_bodyBox[1] <= y && y <= m_bodyBox[3];
    IQOBPageBlock* block = Block(body);
    return block && block->AddPageObject(reference);
}

bool CPrnQUIRPage::PlaceText(IQOBGraphicRef* reference, const TextRecord& run, const FontRecord& font,
                             double origin[2])
{
    origin[0] = origin[1] = 0;
    // The flow area is asked first. If it gives a block, that block's answer is final; otherwise
    // the vertical position picks body or margin, read from the matrix when the run has one.
    if (IQOBPageBlock* block = m_flow ? m_flow->TextBlock(run, font, origin) : nullptr)
        return block->AddPageObject(reference);
    return PlaceReference(reference, run.matrixFlag ? run.matrix[5] : run.originY);
}

IQOBPageBlock* CPrnQUIRPage::Block(bool body)
{
    // Binding to the member itself caches the new block for later calls. A failed AddPageBlock
    // leaves it null, so the next call tries again, and the flow page hears of a body block only
    // when it is made.
    IQOBPageBlock*& block = body ? m_bodyBlock : m_marginBlock;
    if (!block && m_content) {
        block = m_content->AddPageBlock();
        if (block && body && m_flow)
            m_flow->RegisterBodyBlock(block);
    }
    return block;
}
