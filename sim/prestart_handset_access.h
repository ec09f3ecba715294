#pragma once

#include "sim/http_message.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <variant>

namespace vantorel::sim {

class PlatformSimulator;
class RequestContext;
struct FleetAsset;
struct SimHandset;

// Who may call the handset's pre-start endpoints and sockets (routes_prestart.cpp).

/// The handset of the request's "Authorization: Handset <token>", or the refusal to send: 401
/// without a credential or with an unknown one, 403 for a retired handset.
std::variant<SimHandset*, SimResponse> prestartHandset(RequestContext& ctx);
/// The assets a handset may pre-start: the first few of the clients its account sees.
QList<const FleetAsset*> prestartAssetsOf(PlatformSimulator& sim, const SimHandset& handset);
/// One of those assets by id; none when the handset may not pre-start it.
const FleetAsset* prestartAssetOf(PlatformSimulator& sim, const SimHandset& handset, qint64 id);
/// The asset as the snapshot and an online preparation carry it.
nlohmann::json prestartAssetRecord(PlatformSimulator& sim, const FleetAsset& asset);
/// The checklists of these assets as the snapshot carries them, by id.
nlohmann::json prestartGuideRecords(PlatformSimulator& sim, const QList<const FleetAsset*>& assets);
/// The observers a pre-start may name, as the snapshot and an online preparation list them.
nlohmann::json prestartObserverRecords();
/// The demo PIN of an account's operator: four digits, six for every fourth account.
QString prestartOperatorPin(int websiteUserId);

/// Someone who may sign in with a PIN on a shared screen.
struct SimPinOperator
{
    int websiteUserId = 0;
    QString fullName;
    QString pin;
};
/// The operators of these assets: the live accounts that see one of them.
QList<SimPinOperator> prestartPinOperators(PlatformSimulator& sim, const QList<const FleetAsset*>& assets);

} // namespace vantorel::sim
