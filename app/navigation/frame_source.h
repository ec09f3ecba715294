#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <vector>

namespace vantorel {

/// Tells when a frame has been drawn; a window in the app, a hand-driven one in tests.
class FrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Asks for a frame to be drawn soon, so a waiting callback does not wait for ever.
    virtual void requestFrame() = 0;

signals:
    /// A frame has been presented (always delivered on the UI thread).
    void frameDone();
};

/// The frames of one Qt Quick window.
class WindowFrameSource : public FrameSource
{
    Q_OBJECT
public:
    explicit WindowFrameSource(QObject* parent = nullptr);

    void setWindow(QQuickWindow* window);
    QQuickWindow* window() const { return m_window; }

    void requestFrame() override;

private:
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_connection;
};

/// Frames that arrive only when the owner says so.
class ManualFrameSource : public FrameSource
{
    Q_OBJECT
public:
    using FrameSource::FrameSource;

    void requestFrame() override { m_requested = true; }
    bool frameRequested() const { return m_requested; }
    /// Presents one frame.
    void deliverFrame();

private:
    bool m_requested = false;
};

/// Callbacks that run once, after the next frame. A callback added while others run waits for
/// the frame after; one whose context object is gone is dropped.
class PostFrameCallbacks : public QObject
{
    Q_OBJECT
public:
    explicit PostFrameCallbacks(QObject* parent = nullptr);

    /// The source whose frames are followed; not owned. Without one, callbacks wait.
    void setFrameSource(FrameSource* source);
    FrameSource* frameSource() const { return m_source; }

    void add(QObject* context, std::function<void()> callback);
    int pendingCount() const { return static_cast<int>(m_pending.size()); }

private:
    struct Pending
    {
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> callback;
    };

    void runPending();

    QPointer<FrameSource> m_source;
    QMetaObject::Connection m_connection;
    std::vector<Pending> m_pending;
};

} // namespace vantorel
