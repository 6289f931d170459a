// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "serializers/PartNaming.h"
#include "serializers/TreeEnumerator.h"
#include "serializers/UnitWriters.h"
#include "zem/ZemResult.h"

namespace {

// What an operation returning a reference hands out meanwhile.
template <typename T>
T& PendingValue()
{
    static T value;
    return value;
}

}  // namespace

void EnsureBlockIndex(CQuirLayer* layer) {}
void DropBlockIndex(CQuirLayer* layer) {}
