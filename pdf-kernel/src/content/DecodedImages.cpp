// The document's store of decoded image XObjects.
#include "content/DecodedImages.h"

std::shared_ptr<const CPdfDecodedImage> CPdfDecodedImages::Find(int32_t number, int32_t generation)
{
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(Key(number, generation));
    if (found == m_entries.end())
        return nullptr;
    // Splicing moves the list node without invalidating iterators, so the entry's use stays
    // correct and a hit needs no search of the list.
    m_uses.splice(m_uses.begin(), m_uses, found->second.use);
    return found->second.image;
}

void CPdfDecodedImages::Keep(int32_t number, int32_t generation, std::shared_ptr<const CPdfDecodedImage> image)
{
    // An image that could not be made counts 0 bytes, so it passes this test and is kept like the
    // others.
    if (image == nullptr || image->Bytes() > MaxEntryBytes())
        return;
    // The shared pointer keeps the function alive through the call below even if another thread
    // sets a new listener meanwhile. Calling it after the lock is released lets the listener use
    // the store itself.
    std::shared_ptr<const KeptListener> listener;
    std::shared_ptr<const CPdfDecodedImage> kept = image;
    {
        std::lock_guard guard(m_lock);
        listener = m_listener;
        KeepLocked(number, generation, std::move(image));
    }
    if (listener)
        (*listener)(number, generation, kept);
}

void CPdfDecodedImages::SetKeptListener(KeptListener listener)
{
    std::lock_guard guard(m_lock);
    m_listener = listener ? std::make_shared<const KeptListener>(std::move(listener)) : nullptr;
}

void CPdfDecodedImages::KeepLocked(int32_t number, int32_t generation, std::shared_ptr<const CPdfDecodedImage> image)
{
    const Key key(number, generation);
    if (const auto found = m_entries.find(key); found != m_entries.end()) {
        m_held -= found->second.image->Bytes();
        m_uses.erase(found->second.use);
        m_entries.erase(found);
    }
    m_held += image->Bytes();
    m_uses.push_front(key);
    m_entries[key] = Entry{std::move(image), m_uses.begin()};
    // With a budget of 100, entries of 40 (oldest) and 50 and a new one of 30 make 120, so the 40
    // goes and 80 stays. Keep's limit of half the budget means that the new front entry is not
    // dropped here.
    while (m_held > m_budget && m_uses.size() > 1) {
        const auto last = m_entries.find(m_uses.back());
        m_held -= last->second.image->Bytes();
        m_entries.erase(last);
        m_uses.pop_back();
    }
}

void CPdfDecodedImages::Clear()
{
    std::lock_guard guard(m_lock);
    m_entries.clear();
    m_uses.clear();
    m_held = 0;
}

size_t CPdfDecodedImages::HeldBytes() const
{
    std::lock_guard guard(m_lock);
    return m_held;
}

size_t CPdfDecodedImages::Count() const
{
    std::lock_guard guard(m_lock);
    return m_entries.size();
}
