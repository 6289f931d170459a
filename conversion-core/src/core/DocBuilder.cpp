/*
 * Runs the life of one output document: Initialize starts the kernel and creates file and
 * document, engines add pages, and Save and Release finish. Pages either all wait in m_pages for a
 * single Save, or leave early through a page-by-page save that the first flush or StartPageSave
 * begins. m_pageSave records which way applies, and m_flushedPages counts the pages that have left
 * the list. Outline, public resources, structure root and image store are fetched on first use and
 * cached.
 */
#include "core/DocBuilder.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/CoreStreams.h"
#include "core/EstimateAdapter.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "platform/ImageLibrary.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "base/WideText.h"
#include "platform/Folders.h"
#include "qob/objects/Image.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ConvertParams.h"
#include "quircore/ResultCodes.h"

namespace {

// A folder kept with a trailing '/' within the core's 260-unit paths.
bool KeepFolder(const std::u16string& folder, std::u16string& out)
{
    // An empty folder stays empty and gets no '/'. The length is tested after the slash is added:
    // 259 units without one become 260 and are refused, while 258 become 259 and pass.
    out = folder;
    if (!out.empty() && out.back() != u'/')
        out += u'/';
    return out.size() < static_cast<size_t>(kCorePathUnits);
}

std::u16string TextOf(const char16_t* text)
{
    // A u16string must not be constructed from a null pointer, so null becomes empty text.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

int32_t VersionCode(int32_t versionIndex)
{
    switch (versionIndex) {
    case 0: return QOB_VERSION_10;
    case 1: return QOB_VERSION_11;
    // Index 2 and every index out of range mean version 1.2.
    default: return QOB_VERSION_12;
    }
}

}  // namespace

// Defined here rather than in the header, where CZulPageBuilder is only declared: destroying the
// unique_ptr page list needs the complete type.
CZulDocBuilder::CZulDocBuilder() = default;
CZulDocBuilder::~CZulDocBuilder() = default;

int32_t CZulDocBuilder::Initialize(const ConvertParams* params, int32_t subsetFlag, const ConvertOptions* options,
                                   IDKEstimateEngine* estimator)
{
    std::u16string working = params != nullptr ? TextOf(params->WorkingFolder) : std::u16string();
    if (working.empty()) {
        CWideString temp;
        if (!GetTempWorkFolder(temp))
            return QUIR_E_NO_FILE;
        working = temp.GetText();
    }
    // Both folders are checked before the kernel starts, so these returns have nothing to undo.
    if (!KeepFolder(working, m_workingFolder))
        return QUIR_E_ARGUMENT;
    if (!KeepFolder(params != nullptr ? TextOf(params->OutputFolder) : std::u16string(), m_outputFolder))
        return QUIR_E_ARGUMENT;

    std::u16string own = FromUtf8(platform::InstallFolder()) + u"/";
    if (!QOB_Initialize(own.c_str())) {
        // m_kernelStarted is still false here, so a later Release does not stop the kernel a
        // second time.
        QOB_Destroy();
        return QUIR_E_KERNEL_INIT;
    }
    m_kernelStarted = true;
    m_file = QOB_CreateFile(m_workingFolder.c_str());
    if (m_file != nullptr)
        m_document = m_file->AddDocument();
    // Covers a missing file object as well, since m_document is then never set. Release deletes
    // whatever was made and stops the kernel.
    if (m_document == nullptr) {
        Release();
        return QUIR_E_NO_FILE;
    }
    m_objectFactory = m_document->GetObjectFactory();
    ApplyPermissions(options, m_document);
    // Path, subset and version are kept because a page-by-page save begins with them, long before
    // Save is called.
    m_outputPath = params != nullptr ? TextOf(params->OutputPath) : std::u16string();
    m_subsetFlag = subsetFlag;
    m_versionIndex = GetQUIRVersion(options);
    m_estimator = estimator;
    return QUIR_OK;
}

void CZulDocBuilder::Release()
{
    // The file object goes while the kernel still runs; QOB_Destroy comes last. The pointers
    // cleared in between were obtained from the document and must not be used after this.
    if (m_file != nullptr)
        QOB_DeleteFile(m_file);
    m_file = nullptr;
    m_document = nullptr;
    m_objectFactory = nullptr;
    m_publicResources = nullptr;
    m_outline = nullptr;
    m_structureRoot = nullptr;
    m_styleTable = nullptr;
    m_story = nullptr;
    m_pictures.clear();
    m_pages.clear();
    m_flushedPages = 0;
    m_pageSave = PageSave::Idle;
    if (m_kernelStarted)
        QOB_Destroy();
    m_kernelStarted = false;
}

void CZulDocBuilder::ApplyPermissions(const ConvertOptions* options, IQOBDoc* document)
{
    if (options == nullptr || document == nullptr || options->QUIRVersion < 2)
        return;
    // The option is inverted: 0 in ReadModePhone gives the mode the value 1, anything else gives
    // 0.
    document->AddReadingMode({0, options->ReadModePhone == 0 ? 1 : 0});
    document->AddReadingMode({1, options->ReadModePad == 0 ? 1 : 0});
    document->AddReadingMode({2, options->ReadModePC == 0 ? 1 : 0});
}

int32_t CZulDocBuilder::Save(const char16_t* outputPath, int32_t subsetFlag, CGLAEstimateEngine* estimator,
                             int32_t versionIndex, bool force)
{
    if (m_file == nullptr)
        return QUIR_E_NO_FILE;
    // Flushed pages count too, so a book whose pages have all left m_pages is not taken for empty.
    if (!force && GetPageCount() == 0)
        return QUIR_E_NOTHING_BUILT;
    if (outputPath == nullptr || outputPath[0] == 0)
        return QUIR_E_ARGUMENT;
    if (estimator != nullptr)
        estimator->Notify(1);
    if (m_pageSave == PageSave::Running) {
        m_pageSave = PageSave::Idle;
        // The running save was begun with the stored values and has already written pages under
        // them, so a different path, subset or version can no longer be honoured.
        if (m_outputPath != outputPath || subsetFlag != m_subsetFlag || versionIndex != m_versionIndex)
            return QUIR_E_ARGUMENT;
        return m_file->EndSave();
    }
    // Reached when no page-by-page save began or it was refused; the document then still holds all
    // its pages.
    return m_file->Save(outputPath, subsetFlag, VersionCode(versionIndex), estimator);
}

int32_t CZulDocBuilder::FlushFinishedPagesBeside()
{
    return FlushPagesUpTo(0, true);
}

int32_t CZulDocBuilder::StoreWrittenPages()
{
    if (m_document == nullptr || m_pageSave != PageSave::Running)
        return QUIR_OK;
    return m_document->StoreWrittenPages();
}

bool CZulDocBuilder::PagesRunning() const
{
    if (m_document == nullptr || m_pageSave != PageSave::Running)
        return false;
    const int32_t written = m_document->GetWrittenPageCount();
    // With 5 pages flushed and 3 written the answer is true; at 5 written it is false. A negative
    // count also answers false.
    return written >= 0 && static_cast<size_t>(written) < m_flushedPages;
}

int32_t CZulDocBuilder::FlushFinishedPages(size_t keep)
{
    return FlushPagesUpTo(keep, false);
}

// Shared by both flushes. It hands all but the last keep pages to the document, then drops their
// builders from m_pages. A refused save returns QUIR_OK, because Save will write those pages
// later.
int32_t CZulDocBuilder::FlushPagesUpTo(size_t keep, bool beside)
{
    // A flush that waits stores the pages left running even when no page
    // waits after them.
    if (m_file == nullptr || m_document == nullptr || m_pageSave == PageSave::Refused ||
        (m_pages.empty() && (beside || !PagesRunning())))
        return QUIR_OK;
    if (!PageSaveRuns())
        return QUIR_OK;
    // An empty list gets past this test on purpose: a waiting flush must still reach FlushPages to
    // store pages left running.
    if (!m_pages.empty() && keep >= m_pages.size())
        return QUIR_OK;
    // The min keeps the unsigned subtraction from wrapping when keep exceeds the pages held.
    const size_t count = m_pages.size() - std::min(keep, m_pages.size());
    // Must precede the erase below, since kept pictures point at the page builders that it frees.
    ForgetPagePictures(count);
    // The limit counts from the start of the book: 10 pages flushed, 5 held and keep 2 give count
    // 3 and upTo 13. With keep 0 the document gets -1 instead.
    const int32_t upTo = keep == 0 ? -1 : static_cast<int32_t>(m_flushedPages + count);
    // A failure returns before m_flushedPages and m_pages change.
    if (int32_t code = beside ? m_document->FlushPagesBeside(upTo) : m_document->FlushPages(upTo))
        return code;
    m_flushedPages += count;
    m_pages.erase(m_pages.begin(), m_pages.begin() + static_cast<std::ptrdiff_t>(count));
    return QUIR_OK;
}

// Callers check m_file first, as it is used here untested. A refusal lasts until Release, so
// BeginSave is not tried again at each flush.
bool CZulDocBuilder::PageSaveRuns()
{
    if (m_pageSave == PageSave::Idle) {
        if (m_outputPath.empty() || m_file->BeginSave(m_outputPath.c_str(), m_subsetFlag, VersionCode(m_versionIndex),
                                                      m_estimator) != 0) {
            m_pageSave = PageSave::Refused;
            return false;
        }
        m_pageSave = PageSave::Running;
    }
    return m_pageSave == PageSave::Running;
}

void CZulDocBuilder::StartPageSave()
{
    // The result can be ignored: PageSaveRuns stores a refusal in m_pageSave, where later flushes
    // find it.
    if (m_file != nullptr && m_document != nullptr)
        PageSaveRuns();
}

// Counts the page itself: for index 3 of 5 held pages the answer is 2, which as keep for
// FlushFinishedPages retains that page and the one after it.
size_t CZulDocBuilder::PagesFrom(const CZulPageBuilder* page) const
{
    for (size_t i = m_pages.size(); i-- > 0;)
        if (m_pages[i].get() == page)
            return m_pages.size() - i;
    return 0;
}

CZulPageBuilder* CZulDocBuilder::FindPage(int32_t pageNumber) const
{
    // The pages not flushed yet: a few, as every engine flushes as it goes.
    for (const auto& page : m_pages)
        if (page->PageNumber == pageNumber)
            return page.get();
    return nullptr;
}

bool CZulDocBuilder::AddPage(CZulPageBuilder* page)
{
    if (page == nullptr)
        return false;
    try {
        m_pages.emplace_back(page);
    } catch (...) {
        // If the list cannot grow, no unique_ptr owns the page yet, so it is freed here. The
        // caller must not use the pointer after false.
        delete page;
        return false;
    }

    page->docBuilder = this;
    return true;
}

void CZulDocBuilder::SetUnit(double unit)
{
    // Without a document the unit is not marked as set, so a later call can still set it.
    if (m_unitSet || m_document == nullptr)
        return;
    m_unit = unit;
    m_document->SetDefaultUnit(unit);
    m_unitSet = true;
}

IQOBOutlineRoot* CZulDocBuilder::GetOutline()
{
    if (m_outline == nullptr && m_document != nullptr)
        m_outline = m_document->GetOutlines();
    return m_outline;
}

IQOBResource* CZulDocBuilder::GetPublicResources()
{
    if (m_publicResources == nullptr && m_document != nullptr)
        m_publicResources = m_document->GetPublicRes();
    return m_publicResources;
}

void CZulDocBuilder::AddPublicResource(IQOBObject* object)
{
    // Uses the cached pointer only; GetPublicResources is what fetches it.
    if (m_publicResources != nullptr && object != nullptr)
        m_publicResources->AddObject(object);
}

int32_t CZulDocBuilder::EnsureStructureRoot()
{
    // A null answer is not remembered, so the next call asks the document again.
    if (m_structureRoot == nullptr && m_document != nullptr)
        m_structureRoot = m_document->GetStructureRoot();
    return m_structureRoot != nullptr ? QUIR_OK : QUIR_E_NO_STRUCTURE;
}

CGLADataPackage* CZulDocBuilder::GetDataPackage()
{
    if (!m_dataPackage) {
        std::string folder;
        if (!ToUtf8Path(m_workingFolder.c_str(), folder))
            return nullptr;
        m_dataPackage.reset(new (std::nothrow) CGLADataPackage(folder));
        // A package that did not open is dropped, so null is returned now and the next call tries
        // afresh.
        if (m_dataPackage && !m_dataPackage->IsOpen())
            m_dataPackage.reset();
    }
    return m_dataPackage.get();
}

bool CZulDocBuilder::SetBackgroundImage(const char16_t* path, const QOBRect& rect)
{
    if (path == nullptr || path[0] == 0 || m_document == nullptr || m_objectFactory == nullptr)
        return false;
    IQOBTemplatePage* templatePage = m_document->AddTemplatePage();
    if (templatePage == nullptr)
        return true;
    templatePage->SetZOrderType(1);
    templatePage->SetName(u"Background");
    // The format comes from the file name, not from the content.
    int32_t format = ImageFormatFromExtension(path);
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
    if (!platform::ReadImageSize(path, format, width, height) || !ReadWholeFile(path, bytes) || bytes.empty())
        return false;
    auto* image = static_cast<IQOBImage*>(m_objectFactory->CreateObject(QOB_KIND_IMAGE));
    auto* ref = static_cast<IQOBGraphicRef*>(m_objectFactory->CreateObject(QOB_KIND_GRAPHIC_REF));
    IQOBPage* page = templatePage->CreatePage();
    // Each step runs only if the one before it gave an object, so the single test below covers the
    // whole chain.
    IQOBLayerList* content = page != nullptr ? page->GetContent() : nullptr;
    IQOBLayer* layer = content != nullptr ? content->AddLayer() : nullptr;
    IQOBPageBlock* block = layer != nullptr ? layer->AddPageBlock() : nullptr;
    IQOBResource* resources = page != nullptr ? page->AddPageRes() : nullptr;
    if (image == nullptr || ref == nullptr || block == nullptr || resources == nullptr)
        return false;
    image->SetWidth(width);
    image->SetHeight(height);
    QOBNamedBuffer data{};
    CopyBounded(data.name, 32, ExtensionOfImageFormat(format));
    data.count = static_cast<uint32_t>(bytes.size());
    // Points into the local vector, which must stay alive and unchanged through SetImageData.
    data.data = bytes.data();
    image->SetImageData(&data);
    resources->AddObject(image);
    // Scales by right and bottom with no shift: 148 and 210 give {148, 0, 0, 210, 0, 0}.
    const float matrix[6] = {static_cast<float>(rect.right), 0.0f, 0.0f, static_cast<float>(rect.bottom), 0.0f, 0.0f};
    ref->SetCTM(matrix);
    ref->SetGraphicUnit(image);
    ref->SetBoundary(rect);
    block->AddPageObject(ref);
    for (const auto& built : m_pages)
        if (built->page != nullptr)
            built->page->AddTemplate(templatePage);
    return true;
}
