#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <vector>

namespace vantorel {

/// Follows the nearest item at or above a start item (in the visual tree) that matches a test,
/// and says when that changes because the start item or one of its ancestors was reparented.
/// The attached "nearest scope" objects of the theme and of the navigator are built on it.
class AncestorTracker : public QObject
{
    Q_OBJECT
public:
    using Matcher = std::function<bool(QQuickItem*)>;

    /// `includeStart`: whether the start item itself may be the match.
    AncestorTracker(QQuickItem* start, Matcher matches, bool includeStart, QObject* parent = nullptr);

    QQuickItem* start() const { return m_start; }
    QQuickItem* found() const { return m_found; }

    /// The item an attached object belongs to: the object itself when it is an item, else its
    /// nearest item among its QObject parents (e.g. a gradient stop inside a rectangle).
    static QQuickItem* itemFor(QObject* object);

signals:
    void foundChanged();

private:
    void resolve();

    QPointer<QQuickItem> m_start;
    Matcher m_matches;
    bool m_includeStart;
    QPointer<QQuickItem> m_found;
    std::vector<QMetaObject::Connection> m_watches;
};

} // namespace vantorel
