// The ostral-layout developer tool: a sample item file laid out, printed as
// JSON (read back by python3's json module) and drawn as a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "RealTextSamples.h"

namespace {

TEST(LayoutTool, PrintsRecordsAndDrawsThem) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/ostral-tool-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string png = std::string(folder) + "/layout.png";
    int status = -1;
    const std::string tool = DRAVO_BIN_DIR "/ostral-layout";
    const std::string summary =
        "import json,sys; d=json.load(sys.stdin); "
        "print(d['result'], d['count'], len(d['lines']), len(d['glyphs']), sum(g['kind']==4 for g in d['glyphs']))";
    // A pipeline's status is that of its last command, here python3. A tool that prints no valid
    // JSON therefore shows up as a parse failure in the script.
    std::string out = ostral::test::ReadCommand(tool + " --complex " DRAVO_TEST_DATA "/complex-sample.json --png " + png +
                              " | /usr/bin/python3 -c \"" + summary + "\"",
                          &status);
    EXPECT_EQ(status, 0);
    int result = 0, count = 0, lines = 0, glyphs = 0, boxes = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d", &result, &count, &lines, &glyphs, &boxes), 5) << out;
    EXPECT_EQ(result, 1);
    EXPECT_GE(lines, 3);
    EXPECT_EQ(boxes, 1);
    EXPECT_GE(glyphs, count - 4);  // the combined-lines group's glyphs count one each
    std::ifstream image(png, std::ios::binary);
    char magic[8] = {};
    image.read(magic, 8);
    // The PNG signature has these letters in bytes 1 to 3. If the image was not written, `magic`
    // stays zero and the comparison fails.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::remove(png.c_str());
    // rmdir removes only an empty folder, so the image has to go first.
    rmdir(folder);

    // Flow layouts block after block: every glyph number once, in order.
    const std::string blocks =
        "import json,sys; d=json.load(sys.stdin); b=d['blocks']; "
        "n=[g['number'] for x in b for g in x['glyphs'] ]; "
        "print(len(b), b[-1]['result'], int(n==sorted(set(n))), sum(len(x['lines']) for x in b), "
        "max(l['linesBeside'] for x in b for l in x['lines']))";
    // The script compares the glyph numbers of all blocks with their sorted set, which catches
    // both repeats and disorder: 1, 2, 2 becomes 1, 2 and differs.
    for (const char* kind : {"html", "stream"}) {
        out = ostral::test::ReadCommand(tool + " --flow " + kind + " " DRAVO_TEST_DATA "/flow-sample.json | /usr/bin/python3 -c \"" +
                                            blocks + "\"",
                                        &status);
        EXPECT_EQ(status, 0) << kind;
        int count = 0, last = 0, ordered = 0, lineCount = 0, beside = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d", &count, &last, &ordered, &lineCount, &beside), 5)
            << kind << ": " << out;
        // At least two blocks are needed, or the order check would never cross from one block to
        // the next.
        EXPECT_GE(count, 2) << kind;
        EXPECT_EQ(last, 1) << kind;
        EXPECT_EQ(ordered, 1) << kind;
        EXPECT_GE(lineCount, 6) << kind;
        EXPECT_GE(beside, 1) << kind;
    }
    // No pipe follows in this call and the two after it, so the status is the tool's own: 2 for an
    // unknown flow kind, a file that does not exist and an unknown option.
    ostral::test::ReadCommand(tool + " --flow table " DRAVO_TEST_DATA "/flow-sample.json 2>/dev/null", &status);
    EXPECT_EQ(status, 2);

    ostral::test::ReadCommand(tool + " --complex /nonexistent.json 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    ostral::test::ReadCommand(tool + " --bogus 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

} // namespace
