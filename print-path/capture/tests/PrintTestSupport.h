#pragma once
// Shared fixture of the print-capture tests: a private data, temporary and
// output folder per test, a builder started on the built kernel, and the
// book reader of the tests (print_book.py over the package's independent reader).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PrnQUIRDoc.h"
#include "PrnQUIRPage.h"
#include "PrintedImages.h"
#include "QUIRBuilder.h"

// A bottom-up bitmap of the tests: header with palette, rows.
struct TestBitmap {
    std::vector<uint8_t> header;
    std::vector<uint8_t> bits;
};
// Rows smooth in colour bitmaps, patterned in 1-bit ones.
TestBitmap MakeBitmap(int32_t width, int32_t height, int32_t bitCount, uint32_t seed = 1);
// A bitmap record of the printer side placed at x0, y0 .. x1, y1.
ImageRecord MakeImage(const TestBitmap& bitmap, double x0, double y0, double x1, double y1);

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
