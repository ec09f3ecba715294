#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantorel {

class Brand;

/// Static configuration of the build: the platform origin, its fixed page addresses and
/// the checks that decide whether an address belongs to the platform.
///
/// The platform host is a setting: the brand's default, or `VANTOREL_PLATFORM_HOST`
/// (host[:port]) at run time. `VANTOREL_PLATFORM_CA` names a PEM file whose certificates
/// are trusted in addition to the system's, by the HTTP client and by the web views.
/// The https-only rule holds either way.
class VantorelConfig
{
public:
    VantorelConfig() = delete;

    static constexpr bool isLocalDevelopment = false;

    /// host[:port] of the running platform.
    static QString platformHost();
    /// "https://" + platformHost(), no trailing slash.
    static QString platformOrigin();
    static QUrl homeUrl();
    static QString appName();
    static QString universalLinkHost();
    static QString sessionCookieRootDomain();
    static QString authCallbackScheme();

    static QString loginUrl();
    static QString appsUrl();
    static QString helpUrl();
    static QString profileUrl();
    static QString systemSettingsUrl();
    static QString usersPermissionsUrl();
    static QString shippingLogsUrl();
    static QString inductionsUrl();
    static QString kioskEnrolUrl();
    static QString installerUrl();
    /// "/training/" for the vantorel brand only.
    static std::optional<QString> trainingPath();
    /// The maker's privacy policy, for the vantorel brand only.
    static std::optional<QString> privacyPolicyUrl();
    static std::optional<QString> trainingPathFor(const Brand& brand);
    static std::optional<QString> privacyPolicyUrlFor(const Brand& brand);

    static QUrl exchangeUrlFor(const QString& token);
    static QUrl webPrestartUrlFor(qint64 assetId);
    static std::optional<QString> prestartSerialFrom(const QUrl& address);
    static QUrl aiSidebarPanelUrl(const QString& agent);
    static QUrl trainingSiteUrl(const QString& path);

    static bool isAuthCallbackScheme(const QString& scheme);
    static bool isPlatformUrl(const QUrl& address);
    static bool isAllowedPlatformOrigin(const QUrl& address);
    /// The address at which the web workspace opens a platform page: the home page always
    /// opens with the dashboard scope "all". An address that is not valid comes back unchanged.
    static QUrl nativeWebEntryUrl(const QUrl& address);

    /// Certificates trusted beyond the system's (from VANTOREL_PLATFORM_CA); empty by default.
    static QList<QSslCertificate> extraTrustedCertificates();
    /// The TLS configuration for every request and socket to the platform.
    static QSslConfiguration sslConfiguration();

    /// The e-mail addresses, lower-cased, admitted to native asset control besides superusers:
    /// `VANTOREL_ASSET_CONTROL_ADMITTED` (addresses separated by commas; set and empty admits
    /// superusers only) at run time, else assetControlAdmittedDefault().
    static QStringList assetControlAdmittedAddresses();
    /// The delivered value of the setting: one test account.
    static QStringList assetControlAdmittedDefault();
    /// Replaces the admitted addresses as the environment would; std::nullopt reads the
    /// environment again. For tests.
    static void overrideAssetControlAdmittedForTesting(std::optional<QStringList> addresses);

    /// Replaces the platform host and the extra certificates, as the environment would.
    /// For tests and the demo fixture; pass std::nullopt to return to the environment.
    static void overrideForTesting(std::optional<QString> platformHost,
                                   std::optional<QList<QSslCertificate>> extraCertificates = std::nullopt);

private:
    static QString makerSiteHost();
};

} // namespace vantorel
