#pragma once

#include "live_map/screen/map_floating_panel_frame.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vantorel {

/// The frame around one floating side panel of the wide live map, over the panels' controller:
/// where it is, which header buttons fit, its grips and menu, and the gestures that move,
/// resize, collapse, lock, dock and raise it. It holds nothing of its own but a running resize.
class MapFloatingPanelFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live map screen.")
    Q_PROPERTY(QString kindName READ kindName CONSTANT)
    Q_PROPERTY(QRectF rect READ rect NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    /// Hidden while the map has the focus (only the controls bar stays).
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString titleDetail READ titleDetail NOTIFY changed)
    Q_PROPERTY(double headerHeight READ headerHeight NOTIFY changed)
    Q_PROPERTY(double buttonExtent READ buttonExtent NOTIFY changed)
    Q_PROPERTY(double bodyHeight READ bodyHeight NOTIFY changed)
    Q_PROPERTY(bool lockShown READ lockShown NOTIFY changed)
    Q_PROPERTY(bool collapseShown READ collapseShown NOTIFY changed)
    Q_PROPERTY(double titleWidth READ titleWidth NOTIFY changed)
    Q_PROPERTY(double accessoryWidth READ accessoryWidth NOTIFY changed)
    Q_PROPERTY(QString collapseTooltip READ collapseTooltip NOTIFY changed)
    Q_PROPERTY(QString lockTooltip READ lockTooltip NOTIFY changed)
    Q_PROPERTY(QString closeTooltip READ closeTooltip NOTIFY changed)
    Q_PROPERTY(QString optionsTooltip READ optionsTooltip NOTIFY changed)
    /// Maps of edge (its name), x, y, width, height.
    Q_PROPERTY(QVariantList grips READ grips NOTIFY changed)
    /// The grips' edge names, which change only when grips come or go.
    Q_PROPERTY(QStringList gripEdges READ gripEdges NOTIFY changed)
    /// Edge name to a map of x, y, width, height.
    Q_PROPERTY(QVariantMap gripRects READ gripRects NOTIFY changed)
    /// Its place among the panels from the bottom, for the view's stacking.
    Q_PROPERTY(int stackIndex READ stackIndex NOTIFY changed)

public:
    struct Inputs
    {
        QRectF bounds;
        QRectF defaultRect;
        QString title;
        QString titleDetail;
        /// The header accessory's width; none without one.
        std::optional<double> accessoryWidth;
        QSizeF minimum;
        std::optional<QSizeF> maximum;
        double headerHeight = 44;
        bool largeControls = false;
        bool compactDensity = false;
        double textScale = 1;
        /// The title's text width, for the header's fitting with an accessory.
        double titleTextWidth = 0;
        /// Only the fleet panel has one.
        std::function<void()> onHide;
        std::function<void()> onClose;
        QString closeTooltip;
    };

    MapFloatingPanelFrame(MapFloatingPanelsController* controller, MapFloatingPanelKind kind,
                          QObject* parent = nullptr);

    /// Notifies only when a value changed; the actions are taken over either way.
    void setInputs(Inputs inputs);

    QString kindName() const { return mapFloatingPanelKindName(m_kind); }
    QRectF rect() const { return m_rect; }
    bool collapsed() const;
    bool locked() const;
    bool hidden() const;
    QString title() const { return m_inputs.title; }
    QString titleDetail() const { return m_inputs.titleDetail; }
    double headerHeight() const;
    double buttonExtent() const;
    double bodyHeight() const;
    bool lockShown() const { return fit().lockShown; }
    bool collapseShown() const { return fit().collapseShown; }
    double titleWidth() const { return fit().titleWidth; }
    double accessoryWidth() const { return fit().accessoryWidth; }
    QString collapseTooltip() const;
    QString lockTooltip() const;
    QString closeTooltip() const;
    QString optionsTooltip() const { return m_inputs.title + QStringLiteral(" panel options"); }
    QVariantList grips() const;
    QStringList gripEdges() const;
    QVariantMap gripRects() const;
    int stackIndex() const;

    /// Maps of text and value; a divider has no text.
    Q_INVOKABLE QVariantList menuEntries() const;
    Q_INVOKABLE void choose(const QString& value);

    Q_INVOKABLE void drag(double dx, double dy);
    Q_INVOKABLE void finishDrag();
    /// A grip's drag: the press records where it began, each move resizes by the movement since
    /// the last one, the end forgets it.
    Q_INVOKABLE void startResize(QPointF position);
    Q_INVOKABLE void resizeTo(const QString& edge, QPointF position);
    Q_INVOKABLE void endResize();
    Q_INVOKABLE void toggleCollapsed();
    Q_INVOKABLE void toggleLocked();
    Q_INVOKABLE void raise();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    map_floating_panel_frame::HeaderFit fit() const;
    QList<map_floating_panel_frame::Grip> gripList() const;
    void refresh();

    QPointer<MapFloatingPanelsController> m_controller;
    MapFloatingPanelKind m_kind;
    Inputs m_inputs;
    QRectF m_rect;
    std::optional<QPointF> m_resizeFrom;
};

} // namespace vantorel
