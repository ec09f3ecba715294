#pragma once

namespace vantorel {

/// Registers the sign-in callback scheme ("vantorel-auth") with Qt WebEngine, which accepts
/// new schemes only before the application object exists. The library does this from a static
/// initialiser when it is loaded; tests call it first thing in main. Calling it again does
/// nothing. Returns whether the scheme is registered.
bool registerAuthCallbackScheme();

/// Whether registerAuthCallbackScheme() has registered the scheme.
bool isAuthCallbackSchemeRegistered();

} // namespace vantorel
