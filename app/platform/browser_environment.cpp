#include "platform/browser_environment.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/private_files.h"
#include "platform/auth_callback_scheme.h"
#include "platform/environment_storage.h"
#include "platform/web_engine_cookie_store.h"
#include "platform/web_engine_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QQuickWebEngineProfile>
#include <QSet>
#include <QWebEngineCertificateError>

#include <memory>
#include <stdexcept>

namespace vantorel {

namespace {

std::unique_ptr<WebEngineSession>& holder()
{
    static std::unique_ptr<WebEngineSession> session;
    return session;
}

WebEngineSession& initialized()
{
    if (!holder())
        throw std::logic_error("BrowserEnvironment::initialize() has not run");
    return *holder();
}

// The engine writes its files with the process's default mode: what it wrote is narrowed to
// the owner at a start, before it opens any of it again, and when it is let go of. Links are
// not followed.
void narrowEngineStorage(const QString& storage)
{
    QDirIterator entries(storage, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (entries.fileInfo().isDir())
            private_files::restrictFolder(path);
        else
            private_files::restrictFile(path);
    }
}

} // namespace

QCoro::Task<> BrowserEnvironment::initialize()
{
    // Pages of the sign-in flow need the callback scheme; this also keeps its registration
    // linked into the application.
    if (!isAuthCallbackSchemeRegistered() && !registerAuthCallbackScheme())
        vnLog(u"[VN-WEB]", u"sign-in callback scheme was not registered before the application started");
    if (holder())
        co_return;
    if (!QCoreApplication::instance())
        throw std::logic_error("BrowserEnvironment::initialize() needs the application object");

    const QString support = co_await environmentSupportDirectory();
    if (holder())
        co_return;
    const QString storage = QDir(support).filePath(QString::fromLatin1(dataFolderName));
    // The folder holds the user's pages, history and site storage: its owner's alone before the
    // engine starts, so nothing it writes inside is reachable by other users, whatever its mode.
    if (!private_files::ensureFolder(storage))
        vnLog(logtag::web, u"the web-view data folder could not be made private");
    narrowEngineStorage(storage);
    holder() = WebEngineSession::persistent(storage, Clock::system());
}

bool BrowserEnvironment::isInitialized()
{
    return holder() != nullptr;
}

QQuickWebEngineProfile* BrowserEnvironment::profile()
{
    return initialized().profile();
}

WebViewCookieStore& BrowserEnvironment::cookies()
{
    return initialized().cookies();
}

WebEngineSession& BrowserEnvironment::session()
{
    return initialized();
}

void BrowserEnvironment::shutdown()
{
    if (!holder())
        return;
    const QString storage = holder()->profile()->persistentStoragePath();
    holder().reset();
    // What the engine wrote in this run, as far as it has written it by now.
    narrowEngineStorage(storage);
}

bool BrowserEnvironment::isTrustedCertificateChain(const QList<QSslCertificate>& chain,
                                                   const QList<QSslCertificate>& trusted)
{
    if (chain.isEmpty() || chain.first().isNull())
        return false;
    return trusted.contains(chain.first());
}

void BrowserEnvironment::answerCertificateError(QWebEngineCertificateError& error)
{
    const bool trusted =
        isTrustedCertificateChain(error.certificateChain(), VantorelConfig::extraTrustedCertificates());
    // The engine asks again for every connection; one line per host and answer is enough.
    static QSet<QString> logged;
    const QUrl address = error.url();
    const QString host =
        address.port() < 0 ? address.host() : QStringLiteral("%1:%2").arg(address.host()).arg(address.port());
    const QString key = (trusted ? u'+' : u'-') + host;
    if (!logged.contains(key)) {
        logged.insert(key);
        vnLog(logtag::web,
              trusted ? QStringLiteral("certificate of %1 trusted (the extra certificate)").arg(host)
                      : QStringLiteral("certificate of %1 refused").arg(host));
    }
    if (trusted)
        error.acceptCertificate();
    else
        error.rejectCertificate();
}

} // namespace vantorel
