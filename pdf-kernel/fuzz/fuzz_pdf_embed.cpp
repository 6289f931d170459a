// The two save variants over outside input: the document saved with its
// fonts embedded and with its images re-encoded (through a stand-in entry
// that copies its input: the encoders have their own target) into the
// fuzzer's temporary folder; each output opened again and walked.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzWalk.h"
#include "document/RecodeImages.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "writer/TempFontFiles.h"

namespace {

// Stands in for an encoder: the output is a malloc copy of the input and the result is its length.
// A failed allocation returns 0 with OutData null; an empty input also returns 0, but with OutData
// set and OutSize 0.
int32_t CopyInput(EncodeRequest* request, int32_t)
{
    // At least one byte is asked for, since malloc(0) may return null and would read as a failed
    // allocation.
    request->OutData = static_cast<uint8_t*>(std::malloc(request->Size > 0 ? request->Size : 1));
    if (request->OutData == nullptr)
        return 0;
    if (request->Size > 0)
        std::memcpy(request->OutData, request->Data, request->Size);
    request->OutSize = request->Size;
    return static_cast<int32_t>(request->Size);
}

// The folder is made on the first call and its name kept for the process, so every input writes to
// the same place; the name is empty when creation failed.
const std::string& Folder()
{
    static const std::string folder = [] {
        std::error_code ec;
        std::string made = platform::CreateTempFolder(std::string(), "fuzz_pdf_embed-", ec);
        PdfSetKernelTempFolder(made);
        std::atexit([] { ::rmdir(Folder().c_str()); });
        return made;
    }();
    return folder;
}

// Reads the whole file into memory before walking it, and removes it even when it is empty, so the
// next save does not meet an old output.
void ReopenAndRemove(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!bytes.empty())
        WalkDocument(bytes.data(), bytes.size());
    ::unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    if (folder.empty())
        return 0;
    const std::string path = folder + "/out.pdf";
    const std::u16string wide = platform::Utf8ToUtf16(path).value_or(std::u16string());
    {
        // Each variant opens the bytes afresh in its own block, so the second save does not start
        // from a document the first has worked on. The input is declared before the document and
        // so outlives it.
        CHULMemoryFileOP input(data, size);
        CDLDoc doc;
        // This return leaves the whole function, so a document of 17 pages skips the re-encoding
        // save too; the second block need not count pages again.
        if (!doc.OpenDoc(&input, 0, 1) || doc.GetPageCount() > 16)
            return 0;
        if (doc.EmbedFontsAndSave(wide.c_str()))
            ReopenAndRemove(path);
    }
    {
        CHULMemoryFileOP input(data, size);
        CDLDoc doc;
        if (!doc.OpenDoc(&input, 0, 1))
            return 0;
        EncodeImageInfo info{};
        EncodeRequest request{};
        request.Image = &info;
        request.ColorType = 12;
        request.GrayType = 13;
        request.MonoType = 15;
        if (PdfRecodeImagesAndSave(&doc, wide.c_str(), &request, nullptr, CopyInput))
            ReopenAndRemove(path);
    }
    ::unlink(path.c_str());
    return 0;
}
