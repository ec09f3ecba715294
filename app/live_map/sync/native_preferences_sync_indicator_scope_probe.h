#pragma once

#include "live_map/sync/native_preferences_sync_indicator_scope.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// Follows the flag of the nearest indicator scope around it, so that a screen's own indicator
/// gives way while an enclosing shell shows one. Looks again when it moves or enters a window.
class NativePreferencesSyncIndicatorScopeProbe : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool present READ present NOTIFY presentChanged)

public:
    explicit NativePreferencesSyncIndicatorScopeProbe(QQuickItem* parent = nullptr);

    bool present() const { return m_present; }

signals:
    void presentChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void follow();
    void setPresent(bool present);

    QPointer<NativePreferencesSyncIndicatorScope> m_scope;
    QMetaObject::Connection m_flag;
    bool m_present = false;
};

} // namespace vantorel
