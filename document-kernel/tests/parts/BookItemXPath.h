#pragma once
// An item of a book file as the independent package reader undoes it, and
// xmllint's answer for an XPath over it.
#include <cstdio>
#include <string>

#include "RunCommand.h"

inline const std::string kPackageTools = std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests";

// The item undone into the file `out`; false when the reader fails.
inline bool ExtractBookItem(const std::string& book, const char* item, const std::string& out)
{
    const std::string command = "/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import quir_items as q; "
                                "open(sys.argv[4], \"wb\").write(q.plain(q.live_items(sys.argv[2])[sys.argv[3]]))' '" +
                                kPackageTools + "' '" + book + "' '" + item + "' '" + out + "' 2>&1";
    return RunCommand(command).empty();
}

// xmllint's answer without its last line breaks; "unreadable" when the item
// cannot be undone.
inline std::string BookItemXPath(const std::string& book, const char* item, const std::string& xpath)
{
    const std::string part = book + ".part.xml";
    if (!ExtractBookItem(book, item, part))
        return "unreadable";
    std::string answer = RunCommand("xmllint --xpath '" + xpath + "' '" + part + "' 2>&1");
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    std::remove(part.c_str());
    return answer;
}
