#include "sim/fleet.h"

#include "sim/sim_random.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vantorel::sim {
namespace {

struct StatusInfo
{
    const char* code;
    const char* colour;
};
constexpr StatusInfo StatusTable[StatusCount] = {
    {"normal", "green"},
    {"active", "green_flashing"},
    {"transporting", "blue_flashing"},
    {"immobilised", "red_flashing"},
    {"no_comms_24_hours", "yellow"},
    {"no_comms_72_hours", "yellow_flashing"},
    {"pre_started_in_use", "pink_flashing"},
    {"pre_started_std", "pink"},
    {"pre_start_failed", "red"},
    {"pre_start_imb_active", "purple"},
    {"pre_started", "purple_flashing"},
    {"pre_start_breach", "red_flashing"},
    {"service_due", "black"},
    {"service_overdue", "black"},
    {"service_not_required", "black"},
    {"unknown", "grey"},
};

constexpr qint64 Hour = 3600 * 1000;

struct ModelInfo
{
    const char* make;
    const char* model;
};
const ModelInfo* modelsFor(int categoryId, int& count)
{
    static const ModelInfo lv[] = {{"Toyota", "Hilux SR5"}, {"Ford", "Ranger XLT"}, {"Isuzu", "D-Max LS-U"}};
    static const ModelInfo hv[] = {{"Isuzu", "FVZ 260-300"}, {"Hino", "500 FG"}, {"Volvo", "FH 540"}};
    static const ModelInfo ex[] = {{"Komatsu", "PC210LC"}, {"Caterpillar", "320 GC"}, {"Kubota", "U55-5"}};
    static const ModelInfo ge[] = {{"Atlas Copco", "QAS 60"}, {"Cummins", "C44 D5"}};
    static const ModelInfo tr[] = {{"Tagalong", "Plant 4.5t"}, {"Brimarc", "Tandem 3t"}};
    static const ModelInfo lt[] = {{"Allight", "V9 LED"}, {"Generac", "MLT6"}};
    static const ModelInfo co[] = {{"Atlas Copco", "XAS 185"}, {"Sullair", "185 DPQ"}};
    static const ModelInfo to[] = {{"Makita", "HM1812"}, {"Hilti", "TE 3000"}};
    switch (categoryId) {
    case 1:
        count = 3;
        return lv;
    case 2:
        count = 3;
        return hv;
    case 3:
        count = 3;
        return ex;
    case 4:
        count = 2;
        return ge;
    case 5:
        count = 2;
        return tr;
    case 6:
        count = 2;
        return lt;
    case 7:
        count = 2;
        return co;
    default:
        count = 2;
        return to;
    }
}

QString baseName(int categoryId)
{
    switch (categoryId) {
    case 1:
        return QStringLiteral("Ute");
    case 2:
        return QStringLiteral("Tipper");
    case 3:
        return QStringLiteral("Excavator");
    case 4:
        return QStringLiteral("Generator");
    case 5:
        return QStringLiteral("Plant trailer");
    case 6:
        return QStringLiteral("Light tower");
    case 7:
        return QStringLiteral("Air compressor");
    default:
        return QStringLiteral("Breaker kit");
    }
}

FleetCategory::Kind kindFrom(const std::string& text)
{
    if (text == "vehicle")
        return FleetCategory::Kind::Vehicle;
    if (text == "machine")
        return FleetCategory::Kind::Machine;
    if (text == "towed")
        return FleetCategory::Kind::Towed;
    return FleetCategory::Kind::Tool;
}

QString initials(const QString& name)
{
    QString out;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out += word.at(0).toUpper();
    return out;
}

quint64 mix(quint64 a, quint64 b)
{
    SimRandom r(a * 0x100000001b3ULL ^ b);
    return r.next();
}

} // namespace

const char* statusWireCode(StatusCode s)
{
    return StatusTable[int(s)].code;
}
const char* statusColourKey(StatusCode s)
{
    return StatusTable[int(s)].colour;
}

Fleet Fleet::generate(const QByteArray& fleetJson, int count, quint32 seed, qint64 nowMs)
{
    if (count < 0)
        throw std::invalid_argument("fleet size must not be negative");
    const auto doc = nlohmann::json::parse(fleetJson.constBegin(), fleetJson.constEnd());
    Fleet fleet;
    const auto& city = doc.at("city");
    fleet.m_roads = RoadNetwork::generate(city.at("latitude").get<double>(), city.at("longitude").get<double>(),
                                          city.at("radius_km").get<double>(), seed);
    for (const auto& c : doc.at("clients")) {
        FleetClient client;
        client.id = c.at("id").get<int>();
        client.name = QString::fromStdString(c.at("name").get<std::string>());
        client.customerName = QString::fromStdString(c.value("customer_name", std::string()));
        client.code = initials(client.name);
        fleet.m_clients.append(client);
    }
    for (const auto& s : doc.at("sites")) {
        FleetSite site;
        site.id = s.at("id").get<int>();
        site.clientId = s.at("client_id").get<int>();
        site.name = QString::fromStdString(s.at("name").get<std::string>());
        site.latitude = s.at("latitude").get<double>();
        site.longitude = s.at("longitude").get<double>();
        site.node = fleet.m_roads.nearestNode(site.latitude, site.longitude);
        fleet.m_sites.append(site);
    }
    for (const auto& c : doc.at("categories")) {
        FleetCategory cat;
        cat.id = c.at("id").get<int>();
        cat.name = QString::fromStdString(c.at("name").get<std::string>());
        cat.kind = kindFrom(c.value("kind", std::string("vehicle")));
        cat.maxKmh = c.value("max_kmh", 0.0);
        fleet.m_categories.append(cat);
    }
    if (fleet.m_clients.isEmpty() || fleet.m_categories.isEmpty())
        throw std::runtime_error("fleet file: clients and categories are required");

    SimRandom rng(quint64(seed) * 0x9e3779b97f4a7c15ULL + 1);
    const int clientCount = int(fleet.m_clients.size());
    QHash<int, QList<int>> sitesOfClient;
    for (int i = 0; i < fleet.m_sites.size(); ++i)
        sitesOfClient[fleet.m_sites[i].clientId].append(i);
    QHash<int, int> numbers;
    QHash<int, QList<int>> readersOfClient;

    auto pickCategory = [&](FleetCategory::Kind wanted, bool any) {
        QList<int> ids;
        for (const FleetCategory& c : fleet.m_categories)
            if (any || c.kind == wanted)
                ids.append(c.id);
        if (ids.isEmpty())
            ids.append(fleet.m_categories.first().id);
        if (any) {
            // Vehicles are the bulk of a fleet.
            static const int weights[] = {30, 20, 10, 10, 10, 5, 7, 8};
            int total = 0;
            for (int i = 0; i < ids.size(); ++i)
                total += i < 8 ? weights[i] : 5;
            int roll = rng.below(total);
            for (int i = 0; i < ids.size(); ++i) {
                roll -= i < 8 ? weights[i] : 5;
                if (roll < 0)
                    return ids[i];
            }
        }
        return ids[rng.below(int(ids.size()))];
    };

    fleet.m_assets.reserve(size_t(count));
    const int planned = StatusCount * clientCount;
    for (int i = 0; i < count; ++i) {
        FleetAsset a;
        a.id = 1001 + i;
        int status = -1;
        if (i < planned) {
            // Every client gets one asset of every status first.
            a.clientId = fleet.m_clients[i % clientCount].id;
            status = i / clientCount;
        } else {
            a.clientId = fleet.m_clients[rng.below(clientCount)].id;
        }
        const auto& siteList = sitesOfClient.value(a.clientId);
        const FleetSite* site =
            siteList.isEmpty() ? nullptr : &fleet.m_sites[siteList[rng.below(int(siteList.size()))]];
        a.siteId = site ? site->id : 0;

        using Kind = FleetCategory::Kind;
        if (status >= 0) {
            switch (StatusCode(status)) {
            case StatusCode::Active:
            case StatusCode::Immobilised:
            case StatusCode::PreStartedInUse:
            case StatusCode::PreStartBreach:
                a.categoryId = pickCategory(Kind::Vehicle, false);
                break;
            case StatusCode::Transporting:
                a.categoryId = pickCategory(Kind::Towed, false);
                break;
            default:
                a.categoryId = pickCategory(Kind::Vehicle, true);
                if (fleet.category(a.categoryId)->kind == Kind::Tool)
                    a.categoryId = pickCategory(Kind::Machine, false);
            }
            switch (StatusCode(status)) {
            case StatusCode::Normal:
                a.activity = Activity::Parked;
                break;
            case StatusCode::Active:
                a.activity = Activity::Driving;
                break;
            case StatusCode::Transporting:
                a.activity = Activity::Transported;
                break;
            case StatusCode::Immobilised:
                a.activity = Activity::Parked;
                a.immobiliserFitted = a.immobilised = true;
                break;
            case StatusCode::NoComms24Hours:
                a.activity = Activity::NoComms24;
                break;
            case StatusCode::NoComms72Hours:
                a.activity = Activity::NoComms72;
                break;
            case StatusCode::Unknown:
                a.activity = Activity::NeverReported;
                break;
            case StatusCode::PreStartedInUse:
            case StatusCode::PreStartBreach:
                a.activity = Activity::Driving;
                a.hasFixedStatus = true;
                a.fixedStatus = StatusCode(status);
                break;
            default:
                a.activity = Activity::Parked;
                a.hasFixedStatus = true;
                a.fixedStatus = StatusCode(status);
            }
        } else {
            a.categoryId = pickCategory(Kind::Vehicle, true);
            const Kind kind = fleet.category(a.categoryId)->kind;
            const double roll = rng.unit();
            if (kind == Kind::Tool) {
                a.activity = Activity::Parked;
            } else if (roll < 0.03) {
                a.activity = Activity::NoComms24;
            } else if (roll < 0.05) {
                a.activity = Activity::NoComms72;
            } else if (roll < 0.06) {
                a.activity = Activity::NeverReported;
            } else if (kind == Kind::Vehicle) {
                a.activity = roll < 0.45 ? Activity::Driving : roll < 0.52 ? Activity::Stopped : Activity::Parked;
            } else if (kind == Kind::Towed) {
                a.activity = roll < 0.28 ? Activity::Transported : Activity::Parked;
            } else {
                a.activity = roll < 0.32 ? Activity::Stopped : roll < 0.36 ? Activity::Transported : Activity::Parked;
            }
            const double special = rng.unit();
            if (kind != Kind::Tool && a.activity != Activity::NeverReported) {
                if (special < 0.02 && kind == Kind::Vehicle && !a.moving()) {
                    a.immobiliserFitted = a.immobilised = true;
                    a.activity = Activity::Parked;
                } else if (special < 0.09) {
                    a.hasFixedStatus = true;
                    a.fixedStatus = StatusCode(int(StatusCode::PreStartedInUse) + rng.below(6));
                } else if (special < 0.14) {
                    a.hasFixedStatus = true;
                    a.fixedStatus = StatusCode(int(StatusCode::ServiceDue) + rng.below(3));
                }
            }
        }

        const FleetCategory* cat = fleet.category(a.categoryId);
        a.number = ++numbers[a.clientId];
        a.hasTracker = cat->kind != FleetCategory::Kind::Tool;
        if (cat->kind == FleetCategory::Kind::Vehicle) {
            a.immobiliserFitted = a.immobiliserFitted || rng.chance(0.45);
            a.readerCapable = rng.chance(0.35);
        }
        a.cruiseKmh = cat->maxKmh > 0 ? cat->maxKmh * rng.range(0.8, 1.0) : 40;
        a.fuelPct = rng.range(8, 98);
        a.engineHours = rng.range(120, 9000);
        a.odometerKm = cat->kind == FleetCategory::Kind::Vehicle ? rng.range(4000, 380000) : 0;
        a.batteryV =
            cat->kind == FleetCategory::Kind::Vehicle && cat->id == 2 ? rng.range(24.4, 27.8) : rng.range(12.2, 14.1);

        // Where it is and when it was last heard.
        if (a.moving()) {
            const int e = rng.below(int(fleet.m_roads.edges().size()));
            a.edge = e;
            a.edgePosM = rng.range(0, fleet.m_roads.edges()[e].lengthM);
            fleet.m_roads.pointOnEdge(e, a.edgePosM, a.latitude, a.longitude);
            a.heading = fleet.m_roads.edges()[e].bearingDeg;
            a.speedKmh = std::min(a.cruiseKmh, fleet.m_roads.edges()[e].limitKmh) * rng.range(0.75, 1.0);
        } else if (site) {
            a.latitude = site->latitude + rng.range(-0.0014, 0.0014);
            a.longitude = site->longitude + rng.range(-0.0016, 0.0016);
            a.heading = rng.between(0, 359);
        }
        switch (a.activity) {
        case Activity::NoComms24:
            a.recordMs = nowMs - rng.between(26, 60) * Hour;
            break;
        case Activity::NoComms72:
            a.recordMs = nowMs - rng.between(74, 240) * Hour;
            break;
        case Activity::NeverReported:
            a.recordMs = 0;
            break;
        case Activity::Parked:
            a.recordMs = nowMs - rng.between(5, 300) * 1000;
            break;
        default:
            a.recordMs = nowMs - rng.between(1, 15) * 1000;
        }
        a.receiveMs = a.recordMs == 0 ? 0 : a.recordMs + rng.between(200, 2500);
        // Standing with the ignition on since up to 19 minutes before its last report; drawn
        // from the id, so the seed's random sequence stays as it was.
        if (a.activity == Activity::Stopped)
            a.idleSinceMs = a.recordMs - qint64(a.id % 20) * 60 * 1000;
        a.modeReportsLeft = rng.between(3, 40);
        fleet.m_assetIndex.insert(a.id, int(fleet.m_assets.size()));
        if (a.readerCapable)
            readersOfClient[a.clientId].append(a.id);
        fleet.m_assets.push_back(a);
    }

    // Tools carry a tag; a reader-equipped vehicle of the same client has them on board.
    int tagId = 5001;
    for (FleetAsset& a : fleet.m_assets) {
        if (fleet.category(a.categoryId)->kind != FleetCategory::Kind::Tool)
            continue;
        FleetTag tag;
        tag.id = tagId++;
        tag.assetId = a.id;
        tag.name = fleet.assetName(a) + QStringLiteral(" tag");
        tag.rssiDbm = -50 - int(mix(a.id, 7) % 40);
        const QList<int> readers = readersOfClient.value(a.clientId);
        if (!readers.isEmpty()) {
            FleetAsset* reader = fleet.asset(readers[int(mix(a.id, 3) % quint64(readers.size()))]);
            if (reader && reader->hasLocation()) {
                tag.readerAssetId = reader->id;
                tag.observedMs = reader->recordMs;
                tag.latitude = reader->latitude;
                tag.longitude = reader->longitude;
                reader->carriedTools.append(a.id);
            }
        }
        a.tagIndexes.append(int(fleet.m_tags.size()));
        fleet.m_tags.append(tag);
    }
    return fleet;
}

FleetAsset* Fleet::asset(int id)
{
    const auto it = m_assetIndex.constFind(id);
    return it == m_assetIndex.constEnd() ? nullptr : &m_assets[size_t(*it)];
}

const FleetAsset* Fleet::asset(int id) const
{
    return const_cast<Fleet*>(this)->asset(id);
}

const FleetClient* Fleet::client(int id) const
{
    for (const FleetClient& c : m_clients)
        if (c.id == id)
            return &c;
    return nullptr;
}

const FleetSite* Fleet::site(int id) const
{
    for (const FleetSite& s : m_sites)
        if (s.id == id)
            return &s;
    return nullptr;
}

const FleetCategory* Fleet::category(int id) const
{
    for (const FleetCategory& c : m_categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

StatusCode Fleet::statusOf(const FleetAsset& a) const
{
    switch (a.activity) {
    case Activity::NeverReported:
        return StatusCode::Unknown;
    case Activity::NoComms72:
        return StatusCode::NoComms72Hours;
    case Activity::NoComms24:
        return StatusCode::NoComms24Hours;
    default:
        break;
    }
    if (!a.hasTracker)
        return StatusCode::Normal;
    if (a.immobilised)
        return a.hasFixedStatus && a.fixedStatus == StatusCode::PreStartImbActive ? a.fixedStatus
                                                                                  : StatusCode::Immobilised;
    if (a.hasFixedStatus)
        return a.fixedStatus;
    if (a.ignitionOn())
        return StatusCode::Active;
    if (a.reported() == Activity::Transported)
        return StatusCode::Transporting;
    return StatusCode::Normal;
}

QString Fleet::assetName(const FleetAsset& a) const
{
    return baseName(a.categoryId) + QLatin1Char(' ') + QString::number(a.number);
}

QString Fleet::assetReference(const FleetAsset& a) const
{
    const FleetClient* c = client(a.clientId);
    return (c ? c->code : QStringLiteral("AS")) + QLatin1Char('-')
        + QStringLiteral("%1").arg(a.number, 4, 10, QLatin1Char('0'));
}

QString Fleet::registration(const FleetAsset& a) const
{
    const FleetCategory* c = category(a.categoryId);
    if (!c || (c->kind != FleetCategory::Kind::Vehicle && c->kind != FleetCategory::Kind::Towed))
        return {};
    const quint64 h = mix(a.id, 11);
    const QString letters =
        QString(QChar('A' + int(h % 26))) + QChar('A' + int((h / 26) % 26)) + QChar('A' + int((h / 676) % 26));
    return QStringLiteral("%1%2").arg(int((h >> 20) % 900) + 100).arg(letters);
}

QString Fleet::trackerSerial(const FleetAsset& a) const
{
    if (!a.hasTracker)
        return {};
    return QStringLiteral("VT%1").arg(qulonglong(mix(a.id, 13) % 10000000000ULL), 10, 10, QLatin1Char('0'));
}

QString Fleet::imei(const FleetAsset& a) const
{
    if (!a.hasTracker)
        return {};
    return QStringLiteral("35%1").arg(qulonglong(mix(a.id, 17) % 10000000000000ULL), 13, 10, QLatin1Char('0'));
}

QString Fleet::vin(const FleetAsset& a) const
{
    const FleetCategory* c = category(a.categoryId);
    if (!c || c->kind != FleetCategory::Kind::Vehicle)
        return {};
    static const char alphabet[] = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
    QString out = QStringLiteral("MR0");
    quint64 h = mix(a.id, 19);
    for (int i = 0; i < 14; ++i) {
        out += QLatin1Char(alphabet[h % 33]);
        h = h / 33 + mix(h, quint64(i));
    }
    return out;
}

QString Fleet::address(const FleetAsset& a) const
{
    if (!a.hasLocation())
        return {};
    if (a.edge >= 0 && a.moving())
        return RoadNetwork::roadNames()[m_roads.edges()[a.edge].roadName] + QStringLiteral(", Brisbane QLD");
    const FleetSite* s = site(a.siteId);
    return s ? s->name + QStringLiteral(", Brisbane QLD") : QStringLiteral("Brisbane QLD");
}

QString Fleet::make(const FleetAsset& a) const
{
    int n = 0;
    const ModelInfo* m = modelsFor(a.categoryId, n);
    return QString::fromLatin1(m[mix(a.id, 23) % quint64(n)].make);
}

QString Fleet::model(const FleetAsset& a) const
{
    int n = 0;
    const ModelInfo* m = modelsFor(a.categoryId, n);
    return QString::fromLatin1(m[mix(a.id, 23) % quint64(n)].model);
}

int Fleet::year(const FleetAsset& a) const
{
    return 2012 + int(mix(a.id, 29) % 13);
}

} // namespace vantorel::sim
