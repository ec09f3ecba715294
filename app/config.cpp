/*
 * Supplies the platform's addresses, the tests that recognise them and the TLS setup that goes
 * with them. The host, extra certificates and admitted addresses are read on first use, from an
 * override if one is set, else from the environment, and then kept in one shared cache. Page
 * addresses are built from the cached host at each call, so they follow an override as soon as it
 * drops the cache. Values tied to the brand come from the build's brand instead and do not change
 * with the host.
 */
#include "config.h"

#include "branding/brand.h"
#include "core/validation.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

namespace vantorel {

namespace {

struct Settings
{
    QString platformHost;
    QList<QSslCertificate> extraCertificates;
    QStringList assetControlAdmitted;
};

// An override without a value means "read the environment", which differs from one holding an
// empty list: that one counts as set and yields no certificates or no admitted addresses.
std::optional<QString> g_hostOverride;
std::optional<QList<QSslCertificate>> g_certificateOverride;
std::optional<QStringList> g_assetControlAdmittedOverride;

// host or host:port with an optional numeric port; nothing else (no scheme, path or user info).
bool isValidHostSetting(const QString& value)
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9.-]+(:[0-9]{1,5})?"));
    if (!pattern.match(value).hasMatch())
        return false;
    // The pattern bounds only the digits of the port, so its range is checked on a parsed URL.
    // "host:8443" passes and "host:0" fails; without a port, port(443) supplies 443 and the range
    // test holds.
    const QUrl probe(QStringLiteral("https://") + value);
    return probe.isValid() && !probe.host().isEmpty() && probe.port(443) > 0 && probe.port(443) <= 65535;
}

QString hostFromEnvironment()
{
    const QString value = qEnvironmentVariable("VANTOREL_PLATFORM_HOST").trimmed();
    if (value.isEmpty())
        return Brand::current().platformHost();
    if (!isValidHostSetting(value)) {
        qWarning("VANTOREL_PLATFORM_HOST is not host[:port]; using the brand's platform host");
        return Brand::current().platformHost();
    }
    return value;
}

// Every failure gives an empty list rather than an error, so sslConfiguration() then adds nothing
// to the default authorities.
QList<QSslCertificate> certificatesFromEnvironment()
{
    const QString path = qEnvironmentVariable("VANTOREL_PLATFORM_CA");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("VANTOREL_PLATFORM_CA could not be read; no extra certificate is trusted");
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        qWarning("VANTOREL_PLATFORM_CA holds no PEM certificate; no extra certificate is trusted");
    return certificates;
}

// Each address trimmed and lower-cased, so the gate compares with the account's lower-cased
// e-mail; empty items (a trailing comma) name nobody.
QStringList assetControlAdmittedFromEnvironment()
{
    constexpr const char* variable = "VANTOREL_ASSET_CONTROL_ADMITTED";
    if (!qEnvironmentVariableIsSet(variable))
        return VantorelConfig::assetControlAdmittedDefault();
    QStringList addresses;
    for (const QString& item : qEnvironmentVariable(variable).split(QLatin1Char(','))) {
        // Lower-casing comes before the duplicate test, so "B, b," yields the single entry "b".
        const QString address = item.trimmed().toLower();
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

} // namespace

// The cache lives here so overrideForTesting can drop it.
static std::optional<Settings>& settingsCache()
{
    static std::optional<Settings> cache;
    return cache;
}

static const Settings& currentSettings()
{
    auto& cache = settingsCache();
    // The environment is read once, at the first call after start or after a reset; later changes
    // to the variables go unseen until an override function empties the cache. A reset also ends
    // the life of the returned object, so callers here copy the field they need and do not hold
    // the reference.
    if (!cache) {
        cache = Settings{
            g_hostOverride ? *g_hostOverride : hostFromEnvironment(),
            g_certificateOverride ? *g_certificateOverride : certificatesFromEnvironment(),
            g_assetControlAdmittedOverride ? *g_assetControlAdmittedOverride : assetControlAdmittedFromEnvironment(),
        };
    }
    return *cache;
}

void VantorelConfig::overrideForTesting(std::optional<QString> platformHost,
                                        std::optional<QList<QSslCertificate>> extraCertificates)
{
    // Both values are replaced on each call: passing only a host also removes an earlier
    // certificate override, because that parameter defaults to std::nullopt. The admitted
    // addresses have their own override, which stays as it was.
    g_hostOverride = std::move(platformHost);
    g_certificateOverride = std::move(extraCertificates);
    // Without this reset, settings already read would hide the new override.
    settingsCache().reset();
}

QStringList VantorelConfig::assetControlAdmittedAddresses()
{
    return currentSettings().assetControlAdmitted;
}

QStringList VantorelConfig::assetControlAdmittedDefault()
{
    return {QStringLiteral("native-access-test@vantorel.example")};
}

void VantorelConfig::overrideAssetControlAdmittedForTesting(std::optional<QStringList> addresses)
{
    g_assetControlAdmittedOverride = std::move(addresses);
    settingsCache().reset();
}

QString VantorelConfig::platformHost()
{
    return currentSettings().platformHost;
}

QString VantorelConfig::platformOrigin()
{
    return QStringLiteral("https://") + platformHost();
}

QUrl VantorelConfig::homeUrl()
{
    return QUrl(platformOrigin());
}

QString VantorelConfig::appName()
{
    return Brand::current().displayName();
}

QString VantorelConfig::universalLinkHost()
{
    // Going through QUrl drops the port: a platform host of "h.example:8443" gives "h.example".
    return homeUrl().host();
}

QString VantorelConfig::sessionCookieRootDomain()
{
    // A constant, so a changed platform host does not alter it.
    return QStringLiteral("fleet-platform.example");
}

QString VantorelConfig::makerSiteHost()
{
    return QStringLiteral("www.vantorel.example");
}

QString VantorelConfig::authCallbackScheme()
{
    return QStringLiteral("vantorel-auth");
}

QString VantorelConfig::loginUrl()
{
    // This and the following page addresses rely on platformOrigin() having no trailing slash,
    // since each path brings its own.
    return platformOrigin() + QStringLiteral("/app-logout/");
}
QString VantorelConfig::appsUrl()
{
    return platformOrigin() + QStringLiteral("/apps/");
}
QString VantorelConfig::helpUrl()
{
    return platformOrigin() + QStringLiteral("/guides/");
}
QString VantorelConfig::profileUrl()
{
    return platformOrigin() + QStringLiteral("/profile/");
}
QString VantorelConfig::systemSettingsUrl()
{
    return platformOrigin() + QStringLiteral("/settings/");
}
QString VantorelConfig::usersPermissionsUrl()
{
    return platformOrigin() + QStringLiteral("/users-2/");
}
QString VantorelConfig::shippingLogsUrl()
{
    return platformOrigin() + QStringLiteral("/shipping-logs-2/");
}
QString VantorelConfig::inductionsUrl()
{
    return platformOrigin() + QStringLiteral("/inductions/");
}
QString VantorelConfig::kioskEnrolUrl()
{
    return platformOrigin() + QStringLiteral("/kiosk/enrol/");
}
QString VantorelConfig::installerUrl()
{
    return platformOrigin() + QStringLiteral("/installer-page/");
}

std::optional<QString> VantorelConfig::trainingPath()
{
    return trainingPathFor(Brand::current());
}

std::optional<QString> VantorelConfig::privacyPolicyUrl()
{
    return privacyPolicyUrlFor(Brand::current());
}

std::optional<QString> VantorelConfig::trainingPathFor(const Brand& brand)
{
    // The brand is a parameter so that the rule can be asked of brands other than the build's own;
    // trainingPath() passes the current one.
    if (brand.value() != Brand::Value::vantorel)
        return std::nullopt;
    return QStringLiteral("/training/");
}

std::optional<QString> VantorelConfig::privacyPolicyUrlFor(const Brand& brand)
{
    if (brand.value() != Brand::Value::vantorel)
        return std::nullopt;
    return QStringLiteral("https://") + makerSiteHost() + QStringLiteral("/privacy-policy/");
}

QUrl VantorelConfig::exchangeUrlFor(const QString& token)
{
    QUrl url(platformOrigin() + QStringLiteral("/app-exchange/"));
    QUrlQuery query;
    // The token is encoded first because QUrlQuery takes its input as already percent-encoded and
    // leaves '+' alone. "a+b" becomes "a%2Bb", which a form decoder reads back as "a+b" and not "a
    // b".
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl VantorelConfig::webPrestartUrlFor(qint64 assetId)
{
    return QUrl(platformOrigin() + QStringLiteral("/pre-start/?asset_id=") + QString::number(assetId));
}

std::optional<QString> VantorelConfig::prestartSerialFrom(const QUrl& address)
{
    const QUrlQuery query(address);
    // Presence is tested separately because queryItemValue() returns an empty string for a missing
    // item too. "?pre_start_id=" therefore gives an empty text, and an address without the item
    // gives std::nullopt.
    if (!query.hasQueryItem(QStringLiteral("pre_start_id")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("pre_start_id"), QUrl::FullyDecoded);
}

QUrl VantorelConfig::aiSidebarPanelUrl(const QString& agent)
{
    QUrl url(platformOrigin() + QStringLiteral("/aichat/panel/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("agent"), QString::fromLatin1(QUrl::toPercentEncoding(agent)));
    // Any agent but "fleet" also carries the fallback item: "x y" gives "agent=x%20y&fallback=1".
    if (agent != QLatin1String("fleet"))
        query.addQueryItem(QStringLiteral("fallback"), QStringLiteral("1"));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl VantorelConfig::trainingSiteUrl(const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(makerSiteHost());
    // The path must start with '/', since QUrl treats a host followed by any other non-empty path
    // as invalid. A '?' in it is encoded as part of the path and starts no query.
    url.setPath(path);
    return url;
}

bool VantorelConfig::isAuthCallbackScheme(const QString& scheme)
{
    const QString base = authCallbackScheme();
    // The hyphen is part of the prefix, so "vantorel-auth-x" matches but "vantorel-authx" does
    // not.
    return scheme == base || scheme.startsWith(base + QLatin1Char('-'));
}

bool VantorelConfig::isPlatformUrl(const QUrl& address)
{
    if (!address.isValid() || address.isRelative())
        return false;
    const QUrl origin = homeUrl();
    // The default port is filled in on both sides, so an explicit ":443" equals an omitted one.
    // Host and port must both match the running platform, so a sibling subdomain is refused; the
    // path plays no part.
    return address.scheme() == origin.scheme() && address.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && address.port(443) == origin.port(443) && address.userInfo().isEmpty();
}

bool VantorelConfig::isAllowedPlatformOrigin(const QUrl& address)
{
    return address.scheme() == QLatin1String("https");
}

QUrl VantorelConfig::nativeWebEntryUrl(const QUrl& address)
{
    // Setting the query would clear the error of an address that does not parse (a NUL, CR or
    // LF in it), making it look valid.
    if (!address.isValid())
        return address;
    const QUrl origin = homeUrl();
    if (address.scheme() != origin.scheme() || address.host().compare(origin.host(), Qt::CaseInsensitive) != 0
        || address.port(443) != origin.port(443) || !address.userInfo().isEmpty())
        return address;
    // Only the home page is rewritten, written with or without its final slash; a path such as
    // "/apps/" comes back untouched.
    const QString path = address.path(QUrl::FullyEncoded);
    if (!path.isEmpty() && path != QLatin1String("/"))
        return address;

    const QString encodedQuery = address.query(QUrl::FullyEncoded);
    QStringList items;
    if (!encodedQuery.isEmpty())
        items = encodedQuery.split(QLatin1Char('&'));
    QStringList kept;
    for (const QString& item : std::as_const(items)) {
        // Only the part before the first '=' is decoded, and only for the comparison. The item
        // itself is kept in its encoded form, so other parameters are not re-encoded.
        const QString rawName = item.section(QLatin1Char('='), 0, 0);
        // A name that does not decode cleanly (a stray '%') is kept as it is.
        const QByteArray raw = rawName.toUtf8();
        bool decodable = true;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%') {
                // A '%' needs two hex digits after it; the length test comes first so that the
                // reads stay inside the array.
                if (i + 2 >= raw.size() || !isxdigit(static_cast<unsigned char>(raw[i + 1]))
                    || !isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                    decodable = false;
                    break;
                }
            }
        }
        if (decodable) {
            QByteArray plus = raw;
            // Done before percent-decoding, so that a '+' written as "%2B" stays a plus sign and
            // does not turn into a space.
            plus.replace('+', ' ');
            const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(plus));
            if (name == QLatin1String("app_dashboard_scope"))
                continue;
        }
        kept << item;
    }
    // Earlier scope items were dropped above, so exactly one remains, at the end:
    // "x=1&app_dashboard_scope=mine&y=2" becomes "x=1&y=2&app_dashboard_scope=all".
    kept << QStringLiteral("app_dashboard_scope=all");
    // Starting from a copy keeps the rest of the address, including its fragment.
    QUrl result = address;
    result.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
    return result;
}

QList<QSslCertificate> VantorelConfig::extraTrustedCertificates()
{
    return currentSettings().extraCertificates;
}

QSslConfiguration VantorelConfig::sslConfiguration()
{
    // This is a copy, so the extra authorities join the default ones here without changing the
    // default configuration of the process.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> extra = extraTrustedCertificates();
    if (!extra.isEmpty())
        configuration.addCaCertificates(extra);
    return configuration;
}

} // namespace vantorel
