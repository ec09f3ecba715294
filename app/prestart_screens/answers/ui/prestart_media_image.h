#pragma once

#include "prestart_screens/answers/prestart_protected_image.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The decoded picture of a protected image, drawn centred and scaled to fit inside the item.
class PrestartMediaImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // Typed loosely: QML hands over the image's state object as it declared it.
    Q_PROPERTY(QObject* source READ sourceObject WRITE setSourceObject NOTIFY sourceChanged)

public:
    explicit PrestartMediaImage(QQuickItem* parent = nullptr);

    PrestartProtectedImageState* source() const { return m_source; }
    void setSource(PrestartProtectedImageState* source);
    QObject* sourceObject() const { return m_source; }
    void setSourceObject(QObject* source) { setSource(qobject_cast<PrestartProtectedImageState*>(source)); }

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<PrestartProtectedImageState> m_source;
    QMetaObject::Connection m_changed;
};

} // namespace vantorel
