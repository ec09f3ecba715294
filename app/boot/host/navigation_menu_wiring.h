#pragma once

class QNetworkAccessManager;

namespace vantorel {

class AuthGate;
struct BootScreenServices;
struct WebviewShellServices;

/// Gives the home sidebar and the web workspace the platform's menu: a catalogue a page read is
/// kept only through the catalogue's checks, every menu address passes the one gate, and the
/// menu is loaded over HTTP when no page can be read. `gate` and `network` must outlive both.
void wireNavigationMenu(BootScreenServices& boot, WebviewShellServices& shell, AuthGate& gate,
                        QNetworkAccessManager* network);

} // namespace vantorel
