#pragma once

#include "platform/web_cookie.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace vantorel {

/// The web views' cookie store as the app reads and changes it: the cookies an address sees,
/// and a set and a delete that answer whether the store took them. No cookie value is ever
/// logged by an implementation.
class WebViewCookieStore
{
public:
    virtual ~WebViewCookieStore() = default;

    /// The cookies a request to `address` carries now, longest path first.
    virtual QCoro::Task<QList<WebCookie>> list(QUrl address) = 0;
    /// Sets `cookie` as if `address` had sent it; true when the store holds it afterwards.
    virtual QCoro::Task<bool> set(QUrl address, CookieWrite cookie) = 0;
    /// Deletes the cookie `name` with `domain` and `path` (see cookie_rules::isNamedByRemoval);
    /// true when the store no longer holds it, also when it held none.
    virtual QCoro::Task<bool> remove(QString domain, QString name, QString path, QUrl address) = 0;
};

} // namespace vantorel
