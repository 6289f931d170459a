// Pictures stored once per book: a picture that several pages draw lives in
// the document's public resources, one that a single page draws in that
// page's resources.
#include <new>
#include <string>

#include "core/DocBuilder.h"
#include "core/PageBuilder.h"

IQOBObject* CZulDocBuilder::FindPicture(const std::string& key, CZulPageBuilder* page)
{
    const auto found = m_pictures.find(key);
    if (found == m_pictures.end() || found->second.picture == nullptr || page == nullptr)
        return nullptr;
    KeptPicture& kept = found->second;
    if (kept.page == nullptr || kept.page == page)
        return kept.picture;
    // A second page draws it while the first is still open: it moves into
    // the public resources before the first page's container lets it go, so
    // its reference count never falls to zero.
    IQOBResource* shared = GetPublicResources();
    if (shared == nullptr || shared->AddObject(kept.picture) == 0)
        return nullptr;
    if (kept.page->resources != nullptr)
        kept.page->resources->RemoveObject(kept.picture);
    kept.page = nullptr;
    return kept.picture;
}

bool CZulDocBuilder::HoldsPicture(const std::string& key) const
{
    const auto found = m_pictures.find(key);
    return found != m_pictures.end() && found->second.picture != nullptr;
}

bool CZulDocBuilder::KeepPicture(const std::string& key, IQOBObject* picture, CZulPageBuilder* page)
{
    if (picture == nullptr || page == nullptr)
        return true;
    try {
        auto [place, added] = m_pictures.try_emplace(key);
        KeptPicture& kept = place->second;
        if (added) {
            kept = {picture, page};
            return true;
        }
        if (kept.picture != nullptr)
            return true;  // a second coding of a kept picture (FindPicture refused it) stays local
        // Drawn before by a flushed page: shared from now on.
        IQOBResource* shared = GetPublicResources();
        if (shared != nullptr && shared->AddObject(picture) != 0) {
            kept = {picture, nullptr};
            return false;
        }
        kept = {picture, page};
    } catch (const std::bad_alloc&) {
        // Without an entry the picture is simply not shared.
    }
    return true;
}

bool CZulDocBuilder::FinishedPagesKeepPictures() const
{
    for (const auto& [key, kept] : m_pictures)
        if (kept.page != nullptr)
            for (const auto& page : m_pages)
                if (page.get() == kept.page)
                    return true;
    return false;
}

void CZulDocBuilder::ForgetPagePictures(size_t flushed)
{
    // The factory destroys what a written page's containers held alone; the
    // key stays, so the next page drawing the picture shares it. Pages kept
    // open keep their pictures.
    const auto written = [&](const CZulPageBuilder* page) {
        for (size_t i = 0; i < flushed && i < m_pages.size(); ++i)
            if (m_pages[i].get() == page)
                return true;
        return false;
    };
    for (auto& [key, kept] : m_pictures)
        if (kept.page != nullptr && written(kept.page))
            kept = {};
}
