#pragma once

#include "core/one_shot.h"
#include "live_map/devices/dashcam_viewer.h"

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The latest decoded picture of a playing clip.
class DashcamFrames : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    const QImage& frame() const { return m_frame; }
    void setFrame(QImage frame)
    {
        m_frame = std::move(frame);
        emit frameChanged();
    }

signals:
    void frameChanged();

private:
    QImage m_frame;
};

/// Draws a clip's pictures at the clip's own aspect ratio, centred.
class DashcamVideoOutput : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit DashcamVideoOutput(QQuickItem* parent = nullptr);
    QObject* source() const { return m_source; }
    void setSource(QObject* source);
    void paint(QPainter* painter) override;

signals:
    void sourceChanged();

private:
    QPointer<DashcamFrames> m_source;
};

class MediaPlayerCore;
struct MediaPlayerReport;

/// Plays a local clip through the platform's media stack, once, without looping. The media
/// objects live on the media thread; this side keeps what they last said, ahead of which stand
/// the commands sent since.
class MediaDashcamPlayer final : public DashcamPlayer
{
    Q_OBJECT

public:
    explicit MediaDashcamPlayer(const QString& path, QObject* parent = nullptr);
    ~MediaDashcamPlayer() override;

    QCoro::Task<> initialise() override;
    void play() override;
    void pause() override;
    void seek(qint64 positionMs) override;
    bool playing() const override { return m_playing; }
    qint64 positionMs() const override { return m_positionMs; }
    qint64 durationMs() const override { return m_durationMs; }
    void dispose() override;
    QObject* surface() override { return &m_frames; }

private:
    template <typename Command>
    void send(Command command);
    void take(const MediaPlayerReport& report);
    void showFrame(const QImage& image);
    bool opened() const;

    DashcamFrames m_frames;
    // Besides by dispose(), cleared only by the media thread as it stops, while this thread waits.
    QPointer<MediaPlayerCore> m_core;
    OneShot<> m_opening;
    quint64 m_sent = 0;
    int m_status = 0;
    bool m_failed = false;
    bool m_playing = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
};

/// Finishes once the media thread has done everything sent to it so far (at once when it does
/// not run).
QFuture<void> afterMediaWork();

/// Sets the media backend to FFmpeg unless the user chose one; only before the application
/// object exists. Done when this library loads.
bool chooseMediaBackend();

/// The media backend named by `chosen` (the QT_MEDIA_BACKEND value) when it is a plain
/// lower-case word, else FFmpeg, the one this library chooses.
QString mediaBackendName(const QString& chosen);

/// Starts the media thread and sets the media backend up there, so that the first player opens
/// without waiting for it.
void prepareMediaBackend();

/// Players for the app.
DashcamPlayerFactory mediaDashcamPlayers();

} // namespace vantorel
