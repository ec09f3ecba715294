#pragma once

#include "platform/operation_hold.h"
#include "platform/web_view_cookie_store.h"

#include <QList>
#include <QObject>

namespace vantorel {

class Clock;

/// An in-memory web-view cookie store with a browser's matching rules, for tests of code
/// that reads and changes the web session's cookies. It can refuse changes, fail reads and
/// hold every operation back until released.
class MemoryCookieStore : public QObject, public WebViewCookieStore
{
    Q_OBJECT

public:
    explicit MemoryCookieStore(Clock& clock, QObject* parent = nullptr);

    QCoro::Task<QList<WebCookie>> list(QUrl address) override;
    QCoro::Task<bool> set(QUrl address, CookieWrite cookie) override;
    QCoro::Task<bool> remove(QString domain, QString name, QString path, QUrl address) override;

    /// Puts a cookie in directly, as a page's response would.
    void insert(const WebCookie& cookie);
    /// Everything the store holds, oldest first.
    QList<WebCookie> cookies() const { return m_cookies; }

    /// set() answers false and changes nothing while set.
    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }
    /// remove() answers false and changes nothing while set.
    void setRefuseRemovals(bool refuse) { m_refuseRemovals = refuse; }
    /// list() fails with a PlatformException while set.
    void setFailLists(bool fail) { m_failLists = fail; }

    /// Holds every operation back while held.
    OperationHold& operations() { return m_hold; }

private:
    Clock& m_clock;
    QList<WebCookie> m_cookies;
    bool m_refuseWrites = false;
    bool m_refuseRemovals = false;
    bool m_failLists = false;
    OperationHold m_hold;
};

} // namespace vantorel
