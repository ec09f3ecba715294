#pragma once

#include "core/json.h"
#include "prestart/cache/cache_rows.h"
#include "prestart/queue/queue_db.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class OutboundQueue;
class PrestartAnswersScreenState;
class PrestartMediaReader;
class Route;

/// The detail of one pre-start kept on this device: a notice when the platform refused it
/// (dismissable, or a new pre-start for the asset in its place), the summary and the answers.
class PrestartHistoryDetailScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool refused READ refused CONSTANT)
    Q_PROPERTY(bool canStartNew READ canStartNew CONSTANT)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY noticeChanged)
    Q_PROPERTY(bool dismissing READ dismissing NOTIFY noticeChanged)
    Q_PROPERTY(QString message READ message NOTIFY noticeChanged)
    /// {label, value} maps in order.
    Q_PROPERTY(QVariantList summaryRows READ summaryRows CONSTANT)
    /// Answer cards as the answers page's card reads them.
    Q_PROPERTY(QVariantList answers READ answers CONSTANT)

public:
    static QString noticeText();

    /// `queue` is not owned and outlives the screen.
    PrestartHistoryDetailScreen(QueuedSubmission submission, std::optional<CachedAsset> asset, OutboundQueue* queue,
                                bool canStartNew, QString brand, QObject* parent = nullptr);

    QString title() const { return m_title; }
    bool refused() const { return m_submission.state == QueueState::deadLettered; }
    bool canStartNew() const { return m_canStartNew; }
    bool dismissed() const { return m_dismissed; }
    bool dismissing() const { return m_dismissing; }
    QString message() const { return m_message; }
    QVariantList summaryRows() const { return m_summaryRows; }
    QVariantList answers() const { return m_answers; }

    /// The route that shows the detail; start-new pops it with the asset id.
    void setRoute(Route* route);

    QCoro::Task<> dismissNotice();
    Q_INVOKABLE void dismissNoticeNow();
    /// Closes the detail with the row's asset id (only when offered).
    Q_INVOKABLE void startNew();

signals:
    void noticeChanged();

private:
    QueuedSubmission m_submission;
    OutboundQueue* m_queue;
    bool m_canStartNew;
    QString m_title;
    QVariantList m_summaryRows;
    QVariantList m_answers;
    QPointer<Route> m_route;
    bool m_dismissed;
    bool m_dismissing = false;
    QString m_message;
};

/// The page of a platform pre-start opened from the merged list: reads the record by the
/// entry's id and then shows it on the answers page; a failed read offers Retry.
class PrestartServerDetailLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Null until the record arrived.
    Q_PROPERTY(vantorel::PrestartAnswersScreenState* answers READ answers NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    using LoadDetail = std::function<QCoro::Task<Json>(qint64 prestartId)>;

    /// `reader` is not owned (none: no photos).
    PrestartServerDetailLoader(Json summary, LoadDetail loadDetail, PrestartMediaReader* reader,
                               QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    PrestartAnswersScreenState* answers() const { return m_answers; }
    /// "Could not load this pre-start. Connect and try again." once a read failed, else empty.
    QString failure() const;

    QCoro::Task<> load();
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    Json m_summary;
    LoadDetail m_loadDetail;
    QPointer<PrestartMediaReader> m_reader;
    PrestartAnswersScreenState* m_answers = nullptr;
    bool m_loading = true;
};

} // namespace vantorel
