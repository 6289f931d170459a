#pragma once
// What CZemFontCache keeps: the FreeType library with its cache manager and
// caches, the face records it opens faces from, and the selection state.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>

#include "base/RWLock.h"
#include "fonts/EUConverter.h"
#include "fonts/FontCache.h"

// One loaded face: what reopens it (path or bytes and index) and what the
// lookups need. Its address is the face ID of the cache manager.
struct CZemCachedFace {
    CWideString name;
    CWideString altName;
    int32_t faceIndex = 0;
    int32_t charmapIndex = 0;  // -1: no character map selected
    bool fromFile = true;
    std::string path;  // UTF-8
    CWideString widePath;
    std::shared_ptr<const void> keepAlive;
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t fontId = 0;
    int32_t providedStyle = 0;
    // A program of the document (read from bytes), and the weight and slant
    // it draws with of its own.
    bool embedded = false;
    bool ownBold = false;
    bool ownItalic = false;
    bool hasCodeMap = false;
    std::vector<std::pair<int32_t, int32_t>> codeMap;  // ascending by code
    bool vertTried = false;
    std::map<uint32_t, uint32_t> vertMap;
    bool tricky = false;
    bool symbol = false;
    bool euFont = false;
};

struct CZemFontCache::State {
    RWLock* lock = nullptr;
    FT_Library library = nullptr;
    FTC_Manager manager = nullptr;
    FTC_CMapCache cmapCache = nullptr;
    FTC_ImageCache imageCache = nullptr;
    FTC_SBitCache sbitCache = nullptr;
    bool initialised = false;
    bool lcdAvailable = false;

    CZemCachedFace* current = nullptr;
    FTC_ScalerRec scaler{};
    FT_Int32 loadFlags = 0;
    int32_t hinting = 1;
    int32_t antialias = 1;
    int32_t embeddedBitmaps = 0;
    int32_t scaled = 1;
    int32_t forceAutohint = 0;
    int32_t lcdMode = 0;
    FT_Encoding encoding = FT_ENCODING_UNICODE;

    std::map<int32_t, std::unique_ptr<CZemCachedFace>> faces;
    int32_t currentId = -1;
    int32_t nextAutoId = -9999;
    int32_t currentChar = 0;
    int32_t defaultMask = 2;
    // Registered from resource parts as they load, which may happen while a
    // drawing thread holds `lock`: the map has a mutex of its own.
    std::mutex resourceGuard;
    std::map<int32_t, CQuirFont*> fontResources;
    // Faces of destroyed Font resources, dropped at the next selection.
    std::set<int32_t> pendingDrops;
    std::atomic<bool> dropsPending{false};
    std::set<int32_t> missingIds;
    std::unique_ptr<CZemEUConverter> converter;
};

// The default face IDs of character sets 0, 134 and 136.
enum : int32_t { kZemDefaultAnsiId = -10000, kZemDefaultGbId = -10001, kZemDefaultBig5Id = -10002 };
