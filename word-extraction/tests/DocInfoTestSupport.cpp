/*
 * Gives the Word-structure tests their temporary folders, file and text helpers, command runner,
 * idle-page guard and scripted Word document. Folder and IdlePages tie their state to a scope, so
 * a test that returns early on a failed assertion still cleans up. The text helpers turn failed
 * conversions and unreadable files into empty strings, which leaves it to the calling test to
 * notice. StructureModel builds JSON for the fake automation host, with the screen rectangles
 * produced by ScreenRectJson.
 */
#include "DocInfoTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "docinfo/DocInfoProbe.h"
#include "platform/CodePage.h"

namespace docinfotest {

Folder::Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. The six X characters are required by mkdtemp,
    // which replaces them to make a unique name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/docinfo-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp rewrites the name in place and expects a terminated string, hence the writable copy
    // with its own zero byte.
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    // A constructor cannot use the ASSERT macros, which return from the enclosing function, so the
    // failure is recorded and construction goes on.
    EXPECT_NE(nullptr, made);
    m_path = made ? made : "/nonexistent";
}

Folder::~Folder()
{
    std::error_code ec;
    // The error_code overload reports failures without throwing, which matters in a destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::u16string Wide(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed ASSERT leaves only this function. The test is marked as failed, but the caller
    // carries on with its next statement.
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the command through the shell and collects its standard output; standard error is not
// captured. The status is the exit code, or -1 when the pipe could not be opened or the command
// did not exit normally, for example when a signal ended it. A null status is allowed.
std::string Run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    std::array<char, 4096> chunk;
    size_t n;
    // Reads to the end of the output before pclose, since closing the pipe early could end a
    // command that is still writing. Appending by length keeps zero bytes in the output.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), n);
    const int result = pclose(pipe);
    // pclose returns a wait status, not the exit code itself, so it has to be unpacked: a command
    // that ends with exit 3 gives 3 here.
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

// The body is inserted without escaping, so callers pass finished XML elements and escape special
// characters in attribute values themselves.
std::string InfoXml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo>" + body + "</WordInfo>";
}

IdlePages::IdlePages(std::vector<int32_t> pages)
{
    GetIdlePageArray(pages.data(), static_cast<int32_t>(pages.size()));
}

// Clears the whole list and does not bring back an earlier one. Two objects alive at the same time
// would therefore disturb each other, as the list is shared by the process.
IdlePages::~IdlePages()
{
    ClearIdlePageArray();
}

namespace {

// The four output values of one GetPoint answer, keyed by argument position from 0 to 3: left,
// top, width, height. ScreenRectJson(200, 300, 400, 20) describes a box 400 wide and 20 high at
// 200, 300.
std::string ScreenRectJson(int left, int top, int width, int height)
{
    return "{\"0\": {\"t\": \"i4\", \"v\": " + std::to_string(left) + "}, \"1\": {\"t\": \"i4\", \"v\": " +
           std::to_string(top) + "}, \"2\": {\"t\": \"i4\", \"v\": " + std::to_string(width) +
           "}, \"3\": {\"t\": \"i4\", \"v\": " + std::to_string(height) + "}}";
}

}  // namespace

// `markerMeasured`: whether GetPoint answers for the marker shape.
std::string StructureModel(bool markerMeasured)
{
    // Each rectangle is keyed by the name of the object it measures, and those names must match
    // the objects in the JSON below. The list is spliced into the window's member 112 as its
    // answers by object.
    std::string rects = "\"r1\": " + ScreenRectJson(200, 300, 400, 20) + ", \"r2last\": " + ScreenRectJson(150, 500, 10, 20) +
                        ", \"s1\": " + ScreenRectJson(300, 400, 80, 40) + ", \"cr4\": " + ScreenRectJson(200, 300, 66, 20);
    // Without this entry the window has no rectangle for the marker, which is how the unmeasured
    // case is made. Its width and height are 0, so only its position carries information.
    if (markerMeasured)
        rects += ", \"marker\": " + ScreenRectJson(100, 100, 0, 0);
    // Objects refer to each other by name through "obj" values, and their members are keyed by
    // number. Query 3 of member 313 answers with a page: r2first gives 3 and r2last 5, so the
    // second heading spans pages 3 to 5, while cr1 and cr4 put the table on pages 2 to 4. Query 12
    // marks r3 as lying in a table. Only p1 is listed in paras; p2 and p3 are reached through
    // member 324. FAILURES is not valid JSON, so callers must replace it, with nothing if no
    // failure is wanted.
    return R"({"progIds": {"Word.Application": "app"}, "objects": {
      "app": {"24": {"get": {"t": "bstr", "v": "16.0"}}, "5": {"get": {"t": "obj", "v": "selection"}},
              "3": {"get": {"t": "obj", "v": "doc"}}},
      "selection": {"401": {"fromSelection": 313}, "59": {"fromSelection": 59},
                    "400": {"get": {"t": "obj", "v": "r1"}}},
      "doc": {"16": {"get": {"t": "obj", "v": "paras"}}, "6": {"get": {"t": "obj", "v": "tables"}},
              "62": {"get": {"t": "obj", "v": "shapes"}}, "42": {"get": {"t": "obj", "v": "window"}}},
      "window": {"14": {"get": {"t": "obj", "v": "view"}}, "11": {"put": true},
                 "25": {"get": {"t": "bool", "v": 0}, "put": true},
                 "112": {"call": {"t": "empty"}, "outByObject": {)" + rects + R"(}}},
      "view": {"10": {"get": {"t": "obj", "v": "zoom"}}}, "zoom": {"0": {"put": true}},
      "setup": {"100": {"get": {"t": "r4", "v": 72}}, "101": {"get": {"t": "r4", "v": 72}},
                "102": {"get": {"t": "r4", "v": 90}}, "103": {"get": {"t": "r4", "v": 90}},
                "105": {"get": {"t": "r4", "v": 612}}, "106": {"get": {"t": "r4", "v": 792}},
                "119": {"get": {"t": "obj", "v": "oneColumn"}}},
      "oneColumn": {"2": {"get": {"t": "i4", "v": 1}}},
      "oneParagraph": {"2": {"get": {"t": "i4", "v": 1}}},
      "noMath": {"103": {"get": {"t": "i4", "v": 0}}},
      "paras": {"2": {"get": {"t": "i4", "v": 3}}, "0": {"items": [{"t": "obj", "v": "p1"}]}},
      "p1": {"202": {"get": {"t": "i4", "v": 1}}, "0": {"get": {"t": "obj", "v": "r1"}}, "1102": {"get": {"t": "obj", "v": "f1"}},
             "324": {"call": {"t": "obj", "v": "p2"}}},
      "p2": {"202": {"get": {"t": "i4", "v": 2}}, "0": {"get": {"t": "obj", "v": "r2"}}, "1102": {"get": {"t": "obj", "v": "f2"}},
             "324": {"call": {"t": "obj", "v": "p3"}}},
      "p3": {"202": {"get": {"t": "i4", "v": 10}}, "0": {"get": {"t": "obj", "v": "r3"}}},
      "r1": {"313": {"byArg": {"12": {"t": "bool", "v": 0}, "3": {"t": "i4", "v": 1}, "5": {"t": "r4", "v": 90}, "6": {"t": "r4", "v": 100}}},
             "53": {"get": {"t": "obj", "v": "c1"}}, "0": {"get": {"t": "bstr", "v": "Intro\r"}},
             "346": {"get": {"t": "obj", "v": "noMath"}}, "68": {"get": {"t": "obj", "v": "lf1"}},
             "1101": {"get": {"t": "obj", "v": "setup"}}, "65535": {"call": {"t": "empty"}, "select": true},
             "59": {"get": {"t": "obj", "v": "oneParagraph"}}},
      "c1": {"2": {"get": {"t": "i4", "v": 6}}, "3": {"get": {"t": "obj", "v": "r1first"}},
             "4": {"get": {"t": "obj", "v": "r1last"}}, "0": {"items": [{"t": "obj", "v": "r1"}, {"t": "obj", "v": "r1"}]}},
      "r1first": {"313": {"byArg": {"3": {"t": "i4", "v": 1}}}},
      "r1last": {"313": {"byArg": {"3": {"t": "i4", "v": 1}}}},
      "f1": {"101": {"get": {"t": "i4", "v": 1}}, "128": {"get": {"t": "r4", "v": 2}}, "202": {"get": {"t": "i4", "v": 1}},
             "108": {"get": {"t": "r4", "v": 0}}, "111": {"get": {"t": "r4", "v": 6}}},
      "lf1": {"75": {"get": {"t": "bstr", "v": "1"}}, "187": {"call": {"t": "i4", "v": 1}}},
      "r2": {"313": {"byArg": {"12": {"t": "bool", "v": 0}, "5": {"t": "r4", "v": 80}, "6": {"t": "r4", "v": 150}}},
             "53": {"get": {"t": "obj", "v": "c2"}}, "0": {"get": {"t": "bstr", "v": "Scope?\r"}},
             "346": {"get": {"t": "obj", "v": "noMath"}}, "68": {"get": {"t": "obj", "v": "lf2"}},
             "1101": {"get": {"t": "obj", "v": "setup"}}, "65535": {"call": {"t": "empty"}, "select": true},
             "59": {"get": {"t": "obj", "v": "oneParagraph"}}},
      "c2": {"2": {"get": {"t": "i4", "v": 10}}, "3": {"get": {"t": "obj", "v": "r2first"}},
             "4": {"get": {"t": "obj", "v": "r2last"}},
             "0": {"items": [{"t": "obj", "v": "r2first"}, {"t": "obj", "v": "r2second"}]}},
      "r2first": {"313": {"byArg": {"3": {"t": "i4", "v": 3}}}},
      "r2second": {"313": {"byArg": {"6": {"t": "r4", "v": 160}, "3": {"t": "i4", "v": 5}}}, "65535": {"call": {"t": "empty"}, "select": true}},
      "r2last": {"313": {"byArg": {"3": {"t": "i4", "v": 5}}}, "65535": {"call": {"t": "empty"}, "select": true}},
      "f2": {"101": {"get": {"t": "i4", "v": 0}}, "128": {"get": {"t": "r4", "v": -1}}, "202": {"get": {"t": "i4", "v": 2}},
             "108": {"get": {"t": "r4", "v": 0}}, "111": {"get": {"t": "r4", "v": 0}}},
      "lf2": {"75": {"get": {"t": "bstr", "v": ""}}, "187": {"call": {"t": "i4", "v": 0}}},
      "r3": {"313": {"byArg": {"12": {"t": "bool", "v": -1}}}},
      "shapes": {"2": {"get": {"t": "i4", "v": 1}}, "0": {"items": [{"t": "obj", "v": "s1"}]},
                 "17": {"call": {"t": "obj", "v": "marker"}}},
      "marker": {"11": {"call": {"t": "empty"}}},
      "s1": {"21": {"call": {"t": "empty"}, "select": true}, "313": {"byArg": {"3": {"t": "i4", "v": 2}}}},
      "tables": {"2": {"get": {"t": "i4", "v": 1}}, "0": {"items": [{"t": "obj", "v": "t1"}]}},
      "t1": {"0": {"get": {"t": "obj", "v": "tr"}}, "113": {"get": {"t": "r4", "v": 0}},
             "114": {"get": {"t": "r4", "v": 1}}, "115": {"get": {"t": "r4", "v": 0}}, "116": {"get": {"t": "r4", "v": 2}}},
      "tr": {"57": {"get": {"t": "obj", "v": "cells"}},
             "313": {"byArg": {"5": {"t": "r4", "v": 100}, "6": {"t": "r4", "v": 400}}}},
      "cells": {"2": {"get": {"t": "i4", "v": 4}},
                "0": {"items": [{"t": "obj", "v": "cell1"}, {"t": "obj", "v": "cell1"}, {"t": "obj", "v": "cell1"},
                                {"t": "obj", "v": "cell4"}]}},
      "cell1": {"0": {"get": {"t": "obj", "v": "cr1"}}},
      "cell4": {"0": {"get": {"t": "obj", "v": "cr4"}}, "6": {"get": {"t": "r4", "v": 50}}},
      "cr1": {"59": {"get": {"t": "obj", "v": "cp1"}}, "313": {"byArg": {"3": {"t": "i4", "v": 2}}},
              "1101": {"get": {"t": "obj", "v": "setup"}}},
      "cr4": {"313": {"byArg": {"3": {"t": "i4", "v": 4}}}, "65535": {"call": {"t": "empty"}, "select": true},
              "1101": {"get": {"t": "obj", "v": "setup"}}},
      "cp1": {"101": {"get": {"t": "i4", "v": 1}, "put": true}}}, "failures": [FAILURES]})";
}

}  // namespace docinfotest
