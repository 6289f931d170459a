#pragma once
// The collections an opened book hands its host: the style table (one entry
// per computed style), the structure document that holds it, and the
// resources (images, font nodes, font data with their temporary "EK" files).
#include "jov/IJOVResource.h"
#include "kernel/EnumableData.h"
#include "kernel/StructureRecords.h"

#include <map>
#include <string>
#include <tuple>

struct EKBookModel;
struct EKLayoutContext;

class CJOVStyleTable final : public IJOVStyleTable {
public:
    CJOVStyleTable();
    // 0; 1 without a model; 8 out of memory.
    int32_t Fill(EKBookModel* model, EKLayoutContext& context);
    // Adds the styles computed since the last Fill or Extend (documents parsed
    // meanwhile); the same codes.
    int32_t Extend(EKBookModel* model, EKLayoutContext& context);
    void First() override { m_entries.Reset(); }
    bool Next() override { return m_entries.Next(); }
    __EKSTYLE* Current() override { return m_entries.Current(); }
    __EKSTYLE* Find(int32_t id) override { return m_entries.Find(id); }

private:
    __EKSTYLE m_default;
    CEKEnumableData<__EKSTYLE> m_entries;
    std::size_t m_filled = 0;  // computed styles taken so far
};

class CJOVStructureDoc final : public IJOVStructureDoc {
public:
    explicit CJOVStructureDoc(EKLayoutContext* context);
    void First() override { m_records.Reset(); }
    bool Next() override { return m_records.Next(); }
    __EKPIECE* Current() override { return m_records.Current(); }
    __EKPIECE* Find(int32_t id) override { return m_records.Find(id); }
    int32_t Count() override { return m_records.Count(); }
    IJOVStyleTable* GetStyleTable() override { return &m_styles; }
    void SetHyphenation(int32_t value) override;
    CJOVStyleTable& Styles() { return m_styles; }
    // Files a copy of the record under its id (its item ids come later,
    // SetItemIds); the filed record. Throws std::bad_alloc.
    __EKPIECE* AddRecord(const __EKPIECE& record) { return m_records.Add(record); }
    void SetItemIds(__EKPIECE* record, const int32_t* ids, std::size_t count)
    {
        m_records.SetItemIds(record, ids, count);
    }

private:
    EKLayoutContext* m_context;
    CJOVStyleTable m_styles;
    EKStructureRecords m_records;
};

class CJOVResource final : public IJOVResource {
public:
    // Font files go into `workingFolder`; none when it is empty.
    explicit CJOVResource(std::string workingFolder);
    // 0; 1 without a model; 8 out of memory.
    int32_t Fill(EKBookModel* model);
    // Adds the faces and images that documents parsed since the last Fill or
    // Extend brought; the same codes.
    int32_t Extend(EKBookModel* model);
    void First(int32_t kind) override;
    bool Next(int32_t kind) override;
    void* Current(int32_t kind) override;
    void* Find(int32_t id, int32_t* kind) override;

    // The node of a host's font choice (id, path, face name) at a weight and
    // style, made on first use with a new id of `model`; null when the choice
    // names nothing (id 0 without a path or a face name). Throws std::bad_alloc.
    __EKFONTNODE* FindOrMakeFontNode(EKBookModel* model, int32_t hostId, const char16_t* path,
                                     const char16_t* faceName, int32_t weight, int32_t style);
    // The temporary file of a node's font data (written now when missing), or null.
    const char16_t* FontDataFile(const __EKFONTNODE* node);

private:
    void WriteTempFile(__EKFONTDATA* data);
    // Host id, style, weight, face name, whether a face name was given.
    using FontKey = std::tuple<int32_t, int32_t, int32_t, std::u16string, bool>;
    std::map<FontKey, __EKFONTNODE*> m_fontKeys;

    std::string m_workingFolder;
    CEKEnumableData<__EKIMAGEDATA> m_images;
    CEKEnumableData<__EKFONTNODE> m_fontNodes;
    CEKEnumableData<__EKFONTDATA> m_fontData;

    // Calls `visit` with the collection of `kind`; a default result for another kind.
    template <typename Visit>
    auto WithCollection(int32_t kind, Visit visit) -> decltype(visit(m_images));
};
