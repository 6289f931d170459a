#pragma once
// Helpers of the style tests: a kernel and a book without a package, CSS
// parsed into it, and the block of a one-rule sheet.
#include "EpubTestSupport.h"

#include "package/BookModel.h"
#include "style/StyleRecord.h"

#include <memory>
#include <string>

namespace epubtest {

struct StyleBook {
    KernelScope kernel;
    EKBookModel book{u"none.epub", u"/nonexistent-work/"};

    // Parses `css` with the given scope; returns the parser's code.
    int32_t Parse(const std::u16string& css, int32_t scope = 1)
    {
        return book.styleParser->ParseStyleText(&book, css.c_str(), CWideString(u"OEBPS/style.css"), scope);
    }
    // The block of the rule filed under class key ".t" after parsing ".t { declarations }".
    const EKStyleRecord* Block(const std::u16string& declarations)
    {
        Parse(u".t { " + declarations + u" }");
        const auto entry = book.styles.keys.find(CWideString(u".t"));
        if (entry == book.styles.keys.end() || entry->second.general.empty())
            return nullptr;
        return entry->second.general.back()->block;
    }
};

}  // namespace epubtest
