#pragma once
// Decoders of image filters over outside libraries: DCT (libjpeg), JPX and
// Wavelet (OpenJPEG) and JBIG2 (jbig2dec). Each reads its whole input and
// writes the samples row after row: 8 bits per component for DCT and JPX,
// 1 bit per pixel (rows padded to bytes, 0 for black) for JBIG2.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "DecoderBase.h"

class CDctDecoder : public CImageDecoder {
protected:
    bool TakeParams(const void* params) override;
    bool DecodeAll(const std::vector<uint8_t>& input) override;

private:
    int32_t m_colorTransform = -1;
};

// JPX keeps OpenJPEG's decoded image and makes the 8-bit samples row by row
// as they are read, straight into the caller's buffer.
class CJpxDecoder : public CImageDecoder {
public:
    CJpxDecoder();
    ~CJpxDecoder() override;

protected:
    bool TakeParams(const void*) override;
    bool DecodeAll(const std::vector<uint8_t>& input) override;
    size_t OutputSize() const override;
    void CopyOutput(size_t at, uint8_t* buffer, size_t count) const override;

private:
    struct Image;
    std::unique_ptr<Image> m_image;
};

class CJbig2Decoder : public CImageDecoder {
protected:
    bool TakeParams(const void* params) override;
    bool DecodeAll(const std::vector<uint8_t>& input) override;

private:
    std::vector<uint8_t> m_globals;
};

// DjVu pages (DjVuLibre from memory): the record FilterDjvuParams; bitonal
// pages or BitsPerComponent 1 as 1 bit a pixel (0 for black), Components 1
// as 8-bit gray, otherwise 8-bit RGB.
class CDjvuDecoder : public CImageDecoder {
protected:
    bool TakeParams(const void* params) override;
    bool DecodeAll(const std::vector<uint8_t>& input) override;

private:
    int32_t m_components = 3;
    int32_t m_bits = 8;
};
