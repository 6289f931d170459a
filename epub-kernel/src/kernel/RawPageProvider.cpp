/*
 * Hands out spine items by position, straight from the book's model and without parsing them.
 * Without a book or a model the count is 0, loading gives null and freeing does nothing.
 */
#include "kernel/RawPageProvider.h"

#include "kernel/JOVBook.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"

EKBookModel* CJOVRawPageProvider::Model()
{
    // Every IJOVBook this library hands out is a CJOVBook.
    return m_book ? static_cast<CJOVBook*>(m_book)->Model() : nullptr;
}

int32_t CJOVRawPageProvider::CountSpineItems()
{
    EKBookModel* model = Model();
    return model ? static_cast<int32_t>(model->spine.size()) : 0;
}

EKItemData* CJOVRawPageProvider::LoadSpineItem(int32_t position)
{
    EKBookModel* model = Model();
    // Positions run from 1 to the item count, so position 1 is index 0.
    if (!model || position < 1 || position > static_cast<int32_t>(model->spine.size()))
        return nullptr;
    const SpineEntry* entry = model->spine[static_cast<std::size_t>(position - 1)];
    if (!entry || !entry->item)
        return nullptr;
    return LoadItem(model, entry->item->href.GetText());
}

void CJOVRawPageProvider::FreeItemData(EKItemData* data)
{
    if (Model())
        ::FreeItemData(data);
}
