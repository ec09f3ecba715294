/*
 * Stores one boolean and signals after the new value is in place, so that handlers read it.
 */
#include "native_hub/native_hub_active_flag.h"

namespace vantorel {

NativeHubActiveFlag::NativeHubActiveFlag(bool value, QObject* parent)
    : QObject(parent)
    , m_value(value)
{ }

void NativeHubActiveFlag::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
}

} // namespace vantorel
