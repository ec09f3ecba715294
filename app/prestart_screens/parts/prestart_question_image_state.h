#pragma once

#include "prestart_screens/parts/prestart_cached_image.h"

#include <QSize>

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

/// What a question's reference image shows: the local copy from the screen's image cache, the
/// loading placeholder or the unavailable row, and whether the picture is on screen, which the
/// question keeps as its image-unavailable mark. The view calls pictureShown() and
/// decodeFailed() as its picture arrives or will not decode.
class PrestartQuestionImageState : public PrestartCachedImage
{
    Q_OBJECT
    Q_PROPERTY(QString imageVersion READ imageVersion WRITE setImageVersion NOTIFY inputsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(bool removing READ removing NOTIFY changed)
    Q_PROPERTY(bool showsPreview READ showsPreview NOTIFY changed)

public:
    static constexpr qreal previewHeight = 220;

    explicit PrestartQuestionImageState(QObject* parent = nullptr);

    /// Empty: no version.
    QString imageVersion() const { return m_imageVersion; }
    void setImageVersion(const QString& version);

    /// Told true when the picture is not on screen and false once it is, after the current
    /// event-loop turn; a flag overtaken within that turn is never told.
    void setOnAvailability(std::function<void(bool)> onAvailability) { m_onAvailability = std::move(onAvailability); }

    bool loading() const { return m_loading; }
    bool unavailable() const { return m_unavailable; }
    bool removing() const { return m_removing; }
    bool showsPreview() const { return !m_unavailable && !m_loading && m_file.has_value(); }

    /// Loads again with a fresh download; nothing while an unreadable copy is being removed.
    Q_INVOKABLE void retry();
    /// The first frame of the picture of `generation` is on screen.
    Q_INVOKABLE void pictureShown(int generation);
    /// The picture of `generation` would not decode: the copy is dropped and removed.
    Q_INVOKABLE void decodeFailed(int generation);

    /// The preview's decode size for the width it is given: physical pixels, rounded up, within
    /// 1 to 4096 wide (the screen's width when the given one is unbounded) and 1 to 2048 high.
    Q_INVOKABLE static QSize previewDecodeSize(qreal availableWidth, qreal devicePixelRatio, qreal screenWidth);

signals:
    /// The same flag as the callback, for views.
    void availability(bool unavailable);

protected:
    void load() override { open(false); }

private:
    std::optional<QString> version() const;
    QCoro::Task<> open(bool refresh);
    QCoro::Task<> dropUnreadable(int generation);
    void report(bool unavailable);

    QString m_imageVersion;
    std::function<void(bool)> m_onAvailability;
    bool m_loading = true;
    bool m_unavailable = false;
    bool m_removing = false;
    std::optional<bool> m_lastReported;
};

} // namespace vantorel
