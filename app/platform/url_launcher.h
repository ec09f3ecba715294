#pragma once

#include <QUrl>

namespace vantorel {

/// Opens an address outside the app (the system browser, mail or phone app). Only http,
/// https, mailto and tel addresses are ever opened; everything else is refused.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    /// true when the address was handed to the system.
    virtual bool launch(const QUrl& address) = 0;

    /// Whether `address` may leave the app: a valid http or https address with a host, or a
    /// mailto or tel address with something after the scheme.
    static bool isLaunchable(const QUrl& address);
};

/// The launcher over QDesktopServices.
class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool launch(const QUrl& address) override;
};

} // namespace vantorel
