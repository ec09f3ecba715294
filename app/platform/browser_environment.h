#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <QCoro/QCoroTask>

class QQuickWebEngineProfile;
class QWebEngineCertificateError;

namespace vantorel {

class WebEngineSession;
class WebViewCookieStore;

/// The app's one shared web-view environment: the persistent Qt WebEngine profile of the
/// primary web session (storage in "WebView2" under the application-support directory) with
/// its cookie store, and the trust rule for the platform's extra certificate.
class BrowserEnvironment
{
public:
    BrowserEnvironment() = delete;

    /// The folder of the web-view data under the application-support directory.
    static constexpr const char* dataFolderName = "WebView2";

    /// Creates the environment once for the process; later calls return at once. Needs the
    /// application object.
    static QCoro::Task<> initialize();
    static bool isInitialized();

    /// The primary web session's profile, for every web view of that session.
    /// Throws std::logic_error before initialize().
    static QQuickWebEngineProfile* profile();
    /// The primary web session's cookies. Throws std::logic_error before initialize().
    static WebViewCookieStore& cookies();
    static WebEngineSession& session();

    /// Releases the environment. Every page and cookie reader of the profile must be gone: the
    /// application does this after its engine has taken down the views; tests call it before
    /// their application object goes.
    static void shutdown();

    /// Whether a page may go on despite a certificate error: only when the chain's first
    /// certificate is exactly one of `trusted`.
    static bool isTrustedCertificateChain(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& trusted);
    /// Accepts the error when its chain passes isTrustedCertificateChain() against
    /// VantorelConfig::extraTrustedCertificates(), rejects it otherwise. Every web view's
    /// certificateError handler calls this.
    static void answerCertificateError(QWebEngineCertificateError& error);
};

} // namespace vantorel
