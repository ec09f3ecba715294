#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "live_map/gauges/gauge_reading_item.h"
#include "navigation/route.h"


namespace vantorel {

class LiveGaugesPanelState;

/// A drawn reading as the tiles and cells name its type: bindings that know the properties are
/// compiled ahead, and read its texts without making script strings.
struct GaugeReadingForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::GaugeReadingItem)
    QML_NAMED_ELEMENT(GaugeReading)
    QML_UNCREATABLE("Made by the gauges panel.")
};

/// The gauges' view rules as QML reads them: the tiles' grid and colours, the status row's level.
class GaugeViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// {columns, tileWidth, tileHeight}; a width of 0 or less counts as unbounded.
    Q_INVOKABLE QVariantMap tileGrid(double width, int maxColumns, bool compact, bool tinted, double textScale) const;
    Q_INVOKABLE QColor tint(const QString& key, const QColor& brand, bool lightTheme) const;
    Q_INVOKABLE QColor warningColour(bool lightTheme, bool glass) const;
    /// `colour` at `opacity` times its own alpha.
    Q_INVOKABLE QColor alpha(const QColor& colour, double opacity) const;
    /// 1, 2 or 3 from the measured one-line widths of the row's texts.
    Q_INVOKABLE int statusLevel(double feedLabel, double tracker, double can, double width, double buttonSide) const;
    /// Calls `method` (an invokable or a QML function) of `target` once `route` finished, unless
    /// `target` went first.
    Q_INVOKABLE void finishWith(vantorel::Route* route, QObject* target, const QString& method) const;
    /// {tracker, can}: the two segments' weights.
    Q_INVOKABLE QVariantMap statusWeights(int level, double trackerText, double canText) const;
};

/// Turns on the tiles' content loaders a few per frame, in the order they were added, from the
/// frame after the one they were added in: each frame spends at most `budgetMs` of the UI thread
/// on them (at least one loader), just before the window draws, so a message that
/// brings dozens of new readings does not stall a frame. Without a window there are no frames to
/// spread them over: a loader turns on at once.
class GaugeTileMaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(double budgetMs READ budgetMs WRITE setBudgetMs NOTIFY budgetMsChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)

public:
    using QObject::QObject;

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    double budgetMs() const { return m_budgetMs; }
    void setBudgetMs(double budgetMs);
    /// Loaders added and not yet turned on (those destroyed meanwhile included).
    int pending() const { return int(m_pending.size()); }

    /// Sets `loader`'s "active" to true in its turn.
    Q_INVOKABLE void add(QObject* loader);

signals:
    void windowChanged();
    void budgetMsChanged();
    void pendingChanged();

private:
    void makeSome();
    void turnOn(QObject* loader);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frames;
    double m_budgetMs = 4;
    QList<QPointer<QObject>> m_pending;
    bool m_justAdded = false;
};

/// Draws its panel's live messages in the window's frame, in the frame's polish: whatever
/// messages came since the last frame cost one redraw, and what it changes (rows, texts, the
/// layouts they move) is laid out and drawn in that same frame. Out of a window the panel
/// redraws from the event loop.
class GaugeFrameRedraw : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panel WRITE setPanel NOTIFY panelChanged)

public:
    explicit GaugeFrameRedraw(QQuickItem* parent = nullptr);
    ~GaugeFrameRedraw() override;

    QObject* panel() const;
    void setPanel(QObject* panel);

signals:
    void panelChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void drive();

    QPointer<LiveGaugesPanelState> m_panel;
};

/// The tinted tiles' semicircular dial: track, value arc, needle and hub over the space it has.
class GaugeDialItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GaugeDial)
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY changed)
    Q_PROPERTY(QColor valueColour READ valueColour WRITE setValueColour NOTIFY changed)
    Q_PROPERTY(QColor trackColour READ trackColour WRITE setTrackColour NOTIFY changed)
    Q_PROPERTY(QColor needleColour READ needleColour WRITE setNeedleColour NOTIFY changed)

public:
    explicit GaugeDialItem(QQuickItem* parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    QColor valueColour() const { return m_value; }
    void setValueColour(const QColor& colour);
    QColor trackColour() const { return m_track; }
    void setTrackColour(const QColor& colour);
    QColor needleColour() const { return m_needle; }
    void setNeedleColour(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double m_fraction = 0;
    QColor m_value;
    QColor m_track;
    QColor m_needle;
};

} // namespace vantorel
