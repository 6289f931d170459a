/*
 * Lets a test drive the XHTML writers and look afterwards at what they asked for. Strings and
 * anchor arrays are allocated here and must come back through ReleaseString and ReleaseAnchors;
 * both kinds share one counter, which is 0 again once as many have returned as went out. The
 * settings are read at each call, so set them before exporting, while the recorded lists keep
 * growing until the test clears them.
 */
#pragma once
// An EPUB sink for the tests: merge flags and class names as set, media
// stored as files of a folder (or only counted), anchors from a table; it
// counts what it hands out and gets back.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "zem/ZemEPub.h"

class RecordingSink final : public IZemEPubSink {
public:
    int32_t mergeFlags = 0;
    double imageScale = 1.0;
    std::u16string className;              // empty: none
    std::string mediaFolder;               // empty: media are counted, not kept
    std::map<int32_t, std::vector<std::pair<std::u16string, int32_t>>> anchors;
    std::vector<std::string> mediaFiles;   // names relative to the folder
    std::vector<std::vector<int32_t>> mediaIds;
    std::vector<ClassNameRequest> requests;
    int32_t outstanding = 0;

    int32_t GetMergeFlags() override { return mergeFlags; }
    double GetImageScale() override { return imageScale; }
    char16_t* StoreMedia(int32_t first, int32_t second, int32_t pageId, MediaRecord* media) override
    {
        mediaIds.push_back({first, second, pageId});
        std::string extension = platform::Utf16ToUtf8(media->extension).value_or("bin");
        // The number of files so far keeps names unique when a pair of IDs repeats: 4 and 2 as the
        // third file give media/m4_2_2.
        std::string name = "media/m" + std::to_string(first) + "_" + std::to_string(second) + "_" +
                           std::to_string(mediaFiles.size()) + "." + extension;
        if (!mediaFolder.empty()) {
            // fopen does not create the media folder, so it must exist. On failure mediaIds
            // already has its entry but mediaFiles gets none.
            FILE* out = std::fopen((mediaFolder + "/" + name).c_str(), "wb");
            if (!out)
                return nullptr;
            std::fwrite(media->data, 1, size_t(media->size), out);
            std::fclose(out);
        }
        mediaFiles.push_back(name);
        return Copy(platform::Utf8ToUtf16(name).value_or(u""));
    }
    char16_t* GetClassName(const ClassNameRequest* request) override
    {
        requests.push_back(*request);
        return className.empty() ? nullptr : Copy(className);
    }
    void ReleaseString(char16_t* text) override
    {
        // Counts down for null as well, so a caller that got no string must not release one.
        --outstanding;
        delete[] text;
    }
    void GetAnchors(int32_t paragraph, AnchorRecord** records, int32_t* count) override
    {
        *records = nullptr;
        *count = 0;
        auto found = anchors.find(paragraph);
        // Nothing is allocated or counted here, so there is nothing to give back.
        if (found == anchors.end())
            return;
        *records = new AnchorRecord[found->second.size()];
        // The names point into the anchors table and only the array is new; leave the table alone
        // until the array is released. An empty name is passed as null.
        for (size_t i = 0; i < found->second.size(); ++i)
            (*records)[i] = {found->second[i].first.empty() ? nullptr : found->second[i].first.c_str(),
                             found->second[i].second};
        *count = int32_t(found->second.size());
        ++outstanding;
    }
    void ReleaseAnchors(AnchorRecord* records, int32_t) override
    {
        --outstanding;
        delete[] records;
    }

private:
    char16_t* Copy(const std::u16string& text)
    {
        auto* copy = new char16_t[text.size() + 1];
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        ++outstanding;
        return copy;
    }
};
