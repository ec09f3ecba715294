#pragma once

#include "live_map/screen/map_floating_panel_controller.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtNumeric>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The wide live map's floating bar of map controls over the panels' controller: moved, locked
/// and docked like a panel, never resized, and as big as what it holds once that was measured.
/// It stays while the map has the focus, above every panel.
class MapFloatingControlsBar : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live map screen.")
    Q_PROPERTY(QRectF rect READ rect NOTIFY changed)
    /// False while the bounds are not usable.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(double buttonExtent READ buttonExtent NOTIFY changed)
    Q_PROPERTY(QString dragTooltip READ dragTooltip NOTIFY changed)
    Q_PROPERTY(QString lockTooltip READ lockTooltip NOTIFY changed)

public:
    struct Inputs
    {
        QRectF bounds;
        /// Where the bar starts, before it is measured and moved.
        QRectF defaultRect;
        /// The right edge of the map that no panel covers: a measured bar narrower than its first
        /// place ends there rather than under the panel beside it.
        double freeRight = qQNaN();
        double buttonExtent = 44;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    explicit MapFloatingControlsBar(MapFloatingPanelsController* controller, QObject* parent = nullptr);

    /// Notifies only when something changed.
    void setInputs(const Inputs& inputs);

    QRectF rect() const { return m_rect; }
    bool shown() const { return !m_rect.isEmpty(); }
    bool locked() const;
    double buttonExtent() const { return m_inputs.buttonExtent; }
    QString dragTooltip() const;
    QString lockTooltip() const;
    std::optional<QSizeF> measured() const { return m_measured; }

    /// The content's size after a layout; a change of the width or of the height by more than
    /// 0.5 lays the bar out again, an unusable size is ignored.
    Q_INVOKABLE void measure(double width, double height);
    /// Maps of text and value; a divider has no text.
    Q_INVOKABLE QVariantList menuEntries() const;
    Q_INVOKABLE void choose(const QString& value);
    Q_INVOKABLE void drag(double dx, double dy);
    Q_INVOKABLE void finishDrag();
    Q_INVOKABLE void toggleLocked();

signals:
    void changed();

private:
    void refresh();

    QPointer<MapFloatingPanelsController> m_controller;
    Inputs m_inputs;
    std::optional<QSizeF> m_measured;
    QRectF m_rect;
    bool m_registered = false;
};

} // namespace vantorel
