/*
 * Switches the calling thread to the "C" locale for an object's lifetime, using one shared locale
 * object, and restores the previous locale on destruction.
 */
#include "platform/CLocale.h"

#include <locale.h>

namespace platform {
namespace {

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

ScopedCLocale::ScopedCLocale()
    : m_previous(nullptr)
{
    if (locale_t c = CLocale())
        m_previous = uselocale(c);
}

ScopedCLocale::~ScopedCLocale()
{
    if (m_previous)
        uselocale(static_cast<locale_t>(m_previous));
}

}  // namespace platform
