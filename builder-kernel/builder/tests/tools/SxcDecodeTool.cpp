// qob_sxc_decode SCHEMA.bsg IN.sxc OUT.xml [IN.sxc OUT.xml ...]: turns binary
// XML parts back into XML text with the project's decoder, for the book
// checks of the tests.
#include <cstdio>
#include <string>

#include "base/Sxc.h"
#include "platform/CodePage.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: qob_sxc_decode SCHEMA.bsg IN.sxc OUT.xml [IN.sxc OUT.xml ...]\n");
        return 2;
    }
    std::u16string schema = platform::Utf8ToUtf16(argv[1]).value_or(u"");
    SxcCodec codec(schema.c_str());
    if (!codec.HasSchema()) {
        std::fprintf(stderr, "cannot load the schema %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        std::u16string input = platform::Utf8ToUtf16(argv[i]).value_or(u"");
        std::u16string output = platform::Utf8ToUtf16(argv[i + 1]).value_or(u"");
        if (!codec.DecodeFile(input.c_str(), output.c_str())) {
            std::fprintf(stderr, "cannot decode %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
