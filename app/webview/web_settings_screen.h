#pragma once

#include "webview/web_page_host.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

namespace vantorel {

/// An asset settings address that breaks the address rule; the text is the user's sentence.
class AssetSettingsAddressException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The platform's settings page of one asset for `address` (a path form or a platform URL):
/// the platform origin, "/asset_settings/" and "?asset_id=" with the id. Throws
/// AssetSettingsAddressException for anything else.
QUrl assetSettingsUrl(const QString& address);

/// The asset settings page over the whole app: the platform's page in a primary-session page
/// host, closed once by its close button, a sign-in expiry or an account deletion.
class WebSettingsScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)
    Q_PROPERTY(QObject* pageView READ pageView CONSTANT)

public:
    struct Callbacks
    {
        /// Takes the screen's route away.
        std::function<void()> closeRoute;
        std::function<void()> onAuthExpired;
        std::function<void()> onAccountDeleted;
    };

    /// Throws AssetSettingsAddressException when `address` breaks the address rule.
    WebSettingsScreenState(const QString& address, WebPageHostFactory& pages, Callbacks callbacks,
                           QObject* parent = nullptr);
    ~WebSettingsScreenState() override;

    QString title() const { return QStringLiteral("Asset settings"); }
    QUrl address() const { return m_address; }
    bool isClosed() const { return m_closed; }
    QObject* pageView() const { return m_page ? m_page->view() : nullptr; }
    WebPageHost* page() const { return m_page.get(); }

    /// The close button: closes the screen without a callback.
    Q_INVOKABLE void close() { closeWith({}); }

signals:
    void closedChanged();

private:
    /// Closes once; later closes (and their callbacks) are ignored.
    void closeWith(const std::function<void()>& callback);

    QUrl m_address;
    Callbacks m_callbacks;
    std::unique_ptr<WebPageHost> m_page;
    bool m_closed = false;
};

} // namespace vantorel
