/*
 * Implements the records that need more than plain members: a deep-copied point array, an
 * application's named properties and the cell positions of a table. Property lookups treat a null
 * type as empty text and pass over null entries. For tables, Build has to run before
 * CellTransform, which only reads the positions Build stored.
 */
#include "model/QuirRecords.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "base/XmlWriter.h"
#include "shared/XmlHelpers.h"

CQuirPointArray& CQuirPointArray::operator=(const CQuirPointArray& other)
{
    // Without this test, resetting Values below would free the array that is about to be copied.
    if (this == &other)
        return *this;
    First = other.First;
    Values.reset();
    Count = 0;
    if (other.Count > 0 && other.Values) {
        Values.reset(new (std::nothrow) double[static_cast<size_t>(other.Count)]);
        if (Values) {
            std::memcpy(Values.get(), other.Values.get(), sizeof(double) * static_cast<size_t>(other.Count));
            // Count is set only once the copy exists, so a failed allocation leaves an empty
            // array, not a count without values.
            Count = other.Count;
        }
    }
    return *this;
}

CQuirCustomObject::CQuirCustomObject(const char16_t* appName, const char16_t* appVersion)
{
    AppName.AssignText(appName ? appName : u"");
    AppVersion.AssignText(appVersion ? appVersion : u"");
}

void CQuirCustomObject::Clear()
{
    Property.clear();
    AppName.AssignText(u"");
    AppVersion.AssignText(u"");
}

int32_t CQuirCustomObject::GetProperty(int32_t index, const CWideString*& type, const CWideString*& data) const
{
    // A null entry gives 1 as well, and on that path both output pointers stay untouched.
    if (index < 0 || index >= GetPropertyCount() || !Property[static_cast<size_t>(index)])
        return 1;
    type = &Property[static_cast<size_t>(index)]->First;
    data = &Property[static_cast<size_t>(index)]->Second;
    return 0;
}

int32_t CQuirCustomObject::FindProperty(const char16_t* type, const CWideString*& data) const
{
    data = nullptr;
    std::u16string_view wanted(type ? type : u"");
    for (const auto& property : Property)
        if (property && wanted == property->First.GetText()) {
            data = &property->Second;
            return 0;
        }
    return 1;
}

int32_t CQuirCustomObject::SetProperty(const char16_t* type, const char16_t* data)
{
    std::u16string_view wanted(type ? type : u"");
    for (auto& property : Property)
        if (property && wanted == property->First.GetText()) {
            property->Second.AssignText(data ? data : u"");
            return 0;
        }
    try {
        // The pair is filled before it joins the list, so running out of memory here leaves the
        // existing properties unchanged.
        auto property = std::make_unique<CQuirNameValue>();
        property->First.AssignText(type ? type : u"");
        property->Second.AssignText(data ? data : u"");
        Property.push_back(std::move(property));
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t CQuirCustomObject::RemoveProperty(const char16_t* type)
{
    std::u16string_view wanted(type ? type : u"");
    bool removed = false;
    // Walking from the end keeps the indexes still to visit valid after an erase.
    for (size_t i = Property.size(); i-- > 0;)
        if (Property[i] && wanted == Property[i]->First.GetText()) {
            Property.erase(Property.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    return removed ? 0 : 1;
}

int32_t CQuirCustomObject::Write(IXmlWriter* writer) const
{
    if (!writer)
        return 5;
    if (Property.empty())
        return 1;
    // Attributes must go out before the first Property child, while the caller's start tag is
    // still open.
    if (WriteAttributeString(writer, u"AppName", AppName) != 0 ||
        WriteAttributeString(writer, u"AppVersion", AppVersion) != 0)
        return 1;
    for (const auto& property : Property) {
        if (!property)
            continue;
        if (writer->StartElement(u"Property") != 0 || WriteAttributeString(writer, u"Type", property->First) != 0 ||
            WriteAttributeString(writer, u"Data", property->Second) != 0 || writer->EndElement(u"Property") != 0)
            return 1;
    }
    return 0;
}

namespace {

// Gives the start of each column or row, not the far end of the last. With count 3, weights 1 and
// 3 and extent 100, the missing weight counts 1, the sum is 5, and the positions are 0, 20 and 80.
void Positions(std::vector<float>& out, int32_t count, const std::vector<double>& weights, double extent)
{
    out.assign(static_cast<size_t>(count > 0 ? count : 0), 0.0f);
    if (count <= 0)
        return;
    std::vector<double> used(static_cast<size_t>(count));
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        double weight = static_cast<size_t>(i) < weights.size() ? weights[static_cast<size_t>(i)] : 1.0;
        used[static_cast<size_t>(i)] = weight;
        sum += weight;
    }
    // Guards the division by sum; weights 1 and -1 also land here and, over an extent of 100, give
    // 0 and 50.
    const bool even = std::fabs(sum) <= 0.0001;
    double position = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        out[static_cast<size_t>(i)] = static_cast<float>(position);
        position += even ? extent / count : used[static_cast<size_t>(i)] * extent / sum;
    }
}

}  // namespace

void CQuirTableGrid::Build(int32_t columns, int32_t rows, const std::vector<double>& columnWeights,
                           const std::vector<double>& rowWeights, double width, double height)
{
    Positions(Columns, columns, columnWeights, width);
    Positions(Rows, rows, rowWeights, height);
    Width = width;
}

int32_t CQuirTableGrid::CellTransform(CFloatMatrix& transform, int32_t column, int32_t row) const
{
    // Only the upper end is refused: a negative column or row passes and gives offset 0 on that
    // axis.
    if (column >= static_cast<int32_t>(Columns.size()) || row >= static_cast<int32_t>(Rows.size()))
        return 5;
    transform = CFloatMatrix();
    transform.e = column < 0 ? 0.0f : Columns[static_cast<size_t>(column)];
    transform.f = row < 0 ? 0.0f : Rows[static_cast<size_t>(row)];
    return 0;
}
