#pragma once

#include "live_map/history_graph/history_graph_window_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The overview strip under the usage graph's toolbar: the loaded range with the visible window
/// as a box between two thumbs. Drags preview and commit one undo step; keys and screen-reader
/// steps commit at once. Geometry is for a strip `width` wide with a 24 px inset each side.
class HistoryGraphOverviewState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the usage graph for its controller.")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(double startFraction READ startFraction NOTIFY changed)
    Q_PROPERTY(double endFraction READ endFraction NOTIFY changed)
    Q_PROPERTY(QString intervalText READ intervalText NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)

public:
    static constexpr double inset = 24;
    /// What keys and accessibility steps act on.
    enum Target { StartHandle, EndHandle, Box };
    Q_ENUM(Target)

    HistoryGraphOverviewState(HistoryGraphWindowController* controller, QTimeZone zone, QObject* parent = nullptr);

    /// Only a loaded range longer than the minimum span can be moved.
    bool enabled() const;
    /// One keyboard or accessibility step: 1 % of the range, never under the minimum span.
    qint64 step() const;
    double startFraction() const;
    double endFraction() const;
    /// The full start plus `fraction` of the full span, to the nearest microsecond.
    HistoryTimeUs timeAt(double fraction) const;

    HistoryGraphWindow shiftedWindow(int direction, bool toEdge = false) const;
    Q_INVOKABLE void shiftWindow(int direction, bool toEdge = false);
    HistoryGraphWindow adjustedEdge(bool isStart, int direction, bool toEdge = false) const;
    Q_INVOKABLE void adjustEdge(bool isStart, int direction, bool toEdge = false);
    /// Left, Right, Up, Down, Home and End on `target`; false when the key is not one of them.
    Q_INVOKABLE bool pressKey(int target, int key);

    /// "DD/MM/YYYY HH:MM:SS to DD/MM/YYYY HH:MM:SS".
    QString interval(const HistoryGraphWindow& window) const;
    QString intervalText() const;
    QString startText() const;
    QString endText() const;
    /// The value one step up (+1) or down (−1) would give `target`, or empty when that step
    /// changes nothing (and so is not offered).
    Q_INVOKABLE QString steppedText(int target, int direction) const;
    /// That step, committed.
    Q_INVOKABLE void stepTarget(int target, int direction);

    Q_INVOKABLE double thumbX(bool start, double width) const;
    /// The box's x and width between the thumbs.
    Q_INVOKABLE QVariantList box(double width) const;
    /// The handle's left edge: centred on its thumb, kept inside the strip.
    Q_INVOKABLE double handleX(bool start, double width) const;
    /// The handle a press at `x` focuses: StartHandle, EndHandle, or -1 when both are over 24 px away.
    Q_INVOKABLE int pressTarget(double x, double width) const;

    Q_INVOKABLE void beginThumbDrag();
    /// The thumbs moved to these fractions: the window they give, the unmoved edge pushed to
    /// keep the minimum span, is previewed.
    Q_INVOKABLE void moveThumbs(double startFraction, double endFraction);
    Q_INVOKABLE void endThumbDrag();
    Q_INVOKABLE void beginBoxDrag(double globalX);
    /// The box follows the pointer across a track `trackWidth` wide.
    Q_INVOKABLE void dragBox(double globalX, double trackWidth);
    Q_INVOKABLE void endBoxDrag();
    Q_INVOKABLE void cancel();

    void setZone(QTimeZone zone);

signals:
    void changed();

private:
    double fractionOf(HistoryTimeUs time) const;
    std::optional<HistoryGraphWindow> stepped(int target, int direction) const;

    QPointer<HistoryGraphWindowController> m_controller;
    QTimeZone m_zone;
    std::optional<HistoryGraphWindow> m_dragWindow;
    std::optional<double> m_dragOriginX;
};

} // namespace vantorel
