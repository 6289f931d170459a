#pragma once
// Fuzz inputs made of fields separated by zero bytes, the page and resource
// parts they hold, and the small raster device they are drawn on.
#include <cstddef>
#include <cstdint>
#include <cstring>

// The field at `at` up to the next zero byte (or the end); `at` moves past the zero.
inline const uint8_t* NextFuzzField(const uint8_t*& at, const uint8_t* end, size_t& length)
{
    const uint8_t* start = at;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(at, 0, size_t(end - at)));
    length = size_t((zero ? zero : end) - start);
    at = zero ? zero + 1 : end;
    return start;
}

#include <memory>
#include <vector>

#include "model/QuirDocModel.h"
#include "render/RenderDevice.h"
#include "schema/PartReader.h"
#include "storage/SaxHandler.h"

// A page part and a resource part read with the grammar of version 1.2,
// QUIR_Full; `ok` when both read as their roots.
struct FuzzPageParts {
    CQuirDiagnostics diagnostics;
    CQuirPartObject page;
    CQuirPartObject res;
    bool ok = false;

    FuzzPageParts(const uint8_t* pageBytes, size_t pageLength, const uint8_t* resBytes, size_t resLength)
    {
        CQuirSchema* schema = GetSchema(kQuirVersion12, QUIR_SUBSET_FULL);
        // A reader reads one document: each part gets its own.
        std::unique_ptr<IXmlSaxReader> pageReader(CreateSaxReader());
        std::unique_ptr<IXmlSaxReader> resReader(CreateSaxReader());
        if (!schema || !pageReader || !resReader)
            return;
        ReadQuirPartBytes(*schema, *pageReader, pageBytes, pageLength, u"/page.xml", diagnostics, page);
        ReadQuirPartBytes(*schema, *resReader, resBytes, resLength, u"/res.xml", diagnostics, res);
        ok = page.Slot() == QUIR_ROOT_PAGE && res.Slot() == QUIR_ROOT_RESOURCE;
    }
};

// A raster device over a white 64 x 48 buffer; null when it cannot attach.
struct FuzzRasterDevice {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 48, 0xFFFFFFFFu);
    RenderTarget target;
    std::unique_ptr<IZemRenderDevice> device;

    FuzzRasterDevice()
    {
        target.width = 64;
        target.height = 48;
        target.pixelFormat = ZEM_PIXELS_OPAQUE;
        target.dpi = 96;
        target.pixels = pixels.data();
        device.reset(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, &target));
        if (device && !device->Attach(ZEM_TARGET_BUFFER, &target, false, 0))
            device.reset();
    }
    ~FuzzRasterDevice()
    {
        if (device)
            device->Detach();
    }
    FuzzRasterDevice(const FuzzRasterDevice&) = delete;
    FuzzRasterDevice& operator=(const FuzzRasterDevice&) = delete;
};
