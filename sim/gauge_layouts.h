#pragma once

#include "sim/accounts.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace vantorel::sim {

/// The gauge layouts the platform keeps in four scopes: a user's own layout of one asset (kept
/// as a delta against the user's baseline), a user's default, the layout everyone sees for one
/// asset and a client's default. Layouts are kept in their write form.
class GaugeLayoutStore
{
public:
    enum class Scope {
        UserAsset,
        User,
        SharedAsset,
        Client
    };

    static std::optional<Scope> parseScope(const std::string& text);
    static bool mayWrite(const Account& account, Scope scope);

    /// Why a layout (or, for the user's own per-asset scope, a delta) is refused, or none.
    static std::optional<QString> invalidLayout(Scope scope, const nlohmann::json& layout);

    /// The read reply for a user and an asset of a client.
    nlohmann::json document(const Account& account, int assetId, int clientId, const QString& clientName) const;

    void save(Scope scope, int userId, int assetId, int clientId, nlohmann::json layout);
    void reset(Scope scope, int userId, int assetId, int clientId);

private:
    QHash<QPair<int, int>, nlohmann::json> m_userAsset; // (user, asset) to delta
    QHash<int, nlohmann::json> m_user;
    QHash<int, nlohmann::json> m_sharedAsset;
    QHash<int, nlohmann::json> m_client;
};

} // namespace vantorel::sim
