/*
 * Moves schema values between their parsed form and typed storage, in both directions.
 * MakeConverter fixes a kind in a CConverter; Convert then reads a SaxValue into the storage, and
 * Format writes the storage back as text with a short name for its form. The storage arrives as a
 * bare pointer and the kind alone decides the cast, so a converter must only be given storage of
 * its kind's type. Nothing else is kept between calls.
 */
#include "schema/Converters.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/FloatMatrix.h"
#include "base/NumberParse.h"
#include "base/TextFormat.h"
#include "base/ValueArray.h"
#include "base/WideString.h"
#include "storage/BracketList.h"
#include "storage/SaxHandler.h"
#include "storage/ValueText.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kMalformed = 1;
constexpr int32_t kWrongForm = 5;
constexpr int32_t kNoMemory = 8;

bool IsText(const SaxValue* value)
{
    return value && value->kind == SAX_VALUE_TEXT;
}

// Stands in an empty string for null text, so the parsers get a readable pointer in either case.
const char16_t* TextOf(const SaxValue* value)
{
    return value->text ? value->text : u"";
}

// Packs both parts into one number: "1.7" gives 1 << 8 | 7 = 263. The output is zeroed first, so
// malformed text leaves 0 behind. Whatever follows the minor digits is ignored.
int32_t ConvertVersion(int32_t& out, const char16_t* p)
{
    out = 0;
    // Reads one run of digits and moves the shared pointer p past it; a run without a digit fails.
    auto digits = [&](int32_t& part) {
        if (*p < u'0' || *p > u'9')
            return false;
        part = 0;
        while (*p >= u'0' && *p <= u'9') {
            part = part * 10 + (*p++ - u'0');
            // Testing inside the loop keeps each part within its byte and stops a long run of
            // digits before the int can overflow.
            if (part > 255)
                return false;
        }
        return true;
    };
    int32_t major = 0, minor = 0;
    // The order of the tests matters: each one moves p for the next, and the first failure ends
    // the reading.
    if (!digits(major) || *p++ != u'.' || !digits(minor))
        return kMalformed;
    out = major << 8 | minor;
    return kDone;
}

// One class serves all the kinds. The kind is its only state and is not changed after
// construction, so the same object can fill many storages.
class CConverter final : public IQuirSchemaConverter {
public:
    explicit CConverter(QuirConverterKind kind) : m_kind(kind) {}
    int32_t Convert(void* storage, const SaxValue* value) override;
    bool Format(const void* storage, CWideString& text, const char*& form) const override;

private:
    QuirConverterKind m_kind;
};

// Works in two switches: the first holds the kinds that also take values other than text, the
// second those that take text alone. The local kind is the form of the incoming value, while
// m_kind is the type of the storage.
int32_t CConverter::Convert(void* storage, const SaxValue* value)
{
    if (!storage || !value)
        return kWrongForm;
    const int32_t kind = value->kind;
    switch (m_kind) {
    case QUIR_CONVERT_INTEGER:
    case QUIR_CONVERT_INTEGER_CODE:
        if (kind == SAX_VALUE_INT)
            *static_cast<int32_t*>(storage) = value->integer;
        else if (kind == SAX_VALUE_TEXT)
            *static_cast<int32_t*>(storage) = ParseIntW(TextOf(value));
        else
            return kWrongForm;
        return kDone;
    // The wider integer leaves room to clamp before narrowing: -3 is stored as 0, and 3000000000
    // as 2147483647.
    case QUIR_CONVERT_COUNT: {
        int64_t number;
        if (kind == SAX_VALUE_INT)
            number = value->integer;
        else if (kind == SAX_VALUE_TEXT)
            number = ParseIntBaseZeroW(TextOf(value));
        else
            return kWrongForm;
        *static_cast<int32_t*>(storage) = number < 0 ? 0 : number > INT32_MAX ? INT32_MAX : int32_t(number);
        return kDone;
    }
    case QUIR_CONVERT_REAL:
    // Both real kinds share the reading in double; only the final store differs, because writing a
    // double into float storage would overrun it.
    case QUIR_CONVERT_SINGLE_REAL: {
        double number;
        if (kind == SAX_VALUE_TEXT)
            number = ParseDoubleW(TextOf(value));
        else if (kind == SAX_VALUE_INT)
            number = value->integer;
        else if (kind == SAX_VALUE_DOUBLE)
            number = value->real;
        else
            return kWrongForm;
        if (m_kind == QUIR_CONVERT_REAL)
            *static_cast<double*>(storage) = number;
        else
            *static_cast<float*>(storage) = static_cast<float>(number);
        return kDone;
    }
    case QUIR_CONVERT_BOOLEAN:
        if (kind == SAX_VALUE_TEXT)
            *static_cast<uint8_t*>(storage) = ParseBoolW(TextOf(value)) ? 1 : 0;
        else if (kind == SAX_VALUE_BOOL || kind == SAX_VALUE_INT)
            *static_cast<uint8_t*>(storage) = value->integer != 0 ? 1 : 0;
        else
            return kWrongForm;
        return kDone;
    case QUIR_CONVERT_ID_LIST:
        if (kind == SAX_VALUE_TEXT)
            ParseIntArray(TextOf(value), *static_cast<std::vector<int32_t>*>(storage));
        else if (kind == SAX_VALUE_INT)
            static_cast<std::vector<int32_t>*>(storage)->push_back(value->integer);
        else
            return kMalformed;
        return kDone;
    // A kind not handled above falls through to the text switch, so a new kind that accepts
    // numbers needs its case before this point.
    default:
        break;
    }
    // The rest take text only.
    if (!IsText(value))
        return kWrongForm;
    const char16_t* text = TextOf(value);
    switch (m_kind) {
    case QUIR_CONVERT_VERSION:
        return ConvertVersion(*static_cast<int32_t*>(storage), text);
    case QUIR_CONVERT_TEXT:
        static_cast<CWideString*>(storage)->AssignText(text);
        return kDone;
    case QUIR_CONVERT_NARROW_TEXT: {
        // The storage owns its array, so it must hold null or memory from new char[] on entry. The
        // pointer is cleared right after the delete, so that neither empty text nor a failed
        // allocation leaves it dangling. Empty text is stored as null, not as an empty string.
        char*& narrow = *static_cast<char**>(storage);
        delete[] narrow;
        narrow = nullptr;
        size_t length = std::char_traits<char16_t>::length(text);
        if (length == 0)
            return kDone;
        narrow = new (std::nothrow) char[length + 1];
        if (!narrow)
            return kNoMemory;
        // Keeping the low byte loses information above U+00FF: U+0141 becomes 0x41, the letter A.
        for (size_t i = 0; i < length; ++i)
            narrow[i] = static_cast<char>(text[i] & 0xFF);
        narrow[length] = 0;
        return kDone;
    }
    case QUIR_CONVERT_POINT:
        return ParsePointW(text, *static_cast<CGeoPoint*>(storage)) ? kDone : kMalformed;
    case QUIR_CONVERT_BOX:
        return ParseBoxW(text, *static_cast<CGeoRect*>(storage)) ? kDone : kMalformed;
    case QUIR_CONVERT_MATRIX:
        return CFloatMatrix::Parse(text, *static_cast<CFloatMatrix*>(storage)) ? kDone : kMalformed;
    case QUIR_CONVERT_NUMBER_ARRAY:
        return ParseBracketList(*static_cast<CBracketList*>(storage), text) ? kDone : kMalformed;
    case QUIR_CONVERT_DASH:
        return ParseDashPattern(*static_cast<DashPattern*>(storage), text) ? kDone : kMalformed;
    case QUIR_CONVERT_COLOR:
        // ParseColor already answers with a result number, which is passed on as it is; the
        // parsers around it answer yes or no.
        return CQuirValueArray::ParseColor(text, *static_cast<CQuirValueArray*>(storage));
    case QUIR_CONVERT_TIME:
        return ParseTimeValue(text, *static_cast<TimeValue*>(storage)) ? kDone : kMalformed;
    case QUIR_CONVERT_REPEAT_COUNT:
        return ParseNumberOrIndefinite(text, *static_cast<TimeValue*>(storage)) ? kDone : kMalformed;
    // The storage here is a pointer to a list. An existing list is reused, and a new one stays
    // with the storage even if the text yields no numbers.
    case QUIR_CONVERT_ID_LIST_MADE: {
        auto*& list = *static_cast<std::vector<int32_t>**>(storage);
        if (!list)
            list = new (std::nothrow) std::vector<int32_t>();
        if (!list)
            return kNoMemory;
        ParseIntArray(text, *list);
        return kDone;
    }
    default:
        return kWrongForm;
    }
}

// Replaces the text by the characters widened one by one, which is enough for the digits and signs
// the number cases produce.
void SetAscii(CWideString& text, const std::string& ascii)
{
    text.AssignText(std::u16string(ascii.begin(), ascii.end()).c_str());
}

// Adds one number, with a space before it unless the text is still empty. Calling it repeatedly
// therefore builds a list such as a point or a matrix.
void AppendReal(CWideString& text, double value)
{
    CWideString number;
    FormatDecimal(3, number, value);
    if (!text.IsEmpty())
        text += u" ";
    text += number.GetText();
}

// The reverse of Convert. On success form points to a string literal, which the caller must not
// free. Without storage both outputs stay untouched; an id list that was never made also gives
// false, but by then the text has been emptied.
bool CConverter::Format(const void* storage, CWideString& text, const char*& form) const
{
    if (!storage)
        return false;
    // AppendReal adds to what is there, so text left from an earlier call must go first.
    text.AssignText(u"");
    switch (m_kind) {
    case QUIR_CONVERT_INTEGER:
    case QUIR_CONVERT_COUNT:
    case QUIR_CONVERT_INTEGER_CODE:
        SetAscii(text, std::to_string(*static_cast<const int32_t*>(storage)));
        form = "int";
        return true;
    case QUIR_CONVERT_REAL:
        AppendReal(text, *static_cast<const double*>(storage));
        form = "real";
        return true;
    case QUIR_CONVERT_SINGLE_REAL:
        AppendReal(text, *static_cast<const float*>(storage));
        form = "real";
        return true;
    case QUIR_CONVERT_BOOLEAN:
        text.AssignText(*static_cast<const uint8_t*>(storage) ? u"true" : u"false");
        form = "bool";
        return true;
    case QUIR_CONVERT_VERSION: {
        int32_t version = *static_cast<const int32_t*>(storage);
        // Undoes the packing: 263 splits into 263 >> 8 = 1 and 263 & 0xFF = 7, written as "1.7".
        SetAscii(text, std::to_string(version >> 8) + "." + std::to_string(version & 0xFF));
        form = "version";
        return true;
    }
    case QUIR_CONVERT_TEXT:
        text = *static_cast<const CWideString*>(storage);
        form = "text";
        return true;
    case QUIR_CONVERT_NARROW_TEXT: {
        const char* narrow = *static_cast<char* const*>(storage);
        // Convert stores empty text as null, so null is written as empty text again.
        SetAscii(text, narrow ? narrow : "");
        form = "text";
        return true;
    }
    case QUIR_CONVERT_POINT: {
        const auto& point = *static_cast<const CGeoPoint*>(storage);
        AppendReal(text, point.x);
        AppendReal(text, point.y);
        form = "point";
        return true;
    }
    case QUIR_CONVERT_BOX: {
        const auto& box = *static_cast<const CGeoRect*>(storage);
        AppendReal(text, box.left);
        AppendReal(text, box.top);
        // The box keeps its edges but is written as origin and size: left 10 and right 40 give a
        // width of 30.
        AppendReal(text, box.right - box.left);
        AppendReal(text, box.bottom - box.top);
        form = "box";
        return true;
    }
    case QUIR_CONVERT_MATRIX: {
        const auto& m = *static_cast<const CFloatMatrix*>(storage);
        for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
            AppendReal(text, v);
        form = "matrix";
        return true;
    }
    case QUIR_CONVERT_NUMBER_ARRAY: {
        const char16_t* stored = static_cast<const CBracketList*>(storage)->GetText();
        text.AssignText(stored ? stored : u"");
        form = "list";
        return true;
    }
    case QUIR_CONVERT_COLOR:
        static_cast<const CQuirValueArray*>(storage)->FormatColor(text);
        form = "color";
        return true;
    case QUIR_CONVERT_DASH: {
        const auto& dash = *static_cast<const DashPattern*>(storage);
        AppendReal(text, dash.phase);
        // The phase comes first, then the lengths; a pattern without a length array is written as
        // its phase alone.
        for (int32_t i = 0; i < dash.count && dash.lengths; ++i)
            AppendReal(text, dash.lengths[i]);
        form = "dash";
        return true;
    }
    case QUIR_CONVERT_TIME:
    case QUIR_CONVERT_REPEAT_COUNT: {
        const auto& time = *static_cast<const TimeValue*>(storage);
        // The flag wins over the number, so value is not looked at when it is set.
        if (time.indefinite)
            text.AssignText(u"indefinite");
        else
            AppendReal(text, time.value);
        form = m_kind == QUIR_CONVERT_TIME ? "time" : "repeat";
        return true;
    }
    case QUIR_CONVERT_ID_LIST:
    case QUIR_CONVERT_ID_LIST_MADE: {
        // The two id kinds differ by one level of indirection: one storage is the vector itself,
        // the other a pointer to it.
        const std::vector<int32_t>* list = m_kind == QUIR_CONVERT_ID_LIST
                                               ? static_cast<const std::vector<int32_t>*>(storage)
                                               : *static_cast<std::vector<int32_t>* const*>(storage);
        // A list never made counts as no value, unlike an empty one, which succeeds with empty
        // text.
        if (!list)
            return false;
        std::string joined;
        for (int32_t id : *list) {
            if (!joined.empty())
                joined += ' ';
            joined += std::to_string(id);
        }
        SetAscii(text, joined);
        form = "ids";
        return true;
    }
    }
    // Each declared kind returns from its own case, so only a number outside the enumeration gets
    // here.
    return false;
}

}  // namespace

// No pointer to the new converter is kept here, so the caller holds the only one.
IQuirSchemaConverter* MakeConverter(QuirConverterKind kind)
{
    return new CConverter(kind);
}
