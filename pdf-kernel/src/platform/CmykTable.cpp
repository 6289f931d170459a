// The CMYK to RGB table.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "hul/PdfPlatform.h"

namespace {

// Turns CMYK bytes into RGB through a four-dimensional grid read from a file, or by plain
// subtraction while no grid is loaded. Init and InitFromResourceFolder merely note where the file
// is and set m_state to kPending. The first Convert after that reads it through Load, which leaves
// m_state at kLoaded or kNone. The path, the folder and the loading are handled under m_lock,
// while m_state lets later calls skip the lock.
uint32_t Le16(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

CPdfCmykTable& CPdfCmykTable::Get()
{
    static CPdfCmykTable table;
    return table;
}

namespace {

// The strip of the table file (a little-endian TIFF whose first strip holds
// the kBytes of the grid); false when it cannot be read whole.
bool ReadCmykTable(const std::string& path, std::string& table)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t header[8];
    bool ok = std::fread(header, 1, 8, file) == 8 && header[0] == 'I' && header[1] == 'I' && Le16(header + 2) == 42;
    uint32_t offset = 0;
    if (ok && std::fseek(file, Le32(header + 4), SEEK_SET) == 0) {
        uint8_t countBytes[2];
        ok = std::fread(countBytes, 1, 2, file) == 2;
        const uint32_t count = ok ? Le16(countBytes) : 0;
        // From here the flag stands for having found tag 273, the strip offsets, so a directory
        // without that tag fails.
        ok = false;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t entry[12];
            if (std::fread(entry, 1, 12, file) != 12)
                break;
            if (Le16(entry) == 273) {
                offset = Le32(entry + 8);
                ok = true;
                break;
            }
        }
    } else {
        ok = false;
    }
    if (ok) {
        table.resize(CPdfCmykTable::kBytes);
        // A short read counts as failure, and the table is then emptied below so that no partial
        // grid stays behind.
        ok = std::fseek(file, offset, SEEK_SET) == 0 &&
             std::fread(table.data(), 1, CPdfCmykTable::kBytes, file) == static_cast<size_t>(CPdfCmykTable::kBytes);
    }
    std::fclose(file);
    if (!ok)
        table.clear();
    return ok;
}

}  // namespace

bool CPdfCmykTable::Init(const std::string& path)
{
    // Release takes m_lock itself, so it runs before the guard below; it also leaves kNone behind
    // when the path is refused.
    Release();
    // Readable is all that is asked here (one look-up, no stream opened).
    if (path.empty() || access(path.c_str(), R_OK) != 0)
        return false;
    std::lock_guard guard(m_lock);
    m_path = path;
    m_state.store(kPending, std::memory_order_release);
    return true;
}

void CPdfCmykTable::InitFromResourceFolder()
{
    Release();
    std::lock_guard guard(m_lock);
    m_resourceFolder = PdfResourceFolderIfSet();
    m_state.store(kPending, std::memory_order_release);
}

bool CPdfCmykTable::Load() const
{
    int state = m_state.load(std::memory_order_acquire);
    if (state == kPending) {
        std::lock_guard guard(m_lock);
        // Another thread may have finished loading while this one waited for the lock, so the
        // state is read again.
        state = m_state.load(std::memory_order_relaxed);
        if (state == kPending) {
            if (m_path.empty())
                m_path = (m_resourceFolder.empty() ? PdfDefaultResourceFolder() : m_resourceFolder) + "cmyk2rgb.dat";
            // A failed read becomes kNone and is not tried again until an Init method sets
            // kPending.
            state = ReadCmykTable(m_path, m_table) ? kLoaded : kNone;
            m_state.store(state, std::memory_order_release);
        }
    }
    return state == kLoaded;
}

void CPdfCmykTable::Release()
{
    std::lock_guard guard(m_lock);
    m_state.store(kNone, std::memory_order_release);
    m_table.clear();
    m_path.clear();
    m_resourceFolder.clear();
}

void CPdfCmykTable::Convert(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t rgb[3]) const
{
    if (!Load()) {
        rgb[0] = static_cast<uint8_t>(255 - std::min(255, c + k));
        rgb[1] = static_cast<uint8_t>(255 - std::min(255, m + k));
        rgb[2] = static_cast<uint8_t>(255 - std::min(255, y + k));
        return;
    }
    // Multilinear interpolation between the 16 surrounding nodes.
    const uint8_t in[4] = {c, m, y, k};
    int base[4];
    double frac[4];
    for (int i = 0; i < 4; ++i) {
        const double pos = in[i] * (kGrid - 1) / 255.0;
        // For an input of 255 pos is kGrid - 1; capping base at kGrid - 2 makes frac 1 and keeps
        // the upper neighbour inside the grid.
        base[i] = std::min(static_cast<int>(pos), kGrid - 2);
        frac[i] = pos - base[i];
    }
    double out[3] = {0, 0, 0};
    for (int corner = 0; corner < 16; ++corner) {
        double weight = 1.0;
        int index = 0;
        for (int i = 0; i < 4; ++i) {
            const int bit = (corner >> (3 - i)) & 1;
            weight *= bit ? frac[i] : 1.0 - frac[i];
            // The first ink c is the most significant grid digit and k varies fastest.
            index = index * kGrid + base[i] + bit;
        }
        if (weight == 0.0)
            continue;
        for (int ch = 0; ch < 3; ++ch)
            out[ch] += weight * static_cast<uint8_t>(m_table[3 * index + ch]);
    }
    for (int ch = 0; ch < 3; ++ch)
        rgb[ch] = static_cast<uint8_t>(std::clamp(out[ch] + 0.5, 0.0, 255.0));
}
