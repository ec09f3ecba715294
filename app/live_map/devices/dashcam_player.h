#pragma once

#include "live_map/devices/dashcam_viewer.h"

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVideoFrame>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QMediaPlayer;
class QVideoSink;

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

/// Plays a local clip through the platform's media stack, once, without looping.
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
    bool playing() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    void dispose() override;
    QObject* surface() override { return &m_frames; }

private:
    void showFrame(const QVideoFrame& frame);
    QCoro::Task<> convertFrames();

    QString m_path;
    DashcamFrames m_frames;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    std::optional<QVideoFrame> m_nextFrame;
    bool m_converting = false;
};

/// Sets the media backend to FFmpeg unless the user chose one; only before the application
/// object exists. Done when this library loads.
bool chooseMediaBackend();

/// The media backend named by `chosen` (the QT_MEDIA_BACKEND value) when it is a plain
/// lower-case word, else FFmpeg, the one this library chooses.
QString mediaBackendName(const QString& chosen);

/// Loads the chosen media backend's libraries on the pool, once per process, so that the first
/// player started does not wait for them on the UI thread.
void prepareMediaBackend();

/// Players for the app.
DashcamPlayerFactory mediaDashcamPlayers();

} // namespace vantorel
