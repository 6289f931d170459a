#pragma once
// CPdfPageImageDecodes: the rows of the images one page's data run decodes
// for the decoded-image store, read on the picture pool's threads beside the
// rest of the run. The run makes each image's record and store entry from
// what the parse decided (size, depth, palette, mask kind) and goes on; the
// rows are read from a copy of the coded bytes that shares nothing with the
// document (CHULObjectHandle::GetDetachedStream). Before the page data is
// handed out every decode is waited for, the records get their masks' copies
// and the store its entries, in the order the run made them: the page data
// and the store are those of a run that decoded each image where it met it.
// One per data run, on the thread of the run; its threads end with it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/DecodedImages.h"

namespace platform {
class CPictureCoders;
}
struct CSLDeferredRows;
struct HUL_DATA_IMAGE_OBJ;

class CPdfPageImageDecodes {
public:
    CPdfPageImageDecodes();
    // Waits for the decodes running (those not started are dropped) and
    // ends the threads.
    ~CPdfPageImageDecodes();
    CPdfPageImageDecodes(const CPdfPageImageDecodes&) = delete;
    CPdfPageImageDecodes& operator=(const CPdfPageImageDecodes&) = delete;

    // The decodes of the data run on this thread, or null (rows read at once).
    static CPdfPageImageDecodes* Current();
    // Makes decodes the current ones of this thread for its life.
    class Scope {
    public:
        explicit Scope(CPdfPageImageDecodes* decodes);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CPdfPageImageDecodes* m_previous;
    };
    // How many threads, the caller's included, read the rows: the picture
    // pool's count (DRAVO_THREADS), unless a test set another (0: the
    // pool's). With one, data runs read every image's rows at once.
    static size_t Threads();
    static void SetThreads(size_t threads);

    // Reads the image's rows (and its mask's, when given) into entry beside
    // the run. Once read, record (may be null) gets the entry's mask copy and
    // the store keeps the entry under (number, generation).
    // A record's collector that ends before the run (a form dropped) calls
    // Forget first.
    void Start(std::shared_ptr<CPdfDecodedImage> entry, std::unique_ptr<CSLDeferredRows> image,
               std::unique_ptr<CSLDeferredRows> mask, HUL_DATA_IMAGE_OBJ* record, const void* collector,
               CPdfDecodedImages* store, int32_t number, int32_t generation);
    // The records of a collector that ends get no mask copies.
    void Forget(const void* collector);
    // The entry of an image this run started, its rows read; null when none.
    std::shared_ptr<const CPdfDecodedImage> Find(int32_t number, int32_t generation);
    // Waits for every decode, then hands records their mask copies and the
    // store its entries, in the order they were started.
    void Finish();
    size_t Started() const { return m_decodes.size(); }
    // The images whose rows the data runs of this process left for later.
    static size_t StartedInProcess();

private:
    struct Decode;
    void Wait(Decode& decode, bool helpAll);

    std::vector<std::unique_ptr<Decode>> m_decodes;
    size_t m_finished = 0;  // decodes handed to their records and store
    // Declared last: ended first, before the decodes its jobs fill.
    std::unique_ptr<platform::CPictureCoders> m_pool;
};
