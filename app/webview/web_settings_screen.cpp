/*
 * Turns an asset settings address into one canonical platform URL and keeps a page host on it
 * until the screen closes. The constructor checks the address in its initialiser list, so a bad
 * one throws before a page host is created. The host's expiry and deletion callbacks and the close
 * button all end in closeWith, which lets only the first of them through.
 */
#include "webview/web_settings_screen.h"

#include "config.h"

#include <algorithm>

namespace vantorel {

namespace {

const char* const invalidAddress = "Invalid asset settings address.";
const char* const invalidText = "Invalid asset control response text.";
const char* const invalidPath = "Invalid asset action path.";
const char* const invalidIdentifier = "Invalid asset control identifier.";

// The id of an asset action path "/asset_settings/?asset_id=<id>", checked as a platform
// response would be.
QString assetIdFromActionPath(const QString& path)
{
    // Length and control characters are checked before the path is taken apart: 2048 characters
    // pass, 2049 throw, and so does a tab or newline anywhere.
    if (path.size() > 2048
        || std::any_of(path.begin(), path.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw AssetSettingsAddressException(invalidText);
    if (path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        throw AssetSettingsAddressException(invalidPath);
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    const QString route = mark < 0 ? path : path.left(mark);
    for (const QString& segment : route.split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw AssetSettingsAddressException(invalidPath);
    if (route != QLatin1String("/asset_settings/") || mark < 0)
        throw AssetSettingsAddressException(invalidPath);
    // Exactly one parameter may follow the mark: "asset_id=7&x=1" splits in two and throws, while
    // "asset_id=7" yields "7" from offset 9, the length of "asset_id=".
    const QStringList parameters = path.mid(mark + 1).split(QLatin1Char('&'));
    if (parameters.size() != 1 || !parameters.first().startsWith(QLatin1String("asset_id=")))
        throw AssetSettingsAddressException(invalidPath);
    const QString id = parameters.first().mid(9);
    // Comparing with '0' to '9' keeps out the digits of other scripts, which QChar::isDigit would
    // accept.
    const bool digits = !id.isEmpty()
        && std::all_of(id.begin(), id.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // The id stays text, so its limits are on form: "0" and "007" throw for the leading zero,
    // "9999999999" passes, and an eleventh digit throws.
    if (!digits || id.size() > 10 || id.startsWith(QLatin1Char('0')))
        throw AssetSettingsAddressException(invalidIdentifier);
    return id;
}

} // namespace

QUrl assetSettingsUrl(const QString& address)
{
    const QUrl parsed(address);
    // The raw text is searched too, so a '#' is caught even when QUrl cannot parse the address and
    // reports no fragment.
    if (parsed.hasFragment() || address.contains(QLatin1Char('#')))
        throw AssetSettingsAddressException(invalidAddress);
    const bool hasScheme = !parsed.scheme().isEmpty();
    // Without a scheme only a plain path may go on; "//host/asset_settings/" names a host and
    // throws.
    if (!hasScheme && (address.startsWith(QLatin1String("//")) || !parsed.authority().isEmpty()))
        throw AssetSettingsAddressException(invalidAddress);
    if (hasScheme && !VantorelConfig::isPlatformUrl(parsed))
        throw AssetSettingsAddressException(invalidAddress);
    QString path = address;
    // A full URL is cut down to path and query so that both forms meet the same check.
    // FullyEncoded keeps percent escapes as they are, so an escaped '&' does not become a
    // separator.
    if (hasScheme) {
        path = parsed.path(QUrl::FullyEncoded);
        if (parsed.hasQuery())
            path += QLatin1Char('?') + parsed.query(QUrl::FullyEncoded);
    }
    const QString id = assetIdFromActionPath(path);
    // Only the id survives from the input; origin, route and parameter name are written anew.
    return QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/asset_settings/?asset_id=") + id);
}

WebSettingsScreenState::WebSettingsScreenState(const QString& address, WebPageHostFactory& pages, Callbacks callbacks,
                                               QObject* parent)
    : QObject(parent)
    , m_address(assetSettingsUrl(address))
    , m_callbacks(std::move(callbacks))
{
    WebPageHostOptions options;
    options.embedded = true;
    options.hideSidebar = true;
    options.nativeEntry = false;
    options.active = true;
    options.profile = WebSessionProfile::primary();
    options.initialUrl = m_address;
    options.offerNative = false;
    // The page reports these first; the screen closes before the boot screen reacts.
    options.callbacks.onAuthExpired = [this] { closeWith(m_callbacks.onAuthExpired); };
    options.callbacks.onAccountDeleted = [this] { closeWith(m_callbacks.onAccountDeleted); };
    m_page = pages.create(options);
}

WebSettingsScreenState::~WebSettingsScreenState() = default;

void WebSettingsScreenState::closeWith(const std::function<void()>& callback)
{
    if (m_closed)
        return;
    // The flag is set before anything is notified, so a handler that closes again returns at the
    // check above. The order is closedChanged, closeRoute, then the callback; empty functions are
    // skipped because calling one would throw.
    m_closed = true;
    emit closedChanged();
    if (m_callbacks.closeRoute)
        m_callbacks.closeRoute();
    if (callback)
        callback();
}

} // namespace vantorel
