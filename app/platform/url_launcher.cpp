/*
 * Tests an address against a short list of schemes and passes it to the system if it qualifies;
 * refusals are logged in redacted form.
 */
#include "platform/url_launcher.h"

#include "core/debug_log.h"

#include <QDesktopServices>

namespace vantorel {

bool UrlLauncher::isLaunchable(const QUrl& address)
{
    if (!address.isValid() || address.isRelative())
        return false;
    const QString scheme = address.scheme();
    // QUrl lowercases the scheme, so "HTTPS" matches as well.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !address.host().isEmpty();
    // These have a path instead of a host: "tel:123" has the path "123", a bare "tel:" has none
    // and is refused.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel"))
        return !address.path().isEmpty();
    return false;
}

bool DesktopUrlLauncher::launch(const QUrl& address)
{
    if (!isLaunchable(address)) {
        vnLog(u"[VN-LINK]", QStringLiteral("refused to open %1").arg(redactUrlForLog(address)));
        return false;
    }
    return QDesktopServices::openUrl(address);
}

} // namespace vantorel
