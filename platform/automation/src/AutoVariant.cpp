// The variant subset of automation calls.
#include "platform/automation/AutoVariant.h"

#include <cmath>

#include "platform/automation/Dispatch.h"

namespace platform::automation {
namespace {

// Being noreturn lets each conversion below end in this call without a return value of its own. A
// null member shows as "?" in the error.
[[noreturn]] void Mismatch(const char* member, VariantType got, const char* wanted)
{
    throw AutomationError(kTypeMismatch, member ? member : "?",
                          std::string("a ") + AutoVariant::TypeName(got) + " where a " + wanted + " was wanted");
}

}  // namespace

const char* AutoVariant::TypeName(VariantType type)
{
    // Indexed by the enum value, which Type() takes from the variant's index: the names,
    // VariantType and the alternatives of Value must keep one order.
    static const char* const kNames[] = {"empty", "missing", "bool", "i2", "i4", "r4", "r8", "bstr", "obj"};
    return kNames[size_t(type)];
}

bool AutoVariant::AsBool(const char* member) const
{
    if (const bool* b = std::get_if<bool>(&m_value))
        return *b;
    // Integers count as true when nonzero, so both -1 and 1 do; floating-point values and strings
    // are refused.
    if (const int16_t* s = std::get_if<int16_t>(&m_value))
        return *s != 0;
    if (const int32_t* i = std::get_if<int32_t>(&m_value))
        return *i != 0;
    Mismatch(member, Type(), "bool");
}

int32_t AutoVariant::AsInt32(const char* member) const
{
    switch (Type()) {
    case VariantType::Bool:
        // True is -1, as on the wire, not C++'s 1.
        return std::get<bool>(m_value) ? -1 : 0;
    case VariantType::Int16:
        return std::get<int16_t>(m_value);
    case VariantType::Int32:
        return std::get<int32_t>(m_value);
    case VariantType::Float:
    case VariantType::Double: {
        const double v = AsDouble(member);
        // Checked before rounding, since lround has no defined result for NaN or values beyond
        // long. The bound applies to the unrounded value: 2147483647.2 is refused.
        if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0)
            Mismatch(member, Type(), "32-bit integer");
        // Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
        return int32_t(std::lround(v));
    }
    default:
        Mismatch(member, Type(), "32-bit integer");
    }
}

double AutoVariant::AsDouble(const char* member) const
{
    switch (Type()) {
    case VariantType::Int16:
        return std::get<int16_t>(m_value);
    case VariantType::Int32:
        return std::get<int32_t>(m_value);
    case VariantType::Float:
        return std::get<float>(m_value);
    case VariantType::Double:
        return std::get<double>(m_value);
    // Booleans end here too, although AsInt32 takes them.
    default:
        Mismatch(member, Type(), "number");
    }
}

std::u16string AutoVariant::AsString(const char* member) const
{
    if (const std::u16string* s = std::get_if<std::u16string>(&m_value))
        return *s;
    Mismatch(member, Type(), "string");
}

ObjectHandle AutoVariant::AsObject(const char* member) const
{
    // Handle 0 means no object and raises the mismatch as well. The copy returned shares the
    // owner, keeping the object held.
    if (const ObjectHandle* o = std::get_if<ObjectHandle>(&m_value); o && o->id != 0)
        return *o;
    Mismatch(member, Type(), "object");
}

}  // namespace platform::automation
