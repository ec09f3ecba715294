#pragma once

#include "kiosk/kiosk_identity.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// What the boot screen hands a kiosk screen's monitoring: the platform's word on the
/// screen, the stored token and the session's bound asset, with its reactions. It only holds
/// them: the periodic check makes no request, and nothing here calls them.
class KioskMonitor
{
public:
    struct Callbacks
    {
        /// KioskApi::status.
        std::function<QCoro::Task<std::optional<KioskStatus>>(QString token)> status;
        /// KioskIdentity::token.
        std::function<QCoro::Task<std::optional<QString>>()> token;
        /// Whether a check should hold off for now (the boot screen's answers false).
        std::function<bool()> holdsChecks;
        /// What a retired screen does beyond the start page's own answer (the boot screen's
        /// does nothing).
        std::function<QCoro::Task<>()> onRetired;
        /// The platform bound the screen to another asset: raise the generation, move the
        /// session there and sync at once.
        std::function<void(qint64 assetId)> onAssetChanged;
        /// KioskSession::boundAssetId of the current session.
        std::function<std::optional<qint64>()> boundAssetId;
    };

    explicit KioskMonitor(Callbacks callbacks);

    const Callbacks& callbacks() const { return m_callbacks; }
    void dispose() { m_disposed = true; }
    bool isDisposed() const { return m_disposed; }

private:
    Callbacks m_callbacks;
    bool m_disposed = false;
};

} // namespace vantorel
