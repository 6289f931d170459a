/*
 * Fills a book model from its EPUB in a fixed order: open the container, take the first root file
 * that container.xml names, read the package document, build the metadata record, then read the
 * NCX and the default styles. A failure up to the package document ends the load, and its code
 * stays in loadStatus; the later steps may fail and the book still opens.
 */
#include "package/BookModel.h"

#include "kernel/KernelCodes.h"
#include "kernel/ModuleState.h"
#include "package/ItemAccess.h"
#include "package/PageDocument.h"
#include "style/DefaultStyleSheet.h"
#include "xml/NCXParser.h"
#include "xml/OPFParser.h"
#include "xml/RootParser.h"

#include <new>

SpineEntry::SpineEntry() = default;

SpineEntry::~SpineEntry()
{
    // The entry owns its parsed page, which is null until one is made.
    delete document;
}

EKBookModel::EKBookModel(const char16_t* path, const char16_t* workingFolder)
    : container(std::make_unique<COCFContainer>(workingFolder)),
      epubPath(path),
      pageParser(MakePageParser()),
      styleParser(std::make_unique<CJOVPageStyleParser>())
{
}

EKBookModel::~EKBookModel()
{
    // The container goes first; the records it served stay valid until the members go.
    container.reset();
    pageParser.reset();
    styleParser.reset();
}

int32_t LoadPackage(EKBookModel* book)
{
    if (!book)
        return EK_E_ARGUMENT;
    if (EKModule().vocabularyState != 1) {
        book->loadStatus = EK_E_NO_VOCABULARY;
        return EK_E_NO_VOCABULARY;
    }
    if (book->loadStatus == 0)
        return EK_OK;
    // The values -1 and -2 go on to load. Another code comes from a failed load and bars a second
    // try: after the container returned 5 for an empty path, the next call gives
    // EK_E_LOAD_FAILED_BEFORE.
    if (book->loadStatus < -2 || book->loadStatus > 0) {
        book->loadStatus = EK_E_LOAD_FAILED_BEFORE;
        return EK_E_LOAD_FAILED_BEFORE;
    }
    if (!book->container) {
        book->loadStatus = EK_E_NO_CONTAINER;
        return EK_E_NO_CONTAINER;
    }
    // The old record borrows its texts from the metadata table, so it goes before the package is
    // read.
    book->metadata.reset();
    auto fail = [book](int32_t code) {
        book->loadStatus = code;
        return code;
    };
    int32_t code = book->container->Open(book->epubPath.GetText());
    if (code != EK_OK)
        return fail(code);

    std::vector<CWideString> rootFiles;
    {
        std::unique_ptr<CEKRootParser> root(new (std::nothrow) CEKRootParser);
        if (!root)
            return fail(EK_E_NO_MEMORY);
        code = root->ReadRootFiles(&rootFiles, u"META-INF/container.xml", book->container.get());
    }
    if (code != EK_OK)
        return fail(code);
    if (rootFiles.empty() || rootFiles.front().IsEmpty())
        return fail(EK_E_NO_ROOT_FILE);
    {
        std::unique_ptr<CEKOPFParser> opf(new (std::nothrow) CEKOPFParser);
        if (!opf)
            return fail(EK_E_NO_MEMORY);
        code = opf->ReadPackage(book, book->container.get(), rootFiles.front().GetText());
    }
    if (code != EK_OK)
        return fail(code);
    // The result is not checked: a book without a filled metadata record still loads.
    BuildBookMetadata(book);
    if (book->ncxPath) {
        // A missing or broken NCX leaves the navigation empty; the outline then uses the guide.
        if (std::unique_ptr<CEKNCXParser> ncx{new (std::nothrow) CEKNCXParser})
            ncx->ReadNavMap(book, book->container.get(), book->ncxPath->GetText());
    }
    // Without the built-in sheet the book still opens, only without default styles.
    if (book->styleParser) {
        CWideString sheet;
        LoadDefaultStyleText(sheet);
        if (!sheet.IsEmpty())
            book->styleParser->ParseStyleText(book, sheet.GetText(), CWideString(kDefaultSheetName), 0);
    }
    // Set only after the last step; from then on a further call returns at once.
    book->loadStatus = EK_OK;
    return EK_OK;
}
