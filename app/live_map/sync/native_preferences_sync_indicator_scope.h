#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// A marker above a subtree saying whether an enclosing shell already shows the account sync
/// indicator, so that the screens inside never show a second one. Sizes its children to itself.
class NativePreferencesSyncIndicatorScope : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present WRITE setPresent NOTIFY presentChanged)

public:
    explicit NativePreferencesSyncIndicatorScope(QQuickItem* parent = nullptr);

    bool present() const { return m_present; }
    /// Tells the screens below only when the flag differs from before.
    void setPresent(bool present);

    /// The flag of the nearest scope around `item` (itself included); false without one.
    static bool presentOf(const QQuickItem* item);
    /// The nearest scope around `item` (itself included), for a screen to follow its flag.
    static NativePreferencesSyncIndicatorScope* nearest(const QQuickItem* item);

signals:
    void presentChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool m_present = false;
};

} // namespace vantorel
