// Package bytes from outside through the package reader: open (whole and up to
// one entry), list, read every item (decoded, raw and with a key), item
// information, check bytes, every item copied as stored into a new package
// (saved in memory), and a full and a merging save of what was read into a
// stream. Every step must end in a code, never a crash.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/EosStream.h"
#include "base/FileUtils.h"
#include "package/XdaPackage.h"

namespace {

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const XdaCipherKey kCipher{kKey, 16, u"AES-128-CTR"};
constexpr int64_t kMaxContent = 8 << 20;

IXdaPackage* Package()
{
    static IXdaPackage* package = [] {
        XdaPackageParams params{nullptr, u"/nonexistent", 3, 1, 0};
        IXdaPackage* made = nullptr;
        CreateXdaPackage(&params, &made);
        return made;
    }();
    return package;
}

void ReadEverything(IXdaPackage& package)
{
    std::vector<CWideString> items;
    if (package.ListItems(u"/", items) != XDA_OK)
        return;
    std::vector<uint8_t> buffer;
    for (const CWideString& item : items) {
        for (int32_t raw : {kXdaRawAll, kXdaRawStored, int32_t{XDA_ECS_DEFLATE}}) {
            XdaKeyInfo key{raw, &kCipher};
            int64_t size = 0;
            if (package.ReadItem(item.GetText(), nullptr, &size, 0, &key) == XDA_OK && size > 0 &&
                size <= kMaxContent) {
                buffer.resize(static_cast<size_t>(size));
                package.ReadItem(item.GetText(), buffer.data(), &size, 0, &key);
            }
            package.ReleaseItem(u"*");
        }
        XdaItemInfo info;
        package.GetItemInfoByPath(info, item.GetText(), 0);
        package.GetPathKind(item.GetText());
        int64_t offset = 0;
        int64_t stored = 0;
        package.GetItemLocation(item.GetText(), &offset, &stored);
    }
    package.CheckItems(1);
    package.CheckItems(0);
}

// Every item of the package copied as stored into a new package, which is
// saved (its streamed entry completed) and read again.
void CopyStored(IXdaPackage& package)
{
    XdaPackageParams params{nullptr, u"/nonexistent", 3, 1, 1};
    IXdaPackage* made = nullptr;
    if (CreateXdaPackage(&params, &made) != XDA_OK || !made)
        return;
    std::unique_ptr<IXdaPackage> copy(made);
    std::vector<CWideString> items;
    if (copy->Create(u"", kXdaSubsetFull, kXdaVersion12, 0, 0) != XDA_OK ||
        package.ListItems(u"/", items) != XDA_OK)
        return;
    for (const CWideString& item : items)
        copy->AddStoredItemOf(package, item.GetText(), package.GetItemMark(item.GetText()));
    if (copy->Save(1, 0) == XDA_OK)
        ReadEverything(*copy);
}

uint64_t Little(const std::vector<uint8_t>& bytes, size_t at, int width)
{
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// A copy whose first entry carries the right MD5 check value, so that mutated
// name tables and item lists get past the check and reach their parsers.
std::vector<uint8_t> WithCheckValue(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size < 30)
        return bytes;
    int width = bytes[21] == 0 ? 4 : bytes[21];
    if (width != 2 && width != 4 && width != 8)
        return bytes;
    uint64_t entry = Little(bytes, 22, width);
    size_t fixed = 29 + 2 * static_cast<size_t>(width);
    if (entry < 22 + static_cast<uint64_t>(width) || entry > size || size - entry < fixed)
        return bytes;
    uint64_t length = Little(bytes, entry + 4, 4);
    if (length < fixed || length > size - entry)
        return bytes;
    ComputeMd5(bytes.data() + entry + fixed, bytes.data() + entry + 9 + 2 * width,
               static_cast<int32_t>(length - fixed));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IXdaPackage* package = Package();
    if (!package || size == 0)
        return 0;
    std::vector<uint8_t> repaired = WithCheckValue(data, size);
    if (package->OpenMemory(repaired.data(), static_cast<int64_t>(size), 1) == XDA_OK)
        ReadEverything(*package);
    if (package->OpenMemory(data, static_cast<int64_t>(size), 0) != XDA_OK)
        return 0;
    ReadEverything(*package);
    CopyStored(*package);

    // Saving what was read: every record's data is copied again.
    IEosStream* stream = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream) != EOS_OK)
        return 0;
    stream->Write(data, static_cast<int64_t>(size));
    stream->Close();
    if (package->OpenStream(stream, 0) == XDA_OK) {
        const uint8_t one = 1;
        package->AddItemFromMemory(u"/fuzz/added", &one, 1, nullptr, 0, 0);
        package->Save(1, 1);
        package->Save(0, 0);
        ReadEverything(*package);
    }
    package->Close();
    delete stream;
    return 0;
}
