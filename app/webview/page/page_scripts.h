#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

namespace vantorel {

/// The scripts the app runs in its platform pages, with the platform origin and the app's
/// arguments written in as JSON texts.
namespace page_scripts {

/// One script that runs when a document is created, in the main frame and the page's own world.
struct DocumentStartScript
{
    QString name;
    QString source;
};

/// The web channel's client and the app's bridge over it (window.__vantorelBridge): the
/// first scripts of every page that has handlers.
QList<DocumentStartScript> bridgeScripts();
/// Captures links that sign in as another user.
QString isolatedSwitchCaptureScript();
/// Installs window.__vantorelDesktopChrome for `origin`; answers whether it is there.
QString desktopWebChromeScript(const QString& origin);
/// Starts the watcher of the top colour, theme and wallpaper.
QString backgroundWatcherScript();
/// Configures the desktop chrome page object (closing its menus first when not active);
/// answers false when the page has none.
QString configureDesktopChromeScript(const Json& options, bool active);
/// Performs `action` when the page object's id is `documentId`; false otherwise.
QString performDesktopChromeScript(const QString& documentId, const QString& action);
/// Takes the keyboard focus away from the page's focused element.
QString dismissKeyboardScript();

/// Wraps `body` (the body of an async function whose parameters are the members of
/// `arguments`) so that its settled value reaches the app through the bridge under `nonce`.
/// The script itself answers true once it started. Throws std::invalid_argument when
/// `arguments` is not an object or a member name is not a plain JavaScript identifier.
QString asyncEvaluationScript(const QString& nonce, const QString& body, const Json& arguments);
/// Wraps `script` (statements or an expression) so that its completion value comes back, or,
/// when it throws, an object whose only member is scriptErrorKey with the message.
QString guardedEvaluationScript(const QString& script);
inline constexpr const char* scriptErrorKey = "__vantorelScriptError";

/// A JSON text of `text`, for writing a value into a script.
QString jsonLiteral(const QString& text);
/// A script from the app's resources with "__ORIGIN__" replaced by the origin as a JSON text.
QString resourceScript(const QString& name, const QString& origin = QString());

} // namespace page_scripts
} // namespace vantorel
