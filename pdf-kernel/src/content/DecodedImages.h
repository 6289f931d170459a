#pragma once
// CPdfDecodedImages: what the data-object runs made of an image XObject
// (its facts and its bitmaps turned bottom row first), kept per document so
// that every later page drawing the same object copies them instead of
// decoding the stream again. Entries are shared and never change once kept;
// the store holds at most kBudget bytes of them and lets the least recently
// used go first. Safe to use from several threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct CPdfDecodedImage {
    int32_t width = 0, height = 0, bitCount = 0;
    bool stencil = false;
    int32_t maskKind = 0;
    // The image: header with its palette, and rows (both empty when it could not be made).
    std::vector<uint8_t> header, bits;
    // The explicit or soft mask, the same way (empty for other kinds).
    std::vector<uint8_t> maskHeader, maskBits;

    size_t Bytes() const { return header.size() + bits.size() + maskHeader.size() + maskBits.size(); }
};

class CPdfDecodedImages {
public:
    static constexpr size_t kBudget = size_t{32} << 20;

    explicit CPdfDecodedImages(size_t budget = kBudget) : m_budget(budget) {}
    CPdfDecodedImages(const CPdfDecodedImages&) = delete;
    CPdfDecodedImages& operator=(const CPdfDecodedImages&) = delete;

    // The entry of object (number, generation), or null.
    std::shared_ptr<const CPdfDecodedImage> Find(int32_t number, int32_t generation);
    // The largest entry Keep keeps: half the budget.
    size_t MaxEntryBytes() const { return m_budget / 2; }
    // Keeps an entry (one larger than MaxEntryBytes is not kept); the least
    // recently used go while the rest is over the budget.
    void Keep(int32_t number, int32_t generation, std::shared_ptr<const CPdfDecodedImage> image);
    // Called by Keep on the keeping thread, outside the store's lock, with
    // each entry it kept (none: an empty function).
    using KeptListener = std::function<void(int32_t number, int32_t generation,
                                            const std::shared_ptr<const CPdfDecodedImage>& image)>;
    void SetKeptListener(KeptListener listener);
    void Clear();
    size_t HeldBytes() const;
    size_t Count() const;

private:
    using Key = std::pair<int32_t, int32_t>;
    void KeepLocked(int32_t number, int32_t generation, std::shared_ptr<const CPdfDecodedImage> image);
    struct Entry {
        std::shared_ptr<const CPdfDecodedImage> image;
        std::list<Key>::iterator use;
    };

    mutable std::mutex m_lock;
    size_t m_budget;
    size_t m_held = 0;
    std::map<Key, Entry> m_entries;
    std::list<Key> m_uses;  // most recent first
    std::shared_ptr<const KeptListener> m_listener;
};
