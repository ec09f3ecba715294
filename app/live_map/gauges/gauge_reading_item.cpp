/*
 * Copies a reading map onto the item's properties by name through Qt's meta-object, so the
 * property list in the class is the only list to maintain.
 */
#include "live_map/gauges/gauge_reading_item.h"

#include <QMetaProperty>

namespace vantorel {

GaugeReadingItem::GaugeReadingItem(QString key, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
{ }

void GaugeReadingItem::update(const QVariantMap& reading)
{
    const QMetaObject* meta = metaObject();
    // Starting at the offset leaves out QObject's own properties, such as objectName. A property
    // whose name is absent from the map keeps its old value.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isWritable())
            continue;
        const auto found = reading.constFind(QString::fromLatin1(property.name()));
        if (found != reading.constEnd())
            property.write(this, *found);
    }
}

} // namespace vantorel
