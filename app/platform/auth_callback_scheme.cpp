#include "platform/auth_callback_scheme.h"

#include "config.h"

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

namespace vantorel {

namespace {

bool g_registered = false;

} // namespace

bool registerAuthCallbackScheme()
{
    if (g_registered)
        return true;
    // Qt WebEngine reads its schemes when the application starts; later it only warns.
    if (QCoreApplication::instance())
        return false;
    QWebEngineUrlScheme scheme(VantorelConfig::authCallbackScheme().toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    g_registered = true;
    return true;
}

bool isAuthCallbackSchemeRegistered()
{
    return g_registered;
}

namespace {

// Runs when the library is loaded, which the host does before it makes the application object.
[[maybe_unused]] const bool g_registeredAtLoad = registerAuthCallbackScheme();

} // namespace

} // namespace vantorel
