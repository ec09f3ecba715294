#pragma once

#include "core/one_shot.h"
#include "platform/web_view_cookie_store.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWebEngineCookieStore;

namespace vantorel {

class Clock;

/// The cookie store of a Qt WebEngine profile, seen through a mirror: Qt's store can neither
/// list its cookies nor say whether a change took, so the mirror follows its added and
/// removed events from the moment it is made, and a change counts as taken when its event
/// arrives within a short time-out.
///
/// Make it together with the profile, before any page loads: Qt 6.4 reports no event for
/// cookies it reads back from disk, so a profile whose cookies persist would hold cookies the
/// mirror never hears of.
class WebEngineCookieStore : public QObject, public WebViewCookieStore
{
    Q_OBJECT

public:
    struct Timeouts
    {
        /// How long reads wait for the store's first answer before they go on without it.
        std::chrono::milliseconds firstLoad{15000};
        /// How long a set or delete waits for its event.
        std::chrono::milliseconds change{3000};
    };

    WebEngineCookieStore(QWebEngineCookieStore* store, Clock& clock, Timeouts timeouts, QObject* parent = nullptr);
    WebEngineCookieStore(QWebEngineCookieStore* store, Clock& clock, QObject* parent = nullptr);
    ~WebEngineCookieStore() override;

    QCoro::Task<QList<WebCookie>> list(QUrl address) override;
    QCoro::Task<bool> set(QUrl address, CookieWrite cookie) override;
    QCoro::Task<bool> remove(QString domain, QString name, QString path, QUrl address) override;

    /// Whether the store has given its first answer (reads before that wait for it).
    bool isLoaded() const { return m_firstAnswer.isSettled(); }

private:
    struct Entry
    {
        WebCookie cookie;
        QNetworkCookie native;
    };
    /// A cookie the store just reported gone and where it stood.
    struct RemovedPlace
    {
        WebCookie cookie;
        qsizetype index;
    };
    struct Expectation
    {
        bool removal;
        WebCookie cookie; // slot, and the value for an addition
        OneShot<bool> seen;
    };

    QCoro::Task<> firstLoad();
    void onAdded(const QNetworkCookie& cookie);
    void onRemoved(const QNetworkCookie& cookie);
    bool isSyncMarker(const QNetworkCookie& cookie) const;
    QList<WebCookie> mirrored() const;
    QCoro::Task<bool> expect(bool removal, const WebCookie& cookie, const std::function<void()>& change);
    QCoro::Task<bool> removeOne(const WebCookie& target, const QList<WebCookie>& targets);

    QPointer<QWebEngineCookieStore> m_store;
    Clock& m_clock;
    Timeouts m_timeouts;
    /// In the order the cookies were made, which is the order among those of one path length
    /// that a request sends.
    QList<Entry> m_entries;
    /// Set by a removal no deletion of ours asked for, until the next event.
    std::optional<RemovedPlace> m_lastRemoved;
    QList<Expectation> m_expectations;
    /// true once the store answered, false when it did not in time.
    OneShot<bool> m_firstAnswer;
    bool m_saidNoFirstAnswer = false;
};

} // namespace vantorel
