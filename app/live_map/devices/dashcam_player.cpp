#include "live_map/devices/dashcam_player.h"

#include <QCoreApplication>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QPainter>
#include <QRegularExpression>
#include <QPromise>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include <optional>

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

struct MediaPlayerReport
{
    /// The number of commands done when this was said.
    quint64 handled = 0;
    int status = QMediaPlayer::NoMedia;
    bool failed = false;
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
};

namespace {

struct MediaThreadHolder
{
    QThread* thread = nullptr;
    /// Parent of every player's media objects, so that the ones still open go with the thread.
    QObject* root = nullptr;
    bool stopped = false;
    bool prepared = false;
};

// Used on the UI thread only.
MediaThreadHolder& mediaThreadHolder()
{
    static MediaThreadHolder holder;
    return holder;
}

void stopMediaThread()
{
    MediaThreadHolder& holder = mediaThreadHolder();
    holder.stopped = true;
    if (!holder.thread)
        return;
    QThread* thread = std::exchange(holder.thread, nullptr);
    QObject* root = std::exchange(holder.root, nullptr);
    // The players still open are closed on their own thread, after whatever was sent to them.
    QMetaObject::invokeMethod(root, [root] {
        root->deleteLater();
        QThread::currentThread()->quit();
    });
    thread->wait();
    delete thread;
}

// The thread every object of the media stack lives on, started with the first use, stopped in
// order when the application object goes. Qt's media backend is one object tied to the thread that
// first uses it, and setting it up lists every codec, format and camera: none of it on the UI thread.
QObject* mediaRoot()
{
    MediaThreadHolder& holder = mediaThreadHolder();
    if (holder.thread || holder.stopped || !QCoreApplication::instance())
        return holder.root;
    holder.thread = new QThread;
    holder.thread->setObjectName(QStringLiteral("media"));
    holder.root = new QObject;
    holder.root->moveToThread(holder.thread);
    holder.thread->start();
    qAddPostRoutine(stopMediaThread);
    return holder.root;
}

} // namespace

QFuture<void> afterMediaWork()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QObject* root = mediaRoot();
    if (!root || !QMetaObject::invokeMethod(root, [promise] { promise->finish(); }))
        promise->finish();
    return future;
}

void prepareMediaBackend()
{
    MediaThreadHolder& holder = mediaThreadHolder();
    QObject* root = mediaRoot();
    if (!root || std::exchange(holder.prepared, true))
        return;
    // Any question about formats sets the backend up, on the thread that asks.
    QMetaObject::invokeMethod(root, [] { Q_UNUSED(QMediaFormat().supportedFileFormats(QMediaFormat::Decode)) });
}

/// One clip's media objects, on the media thread.
class MediaPlayerCore final : public QObject
{
    Q_OBJECT

public:
    void open(const QString& path, QObject* root)
    {
        setParent(root);
        m_player = new QMediaPlayer(this);
        m_sink = new QVideoSink(this);
        m_player->setVideoSink(m_sink);
        m_player->setLoops(1);
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &MediaPlayerCore::takeFrame);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayerCore::report);
        connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaPlayerCore::report);
        connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayerCore::report);
        connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayerCore::report);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPlayerCore::report);
        m_player->setSource(QUrl::fromLocalFile(path));
        report();
    }

    template <typename Command>
    void run(quint64 number, const Command& command)
    {
        command(*m_player);
        m_handled = number;
        report();
    }

    void close()
    {
        // Stopped where its pictures come to, so that none is sent on after this.
        m_closed = true;
        m_next.reset();
        m_player->stop();
        m_player->setSource(QUrl());
        deleteLater();
    }

signals:
    void reported(vantorel::MediaPlayerReport report);
    void pictured(QImage image);

private:
    void report()
    {
        if (m_closed)
            return;
        emit reported(MediaPlayerReport{m_handled, m_player->mediaStatus(), m_player->error() != QMediaPlayer::NoError,
                                        m_player->playbackState() == QMediaPlayer::PlayingState, m_player->position(),
                                        m_player->duration()});
    }

    void takeFrame(const QVideoFrame& frame)
    {
        if (m_closed)
            return;
        // Only the newest picture waits: the one before it would be late by now.
        m_next = frame;
        if (!std::exchange(m_converting, true))
            QMetaObject::invokeMethod(this, &MediaPlayerCore::convert, Qt::QueuedConnection);
    }

    void convert()
    {
        // A colour-space pass over every pixel: milliseconds, spent here rather than on the UI thread.
        m_converting = false;
        if (m_closed || !m_next)
            return;
        const QVideoFrame frame = *std::exchange(m_next, std::nullopt);
        emit pictured(frame.isValid() ? frame.toImage() : QImage());
    }

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    std::optional<QVideoFrame> m_next;
    quint64 m_handled = 0;
    bool m_converting = false;
    bool m_closed = false;
};

MediaDashcamPlayer::MediaDashcamPlayer(const QString& path, QObject* parent)
    : DashcamPlayer(parent)
{
    QObject* root = mediaRoot();
    if (!root) {
        m_failed = true;
        return;
    }
    auto* core = new MediaPlayerCore;
    core->moveToThread(root->thread());
    m_core = core;
    connect(core, &MediaPlayerCore::reported, this, &MediaDashcamPlayer::take);
    connect(core, &MediaPlayerCore::pictured, this, &MediaDashcamPlayer::showFrame);
    QMetaObject::invokeMethod(core, [core, path, root] { core->open(path, root); });
}

MediaDashcamPlayer::~MediaDashcamPlayer()
{
    dispose();
}

template <typename Command>
void MediaDashcamPlayer::send(Command command)
{
    MediaPlayerCore* core = m_core;
    if (!core)
        return;
    const quint64 number = ++m_sent;
    QMetaObject::invokeMethod(core, [core, number, command = std::move(command)] { core->run(number, command); });
}

void MediaDashcamPlayer::take(const MediaPlayerReport& report)
{
    if (!m_core)
        return;
    m_status = report.status;
    m_failed = report.failed;
    m_durationMs = report.durationMs;
    // Said before the latest commands were done: what those commands set stands.
    if (report.handled == m_sent) {
        m_playing = report.playing;
        m_positionMs = report.positionMs;
    }
    if (opened())
        m_opening.set();
    emit changed();
}

void MediaDashcamPlayer::showFrame(const QImage& image)
{
    if (m_core)
        m_frames.setFrame(image);
}

bool MediaDashcamPlayer::opened() const
{
    return m_failed || m_status == QMediaPlayer::LoadedMedia || m_status == QMediaPlayer::BufferedMedia ||
           m_status == QMediaPlayer::InvalidMedia;
}

QCoro::Task<> MediaDashcamPlayer::initialise()
{
    QPointer<MediaDashcamPlayer> self(this);
    if (m_core && !opened()) {
        // Unowned: a caller waiting here hears of it even when this player goes meanwhile.
        const OneShot<> opening = m_opening;
        co_await opening;
    }
    if (self && (m_failed || m_status == QMediaPlayer::InvalidMedia))
        throw std::runtime_error("the clip cannot be played");
}

void MediaDashcamPlayer::play()
{
    send([](QMediaPlayer& player) { player.play(); });
    if (m_core && !std::exchange(m_playing, true))
        emit changed();
}

void MediaDashcamPlayer::pause()
{
    send([](QMediaPlayer& player) { player.pause(); });
    if (std::exchange(m_playing, false))
        emit changed();
}

void MediaDashcamPlayer::seek(qint64 positionMs)
{
    send([positionMs](QMediaPlayer& player) { player.setPosition(positionMs); });
    if (m_core && std::exchange(m_positionMs, positionMs) != positionMs)
        emit changed();
}

void MediaDashcamPlayer::dispose()
{
    MediaPlayerCore* core = m_core;
    if (!core)
        return;
    m_core = nullptr;
    core->disconnect(this);
    QMetaObject::invokeMethod(core, [core] { core->close(); });
    m_playing = false;
    m_frames.setFrame(QImage());
    // An opening still waiting ends, without a failure.
    m_opening.set();
}

DashcamPlayerFactory mediaDashcamPlayers()
{
    return [](const QString& path) -> std::unique_ptr<DashcamPlayer> { return std::make_unique<MediaDashcamPlayer>(path); };
}

} // namespace vantorel

#include "dashcam_player.moc"
