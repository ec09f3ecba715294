#pragma once

#include "live_map/devices/dashcam_models.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantorel {

class LiveMapException;

namespace viewer_text {
inline constexpr QStringView openFailed = u"This capture could not be opened. Please try again.";
inline constexpr QStringView playFailed = u"This clip could not be played. Please try again.";
} // namespace viewer_text

/// A clip player for one local file. The app plays through the platform's media stack; tests
/// drive a headless one.
class DashcamPlayer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Opens the file; throws when it cannot be played.
    virtual QCoro::Task<> initialise() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual bool playing() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    /// Lets go of the decoder; the object itself is deleted by its owner afterwards.
    virtual void dispose() = 0;
    /// The object QML draws the picture from, if any.
    virtual QObject* surface() { return nullptr; }

signals:
    void changed();
};

using DashcamPlayerFactory = std::function<std::unique_ptr<DashcamPlayer>(const QString& path)>;

/// Formats a clip time as minutes and two-digit seconds: 0:05, 1:30, 75:00.
QString dashcamDuration(qint64 milliseconds);

/// What the viewer is handed by the cameras panel.
struct DashcamViewerInputs
{
    DashcamMedia media;
    /// Downloads the capture; the file lies alone in a folder of its own, which the viewer deletes.
    std::function<QCoro::Task<QString>(const DashcamMedia&)> loader;
    /// Fails when the signed-in context changed.
    std::function<QCoro::Task<>()> contextCheck;
    std::function<void(const LiveMapException&)> onError;
};

/// One received capture shown in the cameras panel, inline or full screen. It holds a file and a
/// player only while it is shown: hiding, the app leaving the foreground or another capture
/// releases both, and each file's folder is deleted and each player disposed of exactly once
/// whatever order loads and releases happen in.
class DashcamMediaViewerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the cameras panel.")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool clip READ clip CONSTANT)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QObject* surface READ surface NOTIFY changed)
    Q_PROPERTY(QString photoDescription READ photoDescription CONSTANT)
    Q_PROPERTY(QString fullscreenTitle READ fullscreenTitle CONSTANT)

public:
    DashcamMediaViewerState(DashcamViewerInputs inputs, DashcamPlayerFactory players, QObject* parent = nullptr);
    ~DashcamMediaViewerState() override;

    /// Whether the panel around it is shown with the app in the foreground.
    void setOwnerActive(bool active);
    /// Whether its own place on screen is shown.
    Q_INVOKABLE void setShown(bool shown);
    /// A newer record of the same capture: reloads only when its file changed.
    void setMedia(const DashcamMedia& media);

    bool active() const { return m_ownerActive && m_shown && !m_disposed; }
    bool loading() const { return m_loading; }
    QString failure() const { return m_failure.value_or(QString()); }
    bool loaded() const { return !m_file.isEmpty(); }
    bool clip() const { return m_inputs.media.type == DashcamMediaType::video; }
    QUrl fileUrl() const;
    const QString& file() const { return m_file; }
    bool fullscreen() const { return m_fullscreen; }
    bool playing() const;
    QString playLabel() const;
    QString timeText() const;
    double progress() const;
    QObject* surface() const;
    QString photoDescription() const;
    QString fullscreenTitle() const;
    DashcamPlayer* player() const { return m_player.get(); }
    const DashcamMedia& media() const { return m_inputs.media; }

    Q_INVOKABLE void retry();
    Q_INVOKABLE void togglePlay();
    /// `fraction` of the clip, 0 to 1.
    Q_INVOKABLE void seek(double fraction);
    Q_INVOKABLE void openFullscreen();
    Q_INVOKABLE void closeFullscreen();

signals:
    void changed();

private:
    struct Pair
    {
        std::unique_ptr<DashcamPlayer> player;
        QString file;
    };

    void activeChanged(bool was);
    void load();
    QCoro::Task<> runLoad(quint64 generation);
    QCoro::Task<> runToggle(quint64 generation, DashcamPlayer* player);
    QCoro::Task<> runOpenFullscreen(quint64 generation, QString file);
    void release();
    void dispose(Pair pair);
    bool current(quint64 generation) const;
    /// After a failure: the error goes out; false when the viewer moved on meanwhile.
    bool report(const std::exception_ptr& failure, quint64 generation);

    DashcamViewerInputs m_inputs;
    DashcamPlayerFactory m_players;
    QString m_file;
    std::unique_ptr<DashcamPlayer> m_player;
    Pair m_pending;
    QHash<QString, bool> m_disposals;
    std::optional<QString> m_failure;
    quint64 m_generation = 0;
    bool m_ownerActive = false;
    bool m_shown = false;
    bool m_loading = false;
    bool m_fullscreen = false;
    bool m_disposed = false;
};

} // namespace vantorel
