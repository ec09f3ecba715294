#pragma once

#include <QObject>

namespace vantorel {

/// A flag a hub screen hands a page it opens, saying whether what the page shows is still valid
/// for it. The page only reads it; when it turns false the page stops and closes itself.
class NativeHubActiveFlag : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY valueChanged)

public:
    explicit NativeHubActiveFlag(bool value = true, QObject* parent = nullptr);

    bool value() const { return m_value; }
    /// Notifies only on a change.
    void setValue(bool value);

signals:
    void valueChanged();

private:
    bool m_value;
};

} // namespace vantorel
