#pragma once
// What structure_oracle.py reads from a book's XML alone: pages, page blocks
// and objects with their texts, paragraphs in story order, the pages of their
// fragments and the members of pieces. Empty when the test runs outside
// CTest. And the builders of paragraphs over the objects it names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/QuirStructure.h"
#include "platform/CodePage.h"

inline std::u16string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return platform::Utf8ToUtf16(bytes).value_or(u"?");
}

// What structure_oracle.py reads from a book.
struct OracleView {
    std::vector<int32_t> pages;
    std::map<std::pair<int32_t, int32_t>, std::u16string> blocks, objects;
    std::vector<std::u16string> paragraphs;
    std::vector<std::vector<int32_t>> fragments;
};

// The IDs of the page's blocks in ID order and, when asked, their text
// joined.
inline std::vector<int32_t> BlocksOfPage(const OracleView& oracle, int32_t page, std::u16string* text = nullptr)
{
    std::vector<int32_t> ids;
    for (const auto& [key, value] : oracle.blocks)
        if (key.first == page) {
            ids.push_back(key.second);
            if (text)
                *text += value;
        }
    return ids;
}

// The lines a book check of tests/tools prints for a book (`script`: its
// file name); empty when the tools are not at hand.
inline std::vector<std::string> RunBookScript(const char* script, const std::string& book)
{
    std::vector<std::string> lines;
#if defined(DRAVO_SOURCE_DIR) && defined(DRAVO_BIN_DIR)
    const char* source = DRAVO_SOURCE_DIR;
    const char* bin = DRAVO_BIN_DIR;
#else
    const char* source = std::getenv("DRAVO_SOURCE_DIR");
    const char* bin = std::getenv("DRAVO_BIN_DIR");
    if (!source || !bin)
        return lines;
#endif
    const std::string command = "/usr/bin/python3 '" + std::string(source) + "/document-kernel/tests/tools/" +
                                script + "' --reader '" + source +
                                "/builder-kernel/package/tests/xda_reader.py' --decoder '" + bin +
                                "/qob_sxc_decode' '" + book + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[16384];
    while (fgets(line, sizeof line, pipe))
        lines.emplace_back(line);
    pclose(pipe);
    return lines;
}

// The lines structure_oracle.py prints for a book.
inline std::vector<std::string> RunStructureOracle(const std::string& book)
{
    return RunBookScript("structure_oracle.py", book);
}

inline OracleView ReadOracle(const std::string& book)
{
    OracleView view;
    for (const std::string& line : RunStructureOracle(book)) {
        std::istringstream fields(line);
        std::string tag, hex;
        int32_t a = 0, b = 0;
        fields >> tag >> a;
        if (tag == "PAGE") {
            view.pages.push_back(a);
        } else if (tag == "BLOCK" || tag == "OBJECT") {
            fields >> b >> hex;
            (tag == "BLOCK" ? view.blocks : view.objects)[{a, b}] = FromHex(hex);
        } else if (tag == "PARAGRAPH") {
            fields >> hex;
            view.paragraphs.resize(static_cast<size_t>(a) + 1);
            view.paragraphs[static_cast<size_t>(a)] = FromHex(hex);
        } else if (tag == "FRAGMENT") {
            fields >> b;
            view.fragments.resize(static_cast<size_t>(a) + 1);
            view.fragments[static_cast<size_t>(a)].push_back(b);
        }
    }
    return view;
}

// A paragraph of one fragment on `pageId` holding `pieces`.
inline CQuirParagraph& AddParagraph(CQuirSection& section, int32_t pageId)
{
    auto paragraph = std::make_unique<CQuirParagraph>();
    auto fragment = std::make_unique<CQuirParagraphFragment>();
    fragment->PageID = pageId;
    paragraph->Fragment.push_back(std::move(fragment));
    section.Paragraph.push_back(std::move(paragraph));
    return *section.Paragraph.back();
}

inline CQuirPiece& AddBlockPiece(CQuirParagraphFragment& fragment, const std::vector<int32_t>& blocks)
{
    auto piece = std::make_unique<CQuirPiece>();
    piece->ReferenceBlockList = new std::vector<int32_t>(blocks);
    fragment.Items.push_back(std::move(piece));
    return static_cast<CQuirPiece&>(*fragment.Items.back());
}

inline CQuirPiece& AddObjectPiece(CQuirParagraphFragment& fragment, const std::vector<int32_t>& objects)
{
    auto piece = std::make_unique<CQuirPiece>();
    piece->ReferenceObjList = std::make_unique<CQuirReferenceObjList>();
    auto entry = std::make_unique<CQuirReferenceObj>();
    entry->RefIDList = objects;
    piece->ReferenceObjList->ReferenceObj.push_back(std::move(entry));
    fragment.Items.push_back(std::move(piece));
    return static_cast<CQuirPiece&>(*fragment.Items.back());
}

