#pragma once
// CGLADataPackage: the image store a caller of the builder fills before a
// save (the conversion core and the print path both use it). Items are
// appended to one private temporary file; bitmaps and raw data are deflated
// on the way in. The builder fetches an item's bytes when it writes the
// book and releases them right after, so memory stays flat however many
// items a job has.
//
// Link the static library qob_data_package. One thread at a time. The
// destructor frees every loaded copy and deletes the store file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qob/QOBDataPackage.h"

class CGLADataPackage : public IQOBDataPackage
{
public:
    // Makes the store file under a unique temporary name in the UTF-8
    // folder (empty: the per-user temporary folder). IsOpen tells whether
    // that worked.
    explicit CGLADataPackage(const std::string& folder);
    ~CGLADataPackage() override;
    CGLADataPackage(const CGLADataPackage&) = delete;
    CGLADataPackage& operator=(const CGLADataPackage&) = delete;

    bool GetItemFormat(int32_t index, QOBNamedBuffer* record) override;
    void ReleaseItem(int32_t index) override;
    // Appends the bytes (format: QOBDataFormat) and returns the new item's
    // number, counting from 1; 0 for null data, a count of 0 or less, an
    // unknown format or a store without file.
    virtual int32_t AddItem(const void* data, int32_t count, int32_t format);

    bool IsOpen() const { return m_file != nullptr; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    // Bytes the item takes in the store file; -1 for an unknown item.
    int64_t GetStoredSize(int32_t index) const;
    const std::string& GetPath() const { return m_path; }

private:
    struct Item {
        int64_t offset = 0;
        std::unique_ptr<uint8_t[]> cached;
        uint32_t size = 0;
        uint32_t storedSize = 0;
        int32_t format = 0;
        bool compressed = false;
    };

    bool AppendCompressed(const uint8_t* data, uint32_t count, uint32_t& stored);
    bool ReadBack(Item& item);

    std::string m_path;
    void* m_file = nullptr;
    std::vector<Item> m_items;
};
