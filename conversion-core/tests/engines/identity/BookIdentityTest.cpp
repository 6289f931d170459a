// The bytes of books stay the same from one build to the next: a text book,
// a picture book (a JPEG passed through, a PNG coded anew) and an archive
// book in each subset, listed item by item by the independent reader, must
// give the listings that the builds before books were coded in memory gave.
// Only the identifiers and dates made fresh on each run are left out.
//
// A listing that changed is printed whole: compare it with the listing of
// the previous build before taking its digest into the table.
#include <map>

#include "EngineTestSupport.h"

namespace {

struct Subset {
    const char* name;
    int32_t fileType;  // 2 A, 3 M, 0 Full
};

const Subset kSubsets[] = {{"A", 2}, {"M", 3}, {"Full", 0}};

// Digests of the listings (book_listing.py) of each kind of book in each subset, version 1.2.
const std::map<std::string, std::string> kExpected = {
    {"text A", "f0e6314f24dde9d9bc315c89beacc3c8dbae07aa74aa5de380becf442a7b1d66"},
    {"picture A", "fe81dad08f8c7a8fa490537befbc14d5d619d15ad766a1e62c1ce9de74762cbb"},
    {"figure A", "2d881661c37b1b61dd180ec58c9f38f4a18a40a8210b5d1f9653453dd61d2afe"},
    {"archive A", "11617482eedf911f59a0fade4a3a7761c17d1db45a4f6f826f34f776dcd5b4ee"},
    {"text M", "f88f352da0a9cec8bea9d00c64a017a872fc6c42064d2656d23ce1ee9d2539f7"},
    {"picture M", "2cdd85c6ec613cf368cfdb28f7bded86862ee435d3d0b6904ab44ec7d0b0676a"},
    {"figure M", "905023ab758eeef46cb083d5194d8816c5154243491230284aebc4cf49722926"},
    {"archive M", "59bb20e45a0ca520eb55323e6a69a9e9ab4c5aabeb496edbea3910fb717f0d48"},
    {"text Full", "40381baa402e97a2945ace207459260ac144282078b5b6594f89456544c4e439"},
    {"picture Full", "b5b6fa78a11957328d657f334289286ec7407570417ac03557619a2b48b62bba"},
    {"figure Full", "15e3a418120e2a72bb45754d220d1c80709ac5a2540ab431a621e000fa9ac21f"},
    {"archive Full", "d209711dc44f66c105a086756f8e9cb7c83efc42186302e924137233f22df618"},
};

std::string Listing(const std::string& book)
{
    int status = -1;
    std::string listing = RunCommand(Python() + " " + Quote(BOOK_IDENTITY_LISTING) + " " +
                                         Quote(QUIRCORE_PACKAGE_READER) + " " + Quote(QUIRCORE_SXC_DECODER) + " " +
                                         Quote(book) + " 2>&1",
                                     &status);
    EXPECT_EQ(status, 0) << listing;
    return listing;
}

// Two chapters of Chinese and Latin text over several pages.
std::string Novel()
{
    std::string text;
    for (int chapter = 1; chapter <= 2; ++chapter) {
        text += "\xe7\xac\xac" + std::to_string(chapter) + "\xe7\xab\xa0 \xe6\x96\xb0\xe7\x9a\x84\xe4\xb8\x80\xe5\xa4\xa9\n";
        for (int paragraph = 0; paragraph < 12; ++paragraph) {
            text += "\xe3\x80\x80\xe3\x80\x80";
            for (int sentence = 0; sentence <= (paragraph + chapter) % 5; ++sentence)
                text += "\xe4\xbb\x96\xe8\xb5\xb0\xe8\xbf\x9b\xe4\xba\x86\xe9\x99\xa2\xe5\xad\x90\xef\xbc\x8c"
                        "\xe7\x9c\x8b\xe8\xa7\x81\xe4\xb8\x80\xe6\xa3\xb5\xe8\x80\x81\xe6\xa0\x91\xe3\x80\x82";
            text += " Latin words, numbers 2026 and punctuation.\n";
        }
    }
    return text;
}

class BookIdentityTest : public EngineTest, public testing::WithParamInterface<Subset>
{
protected:
    void Check(const std::string& kind, const std::string& source, ConvertOptions& options)
    {
        const std::string book = Path(kind + ".quir");
        ASSERT_EQ(Convert(source, book, &options), 0) << kind;
        const std::string listing = Listing(book);
        const std::string key = kind + " " + GetParam().name;
        auto expected = kExpected.find(key);
        const std::string digest = Sha256(listing);
        EXPECT_TRUE(expected != kExpected.end() && expected->second == digest)
            << "{\"" << key << "\", \"" << digest << "\"},\n"
            << listing;
    }
};

TEST_P(BookIdentityTest, BooksKeepTheirBytes)
{
    ConvertOptions options = LosslessOptions(GetParam().fileType, 2);
    options.NoReCompressLossyImage = 1;
    WriteFile(Path("novel.txt"), Novel());
    ConvertOptions text = options;
    text.PageSizeWidth = 148.0f;
    text.PageSizeHeight = 210.0f;
    text.FONTSIZE = 12.0f;
    text.OutlineAnalyse = 1;
    text.IndentCharSize = 2.0f;
    Check("text", Path("novel.txt"), text);
    Check("picture", BOOK_IDENTITY_DATA "/scan.jpg", options);
    Check("figure", BOOK_IDENTITY_DATA "/figure.png", options);
    MakeArchive(Path("pages.zip"), {"2.png=" BOOK_IDENTITY_DATA "/figure.png", "10.jpg=" BOOK_IDENTITY_DATA "/scan.jpg",
                                    "1.bmp=" BOOK_IDENTITY_DATA "/plate.bmp"});
    Check("archive", Path("pages.zip"), options);
}

INSTANTIATE_TEST_SUITE_P(Subsets, BookIdentityTest, testing::ValuesIn(kSubsets),
                         [](const testing::TestParamInfo<Subset>& info) { return std::string(info.param.name); });

}  // namespace
