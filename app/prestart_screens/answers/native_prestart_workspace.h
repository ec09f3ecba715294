#pragma once

#include "core/json.h"
#include "core/one_shot.h"
#include "desktop/native_tab_requests.h"
#include "prestart/api/native_prestart_answers_api.h"
#include "prestart_screens/answers/prestart_answers_screen.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace vantorel {

class RouteStack;

namespace native_prestart_workspace_text {
inline constexpr QStringView noAccess = u"You no longer have access to this pre-start.";
inline constexpr QStringView needsUpdate = u"This pre-start is unavailable. The server may need the native pre-start update.";
inline constexpr QStringView otherAccount = u"This pre-start belongs to another account.";
inline constexpr QStringView invalidAccount = u"Invalid map preferences account.";
inline constexpr QStringView couldNotOpen = u"Could not open this pre-start. Check your connection and try again.";
inline constexpr QStringView noSentence = u"Could not open this pre-start.";
} // namespace native_prestart_workspace_text

/// The signed-in account a pre-start tab reads for: the platform origin (scheme, host, port)
/// and the website user id.
struct NativePrestartAccount
{
    QUrl origin;
    qint64 websiteUserId = 0;
};

/// One load's platform client of a pre-start tab, bound to the web workspace's session by the
/// tab's host. Failures are LiveMapExceptions.
class NativePrestartTabClient
{
public:
    virtual ~NativePrestartTabClient() = default;

    /// The client's platform address.
    virtual QUrl origin() const = 0;
    /// Reads the session and checks it as every request does.
    virtual QCoro::Task<> verifySession() = 0;
    /// The signed-in person's website user id as the platform states it.
    virtual QCoro::Task<qint64> fetchOwnProfileId() = 0;
    /// A reader of pre-start records over this client for `websiteUserId`.
    virtual std::unique_ptr<NativePrestartAnswersApi> answersApi(const QString& websiteUserId,
                                                                 NativePrestartAnswersApi::IsCurrent isCurrent) = 0;
    /// For good: every request still waiting fails.
    virtual void close() = 0;
};

struct NativePrestartWorkspaceInputs
{
    std::optional<NativePrestartTabRequest> request;
    /// A new client per load; none or a throw fails the load.
    std::function<std::unique_ptr<NativePrestartTabClient>()> createApi;
    /// Optional: the signed-in account; without it the client's own profile says.
    std::function<QCoro::Task<NativePrestartAccount>()> verifyAccount;
    /// Optional: the page then offers "Close pre-start".
    std::function<void()> onClose;
    /// Told once per page when the platform says the sign-in has expired.
    std::function<void()> onSessionExpired;
};

/// What a native pre-start tab shows: one completed pre-start read through the web workspace's
/// session. Each load makes its own client (closing the one before), checks the session and
/// the account, then reads the record; only the newest load may change the page. Its photos and
/// signature are read through the record's own reader, which turns the whole page into the
/// failure when the sign-in ended, access ended or the account changed, and on a missing image
/// reads the record again (one re-read shared by every image that asks) to learn which.
class NativePrestartWorkspaceState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QString shownFailure READ shownFailure NOTIFY changed)
    Q_PROPERTY(vantorel::PrestartAnswersScreenState* answers READ answers NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed)
    Q_PROPERTY(bool closable READ closable NOTIFY closableChanged)

public:
    explicit NativePrestartWorkspaceState(NativePrestartWorkspaceInputs inputs, QObject* parent = nullptr);
    ~NativePrestartWorkspaceState() override;

    /// Runs the first load.
    void start();
    /// Another pre-start, asset or client loads again; the same ones do not.
    void setRequest(const NativePrestartTabRequest& request);
    /// New client factories always load again.
    void setClientFactories(std::function<std::unique_ptr<NativePrestartTabClient>()> createApi,
                            std::function<QCoro::Task<NativePrestartAccount>()> verifyAccount);
    /// A change of these alone does not load again.
    void setHandlers(std::function<void()> onClose, std::function<void()> onSessionExpired);

    bool loading() const { return m_loading; }
    /// The failure sentence; empty for none.
    QString failure() const { return m_failure; }
    /// The sentence the failure page shows.
    QString shownFailure() const;
    /// The answers page of the last good load (a new one per load), or none.
    PrestartAnswersScreenState* answers() const { return m_answers; }
    /// The record of the last good load, or none.
    const std::optional<Json>& record() const { return m_record; }
    int generation() const { return m_generation; }
    bool closable() const { return bool(m_inputs.onClose); }
    bool sessionExpiryReported() const { return m_expiryReported; }
    /// The media reader of the last good load, or none.
    PrestartMediaReader* mediaReader() const { return m_reader; }

    /// A new load; also the page's refresh and "Retry".
    Q_INVOKABLE void load();
    Q_INVOKABLE void close();
    /// Every running load, image read and re-read becomes stale; the client is closed.
    void dispose();

    /// The sentence of a failure of a load or an image.
    static QString sentenceOf(const LiveMapException& error);

signals:
    void changed();
    void closableChanged();

private:
    struct Load;

    bool current(int generation) const { return !m_disposed && generation == m_generation; }
    QCoro::Task<> run(int generation);
    void failed(const LiveMapException& error);
    void failedOther();
    void clearShown();
    void closeClient();
    QCoro::Task<QByteArray> media(std::shared_ptr<Load> load, QString path);
    QCoro::Task<> revalidate(std::shared_ptr<Load> load);

    NativePrestartWorkspaceInputs m_inputs;
    std::shared_ptr<NativePrestartTabClient> m_client;
    std::optional<Json> m_record;
    QPointer<PrestartMediaReader> m_reader;
    QPointer<PrestartAnswersScreenState> m_answers;
    QString m_failure;
    int m_generation = 0;
    bool m_loading = true;
    bool m_expiryReported = false;
    bool m_started = false;
    bool m_disposed = false;
};

/// Makes the pre-start tab's item (NativePrestartWorkspace.qml) over a new state it owns; none
/// when the view cannot be made.
QQuickItem* createNativePrestartWorkspace(NativePrestartWorkspaceInputs inputs, QQmlEngine& engine);

/// Pushes the pre-start page over `stack` ("/prestart/answers"), closed by its "Close pre-start"
/// or the route's own back when `inputs` has no close action of its own.
void pushNativePrestartWorkspace(RouteStack& stack, NativePrestartWorkspaceInputs inputs);

/// Fills what a pre-start page pushed outside a workspace reads through for a request (its
/// client factory, account check and expiry report); one that gives no factory opens no page.
using NativePrestartPageInputs = std::function<void(const NativePrestartTabRequest&, NativePrestartWorkspaceInputs&)>;

/// Pushes the pre-start page of `request` on the route stack that shows `over`, read through
/// what `fill` gives; `onSessionExpired` reports an expiry when `fill` gives no report of its
/// own. Whether a page was pushed.
bool pushNativePrestartPageOver(QQuickItem* over, const NativePrestartTabRequest& request,
                                const NativePrestartPageInputs& fill, std::function<void()> onSessionExpired);

} // namespace vantorel
