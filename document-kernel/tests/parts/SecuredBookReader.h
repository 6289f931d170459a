#pragma once
// What the independent reader of secured books
// (builder-kernel/builder/tests/secured_book_reader.py) prints for a book
// read with a user and an owner password: "USER ok|mismatch", "ADMIN
// ok|mismatch", one "ITEM ... ok|unreadable" per enciphered item and "CLEAR"
// for a document's item left clear. "FAILED " leads the text when the reader
// found the book itself faulty. The passwords and the report go into `folder`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/CodePage.h"

inline std::string ReadSecuredBook(const std::string& folder, const std::string& book, const std::u16string& user,
                                   const std::u16string& owner)
{
    const std::string passwords = folder + "/passwords.txt";
    {
        std::ofstream out(passwords, std::ios::binary);
        out << platform::Utf16ToUtf8(user).value_or("") << "\n" << platform::Utf16ToUtf8(owner).value_or("") << "\n";
    }
    const std::string report = folder + "/report.txt";
    const std::string command = "python3 '" + std::string(DRAVO_SOURCE_DIR) +
                                "/builder-kernel/builder/tests/secured_book_reader.py' --reader '" +
                                DRAVO_SOURCE_DIR + "/builder-kernel/package/tests/xda_reader.py' --decoder '" +
                                DRAVO_BIN_DIR + "/qob_sxc_decode' --passwords '" + passwords + "' '" + book +
                                "' > '" + report + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(report, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return status == 0 ? text : "FAILED " + text;
}

// Expects the reader to derive every key of `book` from the right passwords
// and decipher every item, and to derive nothing from wrong ones; the report
// for the right passwords.
inline std::string ExpectReadSecured(const std::string& folder, const std::string& book, const std::u16string& user,
                                     const std::u16string& owner)
{
    const std::string right = ReadSecuredBook(folder, book, user, owner);
    EXPECT_NE(right.find("USER ok"), std::string::npos) << right;
    EXPECT_NE(right.find("ADMIN ok"), std::string::npos) << right;
    EXPECT_EQ(right.find("unreadable"), std::string::npos) << right;
    EXPECT_EQ(right.find("CLEAR"), std::string::npos) << right;
    EXPECT_EQ(right.find("FAILED"), std::string::npos) << right;
    const std::string wrong = ReadSecuredBook(folder, book, u"guess", u"guess too");
    EXPECT_NE(wrong.find("USER mismatch"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("ADMIN mismatch"), std::string::npos) << wrong;
    return right;
}
