// The ostral-layout developer tool: a sample item file laid out, printed as
// JSON (read back by python3's json module) and drawn as a PNG.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string RunCommand(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(LayoutTool, PrintsRecordsAndDrawsThem) {
    char folder[] = "/tmp/ostral-tool-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string png = std::string(folder) + "/layout.png";
    int status = -1;
    const std::string tool = DRAVO_BIN_DIR "/ostral-layout";
    const std::string summary =
        "import json,sys; d=json.load(sys.stdin); "
        "print(d['result'], d['count'], len(d['lines']), len(d['glyphs']), sum(g['kind']==4 for g in d['glyphs']))";
    std::string out = RunCommand(tool + " --complex " DRAVO_TEST_DATA "/complex-sample.json --png " + png +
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
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::remove(png.c_str());
    rmdir(folder);

    RunCommand(tool + " --complex /nonexistent.json 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
    RunCommand(tool + " --bogus 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

} // namespace
