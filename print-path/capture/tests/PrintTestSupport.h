#pragma once
// Shared fixture of the print-capture tests: a private data, temporary and
// output folder per test, a builder started on the built kernel, and the
// book reader of the tests (print_book.py over the package's independent reader).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PrnQUIRDoc.h"
#include "PrnQUIRPage.h"
#include "QUIRBuilder.h"

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // Job settings naming the output and the template.
    static std::unique_ptr<JobSettings> Settings(const std::string& output, const std::u16string& tpl = u"QUIR");
    // A document of the builder, created and begun.
    CPrnQUIRDoc* Begin(const JobSettings& settings);
    // Runs print_book.py over a book: its output, status in *status.
    std::string ReadBook(const std::string& book, const std::string& options, int* status);
    void WriteFile(const std::string& path, const std::string& text);

    std::unique_ptr<CQUIRBuilder> m_builder;
    std::string m_folder;

private:
    std::string m_savedConfig, m_savedRuntime;
    bool m_hadConfig = false, m_hadRuntime = false;
};

// A text run of the tests.
TextRecord MakeRun(const std::u16string& text, int32_t fontId, double size, double x, double y);
FontRecord MakeFont(const std::u16string& face);
