#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

namespace workspace_back_gesture {

/// The strip along the leading edge that watches drags.
inline constexpr double edgeWidth = 20;
/// A drag this long goes back whatever its speed.
inline constexpr double longSwipe = 72;
/// A shorter drag needs at least this length and speed (logical pixels per second).
inline constexpr double shortSwipe = 20;
inline constexpr double flingSpeed = 600;

/// Where the strip lies in a wrapper of `size`: the left edge, or the right one in
/// right-to-left text.
QRectF stripRect(QSizeF size, bool rightToLeft);
/// Whether a finished drag of `delta` ending at `velocityX` goes back.
bool goesBack(QPointF delta, double velocityX, bool rightToLeft);

} // namespace workspace_back_gesture

/// Going back by swiping inwards from the leading edge. The web workspace builds it disabled,
/// so on this host the wrapper shows the workspace unchanged.
class WorkspaceBackGestureState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the workspace.")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using BackCommand = std::function<QCoro::Task<>()>;

    explicit WorkspaceBackGestureState(QObject* parent = nullptr);
    ~WorkspaceBackGestureState() override;

    void setOnBack(BackCommand onBack) { m_onBack = std::move(onBack); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rightToLeft);
    bool busy() const { return m_busy; }
    bool dragging() const { return m_start.has_value(); }

    Q_INVOKABLE void press(QPointF position);
    Q_INVOKABLE void move(QPointF position);
    Q_INVOKABLE void cancel();
    /// Ends the drag; `velocityX` is 0 when unknown.
    Q_INVOKABLE void release(double velocityX);

signals:
    void enabledChanged();
    void rightToLeftChanged();
    void busyChanged();

private:
    QCoro::Task<> goBack();

    BackCommand m_onBack;
    bool m_enabled = false;
    bool m_rightToLeft = false;
    bool m_busy = false;
    std::optional<QPointF> m_start;
    QPointF m_delta;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
