#pragma once

#include <QObject>
#include <QString>

namespace vantorel {

class HistoryToolbarController;

/// The split fraction of the history screen's stacked layout: the share the panel side takes.
class HistoryMobileSplitController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)

public:
    static constexpr double initialFraction = 0.33;

    using QObject::QObject;

    double fraction() const { return m_fraction; }
    /// Ignores NaN and the infinities; clamps to 0..1.
    Q_INVOKABLE void resizeTo(double value);
    /// Grows the panel side to show a panel (or, expanded, the data list); never shrinks it.
    Q_INVOKABLE void ensureVisible(bool expanded = false);

signals:
    void changed();

private:
    double m_fraction = initialFraction;
};

/// Where a view would find the express shell's history toolbar controller. No view of this app
/// provides one, so the history views always carry on without it.
struct HistoryToolbarScope
{
    static HistoryToolbarController* maybeOf(const QObject*) { return nullptr; }
};

} // namespace vantorel
