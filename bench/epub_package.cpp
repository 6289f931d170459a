// Load and LoadItem of every item of a generated 5,000-item EPUB (stored and
// deflated items, half of them with data descriptors), next to
// `unzip -p book.epub '*' > /dev/null` on the same file.
#include "jov/JOVKernel.h"
#include "kernel/JOVBook.h"
#include "package/BookModel.h"

#include "platform/CodePage.h"
#include "platform/TempNames.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

// Book generates the test archive with a Python script in a scratch folder, and TheBook holds the
// one instance that both benchmarks read by path. The kernel benchmark creates, loads, reads and
// deletes the book in each iteration, while the other starts an unzip process per iteration.
// Whichever benchmark runs first triggers the generation, ahead of its timing loop, so that cost
// stays out of the results.
constexpr int kItems = 5000;

// The generator: items alternate stored and deflated; from the middle on the
// archive is written as if to a stream that cannot seek, so sizes follow the
// data in descriptors.
const char* const kGenerator = R"PY(
import sys, zipfile
items = int(sys.argv[2])
with zipfile.ZipFile(sys.argv[1], "w") as book:
    book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip")
    book.writestr("META-INF/container.xml", '<?xml version="1.0"?><container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile full-path="OEBPS/content.opf"/></rootfiles></container>')
    manifest = "".join('<item id="i%d" href="t/%d.xhtml" media-type="application/xhtml+xml"/>' % (i, i) for i in range(items))
    spine = "".join('<itemref idref="i%d"/>' % i for i in range(items))
    book.writestr("OEBPS/content.opf", '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" xmlns:dc="http://purl.org/dc/elements/1.1/" version="2.0"><metadata><dc:title>Bench</dc:title></metadata><manifest>%s</manifest><spine>%s</spine></package>' % (manifest, spine))
    for i in range(items):
        if i == items // 2:
            book._seekable = False
        body = ("<p>Paragraph %d of a generated page.</p>" % i) * (20 + i % 40)
        page = '<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><body>%s</body></html>' % body
        book.writestr("OEBPS/t/%d.xhtml" % i, page, compress_type=zipfile.ZIP_STORED if i % 2 else zipfile.ZIP_DEFLATED)
)PY";

class Book {
public:
    // Throws when the folder or the archive cannot be made, so a finished Book has had its script
    // run with exit status 0.
    Book()
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "bench_epub", ec);
        if (m_folder.empty())
            throw std::runtime_error("no scratch folder");
        m_path = m_folder + "/book.epub";
        const std::string script = m_folder + "/make.py";
        FILE* file = std::fopen(script.c_str(), "w");
        std::fputs(kGenerator, file);
        std::fclose(file);
        // The script reads the archive path as argv[1] and the page count as argv[2]. With 5,000
        // pages the archive holds 5,003 entries, the others being mimetype, container.xml and
        // content.opf.
        const std::string command = "python3 '" + script + "' '" + m_path + "' " + std::to_string(kItems);
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("python3 could not write the book");
    }
    ~Book()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

const Book& TheBook()
{
    // Built on the first call and destroyed at normal program exit, which removes the scratch
    // folder.
    static const Book book;
    return book;
}

void BM_KernelLoadAndReadItems(benchmark::State& state)
{
    JOV_Initialize(u"/nonexistent-resources/");
    const std::u16string path = platform::Utf8ToUtf16(TheBook().Path()).value();
    int64_t bytes = 0;
    for (auto _ : state) {
        IJOVBook* book = JOV_CreateFile(path.c_str(), nullptr);
        if (book->Load(nullptr, nullptr) != 0)
            state.SkipWithError("load failed");
        // Model() is called on CJOVBook, so the cast relies on JOV_CreateFile handing out that
        // class.
        EKBookModel* model = static_cast<CJOVBook*>(book)->Model();
        for (const std::u16string& name : model->container->ItemNames()) {
            EKItemData* data = book->LoadItem(name.c_str());
            if (data)
                bytes += data->size;
            // Given back before the next LoadItem, so the loop holds one item's data at a time.
            book->FreeItemData(&data);
        }
        JOV_DeleteFile(book);
    }
    // The sum runs over all iterations, as SetBytesProcessed expects a total.
    state.SetBytesProcessed(bytes);
    JOV_Destroy();
}
BENCHMARK(BM_KernelLoadAndReadItems)->Unit(benchmark::kMillisecond);

void BM_UnzipEveryItem(benchmark::State& state)
{
    // The quotes around * stop the shell from expanding it, so unzip itself matches it against the
    // entry names.
    const std::string command = "unzip -p '" + TheBook().Path() + "' '*' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unzip failed");
}
BENCHMARK(BM_UnzipEveryItem)->Unit(benchmark::kMillisecond);

}  // namespace
