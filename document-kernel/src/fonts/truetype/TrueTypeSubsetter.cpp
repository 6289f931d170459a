/*
 * Runs one font subsetting job by passing each step to a CTTFReader that exists only between a
 * successful Open and the next Close. The face index, the vertical flag and the output path are
 * kept here and handed to the reader at Open or Write, so they outlive it. Characters and glyphs
 * added without an open font are dropped. GetOutputData needs no reader, just the path, and reads
 * the written file back from disk.
 */
#include "TrueTypeSubsetter.h"

#include <cstdio>

#include "TrueTypeReader.h"
#include "platform/CodePage.h"

namespace ttf {

TrueTypeSubsetter::TrueTypeSubsetter(int32_t vertical) : m_vertical(vertical) {}

TrueTypeSubsetter::~TrueTypeSubsetter()
{
    Close();
}

void TrueTypeSubsetter::SetFaceIndex(uint32_t index)
{
    m_faceIndex = index;
}

int32_t TrueTypeSubsetter::Open(const char16_t* path)
{
    Close();
    if (!path)
        return 1;
    auto reader = std::make_unique<CTTFReader>(m_vertical);
    reader->faceIndex = m_faceIndex;
    if (reader->OpenFont(path) != 0)
        return 1;
    // The reader is kept only once OpenFont has succeeded. After a failed Open there is no font at
    // all, since Close has already dropped the earlier one.
    m_reader = std::move(reader);
    return 0;
}

void TrueTypeSubsetter::AddChars(const uint32_t* codes, uint32_t count)
{
    if (m_reader)
        m_reader->AddCharCodes(codes, count);
}

void TrueTypeSubsetter::AddGlyphs(const uint32_t* glyphs, uint32_t count)
{
    if (m_reader)
        m_reader->AddGlyphIds(glyphs, count);
}

void TrueTypeSubsetter::SetOutputPath(const char16_t* path)
{
    if (path)
        m_outputPath = path;
}

int32_t TrueTypeSubsetter::Write()
{
    if (!m_reader)
        return 1;
    m_reader->SetOutputPath(m_outputPath);
    return m_reader->WriteSubset();
}

uint32_t TrueTypeSubsetter::GetOutputData(uint8_t** buffer)
{
    std::string path = platform::Utf16ToUtf8(m_outputPath).value_or(std::string());
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || size > long(UINT32_MAX) || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return 0;
    }
    size_t copied = size_t(size);
    if (buffer && *buffer)
        copied = std::fread(*buffer, 1, size_t(size), file);
    std::fclose(file);
    return uint32_t(copied);
}

int32_t TrueTypeSubsetter::Close()
{
    m_reader.reset();
    return 0;
}

}  // namespace ttf
