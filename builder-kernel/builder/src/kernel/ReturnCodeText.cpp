/*
 * Turns a result code into wide text for callers: the group search finds the row, and its narrow
 * text is converted and copied out whole or not at all.
 */
#include "kernel/ReturnCodeTable.h"

#include <string_view>

#include "platform/CodePage.h"

const ReturnCodeRow* FindReturnCodeRow(int32_t code)
{
    return FindReturnCodeRow(kReturnCodeGroups, code);
}

uint8_t LookupReturnCodeText(int32_t code, char16_t* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 1)
        return 0;
    const ReturnCodeRow* row = FindReturnCodeRow(code);
    if (row == nullptr)
        return 0;
    std::optional<std::u16string> text = platform::AnsiToUtf16(std::string_view(row->text));
    // The terminator takes a unit too, so nine units need a size of 10.
    if (!text || text->size() + 1 > static_cast<size_t>(size)) {
        buffer[0] = u'\0';
        return 0;
    }
    text->copy(buffer, text->size());
    buffer[text->size()] = u'\0';
    return 1;
}
