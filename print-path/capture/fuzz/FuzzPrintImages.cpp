// Hostile image records (headers, bit counts, palettes, lengths, JPEG bytes)
// placed on a page of a print job and saved. Input: kind, flags, the header
// length (16 bits, little-endian), the header, the pixel bits or JPEG bytes.
// Flags: 1 flip, 2 keep as bitmap, 4 a second use on the page, 8 a second page.
// The first byte: the kind (modulo 3); its quotient by 3, when odd, hands the
// first use over with an owner of copies of the header and bits, so that the
// page may code it later.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PrintEnv.h"
#include "PrnQUIRDoc.h"
#include "QUIRBuilder.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        std::error_code ec;
        const std::string made = platform::CreateTempFolder("", "fuzz-images-", ec);
        ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", made.c_str(), 1);
        static std::string removed = made;
        std::atexit([] { std::system(("rm -rf '" + removed + "'").c_str()); });
        return made;
    }();
    static CQUIRBuilder* builder = [] {
        auto* made = new CQUIRBuilder();
        made->Init();
        return made;
    }();
    if (size < 4)
        return 0;
    const int32_t kind = data[0] % 3;
    const bool held = (data[0] / 3) & 1;
    const uint8_t flags = data[1];
    size_t headerLength = size_t(data[2]) | size_t(data[3]) << 8;
    data += 4;
    size -= 4;
    headerLength = std::min(headerLength, size);
    ImageRecord record {};
    record.kind = kind;
    record.header = headerLength ? data : nullptr;
    record.headerLength = int32_t(headerLength);
    record.bits = size > headerLength ? data + headerLength : nullptr;
    record.bitsLength = int32_t(size - headerLength);
    record.rect[2] = 100 + (flags >> 4) * 50;
    record.rect[3] = 80;
    record.opacity = 1;
    record.flip = flags & 1;
    record.keepAsBitmap = (flags >> 1) & 1;

    JobRecord job {};
    auto* doc = static_cast<CPrnQUIRDoc*>(builder->NewDocument(&job));
    if (!doc)
        return 0;
    auto settings = std::make_unique<JobSettings>();
    std::memset(settings.get(), 0, sizeof(JobSettings));
    printcap::SetFieldText(settings->destFile, kPrintTextUnits,
                           platform::Utf8ToUtf16(folder + "/book.quir").value_or(u""));
    printcap::SetFieldText(settings->tplName, kPrintTextUnits, u"QUIR");
    // A cover file named (and missing) spares the cover drawn from page 1.
    printcap::SetFieldText(settings->coverFile, kPrintTextUnits,
                           platform::Utf8ToUtf16(folder + "/no-cover.jpg").value_or(u""));
    if (doc->Create() == 0 && doc->BeginJob(settings.get()) == 1) {
        doc->DigestBuffer(data, int32_t(size), record.digest);
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        page->StartPage();
        if (held) {
            struct Owned {
                std::vector<uint8_t> header, bits;
            };
            auto owned = std::make_shared<Owned>();
            if (record.header)
                owned->header.assign(record.header, record.header + record.headerLength);
            if (record.bits)
                owned->bits.assign(record.bits, record.bits + record.bitsLength);
            ImageRecord copy = record;
            copy.header = owned->header.empty() ? nullptr : owned->header.data();
            copy.bits = owned->bits.empty() ? nullptr : owned->bits.data();
            page->AddImageHeld(&copy, std::move(owned));
        } else {
            page->AddImage(&record);
        }
        if (flags & 4)
            page->QueueImages(&record);
        page->EndPage();
        if (flags & 8) {
            CPrnPage* second = doc->NewPage(0, 0, 2100, 2970);
            second->StartPage();
            second->AddImage(&record);
            second->EndPage();
        }
        doc->FinalSave();
    }
    builder->DeleteDocument(doc);
    return 0;
}
