// docinfo-tool over its commands: a file written from a record list, read back
// by every reader command and accepted by xmllint.
#include <gtest/gtest.h>

#include <string>

#include "DocInfoTestSupport.h"

using docinfotest::Folder;

namespace {

// The arguments go to the shell exactly as given, so each caller quotes its own paths. Standard
// error is merged into the returned text, which means a stray warning from a command would also
// break the exact comparisons below.
std::string Tool(const std::string& arguments, int* status)
{
    return docinfotest::Run(std::string("'") + DOCINFO_TOOL + "' " + arguments + " 2>&1", status);
}

}  // namespace

TEST(DocInfoTool, WritesAndReadsBack)
{
    Folder folder;
    const std::string layout = folder.Path("layout.txt");
    const std::string xml = folder.Path("out.xml");
    // Fields are separated by tabs. The first line is outline 1 with parent 0 on page 3 at x 10, y
    // 20, and its title is given as UTF-8 bytes.
    docinfotest::WriteText(layout, "outline\t1\t0\t3\t10\t20\t\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\n"
                                 "outline\t2\t1\t5\t0\t0\tSection\n"
                                 "goto\t2\t10\t20\t30\t40\t7\t72.5\t100\n"
                                 "address\t4\t1\t2\t3\t4\thttp://example.org/\n");
    int status = -1;
    Tool("write '" + xml + "' '" + layout + "'", &status);
    ASSERT_EQ(0, status);
    docinfotest::Run("xmllint --noout '" + xml + "'", &status);
    EXPECT_EQ(0, status);

    EXPECT_EQ("count 2\n"
              "outline 1 parent 0 children 1 page 3 kind 1 x 10 y 20 title \xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\n"
              "outline 2 parent 1 children 0 page 5 kind 1 x 0 y 0 title Section\n",
              Tool("outline-quir '" + xml + "'", &status));
    EXPECT_EQ(0, status);
    // Page 4 is named as idle, so the section on page 5 moves down to 4 while page 3, which lies
    // before it, stays.
    EXPECT_EQ("count 2\n"
              "catalog 1 parent 0 children 1 page 3 kind 1 x 10 y 20 title \xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0\n"
              "catalog 2 parent 1 children 0 page 4 kind 1 x 0 y 0 title Section\n",
              Tool("outline-zid --idle 4 '" + xml + "'", &status));
    EXPECT_EQ("count 1\ngoto owner 2 box 10 20 30 40 dest 7 x 72.5 y 100\n", Tool("goto '" + xml + "'", &status));
    EXPECT_EQ("count 1\naddress owner 4 box 1 2 3 4 http://example.org/\n", Tool("address '" + xml + "'", &status));
    EXPECT_EQ("paragraphs 0 pages 0\n", Tool("struct '" + xml + "'", &status));
    EXPECT_EQ("count 0 area 0 0 0 0\n", Tool("bypage '" + xml + "' 1", &status));

    // A file that cannot be read ends with status 1; a page that is no number and an unknown
    // command both end with 2.
    Tool("goto '" + folder.Path("missing.xml") + "'", &status);
    EXPECT_EQ(1, status);
    Tool("bypage '" + xml + "' x", &status);
    EXPECT_EQ(2, status);
    Tool("frobnicate '" + xml + "'", &status);
    EXPECT_EQ(2, status);
}
