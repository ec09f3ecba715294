#include "live_map/devices/dashcam_player.h"

#include "core/pool_task.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <mutex>

namespace vantorel {

bool chooseMediaBackend()
{
    // Qt 6.4's GStreamer player crashes in its constructor when GStreamer lacks the base
    // plugins it links (videoconvert, playbin, ...), which a desktop can easily be without;
    // the FFmpeg backend ships with Qt. The backend is read once, at the first media object, and
    // the environment is only safe to change before other threads run.
    if (QCoreApplication::instance() || qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        return false;
    return qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QString mediaBackendName(const QString& chosen)
{
    // The name becomes part of a file path: only a plain word, never a path or a line.
    static const QRegularExpression plainWord(QStringLiteral("\\A[a-z0-9_]+\\z"));
    return plainWord.match(chosen).hasMatch() ? chosen : QStringLiteral("ffmpeg");
}

void prepareMediaBackend()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QString backend = mediaBackendName(qEnvironmentVariable("QT_MEDIA_BACKEND"));
        // Most of the first player's set-up is loading the backend and its codec libraries, which
        // is safe on any thread; the backend's objects themselves are still made by the first
        // player, on the UI thread. Never unloaded: Qt loads the same file and keeps it.
        const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/lib") +
                               backend + QStringLiteral("mediaplugin.so");
        QThreadPool::globalInstance()->start([plugin] {
            QLibrary library(plugin);
            if (!library.load())
                qInfo("The media backend was not loaded ahead: %s", qPrintable(library.errorString()));
        });
    });
}

namespace {

// Runs when the library is loaded, which the host does before it makes the application object.
[[maybe_unused]] const bool g_mediaBackendChosen = chooseMediaBackend();

} // namespace

DashcamVideoOutput::DashcamVideoOutput(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void DashcamVideoOutput::setSource(QObject* source)
{
    auto* frames = qobject_cast<DashcamFrames*>(source);
    if (frames == m_source)
        return;
    if (m_source)
        m_source->disconnect(this);
    m_source = frames;
    if (m_source)
        connect(m_source, &DashcamFrames::frameChanged, this, [this] { update(); });
    update();
    emit sourceChanged();
}

void DashcamVideoOutput::paint(QPainter* painter)
{
    if (!m_source || m_source->frame().isNull())
        return;
    const QImage& frame = m_source->frame();
    const QSizeF fitted = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, frame);
}

MediaDashcamPlayer::MediaDashcamPlayer(const QString& path, QObject* parent)
    : DashcamPlayer(parent)
    , m_path(path)
    , m_player(new QMediaPlayer(this))
    , m_sink(new QVideoSink(this))
{
    m_player->setVideoSink(m_sink);
    m_player->setLoops(1);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MediaDashcamPlayer::showFrame);
    connect(m_player, &QMediaPlayer::positionChanged, this, &DashcamPlayer::changed);
    connect(m_player, &QMediaPlayer::durationChanged, this, &DashcamPlayer::changed);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &DashcamPlayer::changed);
}

MediaDashcamPlayer::~MediaDashcamPlayer() = default;

void MediaDashcamPlayer::showFrame(const QVideoFrame& frame)
{
    if (!m_player)
        return;
    // Only the newest picture waits: the one before it would be late by now.
    m_nextFrame = frame;
    if (!m_converting) {
        auto converting = convertFrames();
        Q_UNUSED(converting)
    }
}

QCoro::Task<> MediaDashcamPlayer::convertFrames()
{
    // A picture's conversion to an image (a colour-space pass over every pixel) takes
    // milliseconds, which a frame of the UI thread cannot spare; one at a time, on the pool.
    QPointer<MediaDashcamPlayer> self(this);
    m_converting = true;
    while (m_nextFrame) {
        const QVideoFrame frame = *std::exchange(m_nextFrame, std::nullopt);
        QImage image;
        if (frame.isValid()) {
            // Named: g++ 12 destroys a temporary of a co_await expression twice.
            QFuture<QImage> converting = onPool<QImage>([frame] { return frame.toImage(); });
            image = co_await converting;
        }
        if (!self)
            co_return;
        if (m_player)
            m_frames.setFrame(std::move(image));
    }
    m_converting = false;
}

QCoro::Task<> MediaDashcamPlayer::initialise()
{
    QPointer<MediaDashcamPlayer> self(this);
    m_player->setSource(QUrl::fromLocalFile(m_path));
    while (self && m_player) {
        const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            co_return;
        if (status == QMediaPlayer::InvalidMedia || m_player->error() != QMediaPlayer::NoError)
            throw std::runtime_error("the clip cannot be played");
        co_await qCoro(m_player, &QMediaPlayer::mediaStatusChanged);
    }
}

void MediaDashcamPlayer::play()
{
    if (m_player)
        m_player->play();
}

void MediaDashcamPlayer::pause()
{
    if (m_player)
        m_player->pause();
}

void MediaDashcamPlayer::seek(qint64 positionMs)
{
    if (m_player)
        m_player->setPosition(positionMs);
}

bool MediaDashcamPlayer::playing() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 MediaDashcamPlayer::positionMs() const
{
    return m_player ? m_player->position() : 0;
}

qint64 MediaDashcamPlayer::durationMs() const
{
    return m_player ? m_player->duration() : 0;
}

void MediaDashcamPlayer::dispose()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setSource(QUrl());
    // Deleted later: a wait on its status may still be running.
    m_player->deleteLater();
    m_player = nullptr;
    // A picture still being converted is dropped when it comes back.
    m_nextFrame.reset();
    m_frames.setFrame(QImage());
}

DashcamPlayerFactory mediaDashcamPlayers()
{
    return [](const QString& path) -> std::unique_ptr<DashcamPlayer> { return std::make_unique<MediaDashcamPlayer>(path); };
}

} // namespace vantorel
