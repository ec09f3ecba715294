/*
 * Keeps the tracker details of the selected asset for the inspector and decides when they are
 * read. Visibility and foreground changes go through m_load, whose answer makes follow() read or
 * clear; new inputs clear and, when active, read again. reload() opens a generation and load()
 * waits for NativeAssetTrackerApi under it, storing a result or an error if that generation is
 * still current. Views learn of each step through changed().
 */
#include "live_map/devices/asset_tracker_details.h"

#include "live_map/client/live_map_exception.h"

#include <QVariantMap>

namespace vantorel {

namespace {

// The raw values that say which tracker an asset carries; a position update changes none.
constexpr std::string_view identityKeys[] = {"tracker_id", "device_id", "device_serial_number", "imei", "data_source"};

// Compares what identifies the tracker and leaves the rest out, so a moved asset still counts as
// the same.
bool sameTracker(const LiveMapAsset& a, const LiveMapAsset& b)
{
    if (a.assetId() != b.assetId() || a.clientId() != b.clientId() || a.serialNumber() != b.serialNumber())
        return false;
    for (std::string_view key : identityKeys) {
        const Json* left = a.field(key);
        const Json* right = b.field(key);
        // A key present on one side alone is a difference; the first test also ensures that right
        // is not null when left is read.
        if ((left == nullptr) != (right == nullptr) || (left && *left != *right))
            return false;
    }
    return true;
}

} // namespace

bool trackerDetailsTwoColumns(double availableWidth, double textScale)
{
    // A scale of 1.38 gives 17.94 and passes; 1.4 gives 18.2 and falls back to one column.
    return availableWidth >= 430 && 13 * textScale <= 18;
}

AssetTrackerSupport::AssetTrackerSupport(ErrorReporter reporter, QObject* parent)
    : QObject(parent)
    , m_reporter(std::move(reporter))
{
}

AssetTrackerSupport::~AssetTrackerSupport() = default;

QVariantList AssetTrackerSupport::cells() const
{
    QVariantList out;
    if (!m_details)
        return out;
    const auto cell = [&](const char* key, const char* label, const QString& value) {
        out.append(QVariantMap{{QStringLiteral("key"), QLatin1String(key)},
                               {QStringLiteral("label"), QLatin1String(label)},
                               {QStringLiteral("value"), value.isEmpty() ? notAvailable : value}});
    };
    cell("serial", "Tracker serial number", m_details->serialNumber);
    cell("imei", "Tracker IMEI number", m_details->imei);
    cell("type", "Tracker type", m_details->trackerType);
    // The SIM cells depend on the switch in the inputs, not on whether the values came back, so an
    // asked-for but empty value still has its cell.
    if (m_inputs && m_inputs->simDetails) {
        cell("iccid", "ICCID", m_details->simIccid.value_or(QString()));
        cell("phone", "Phone number", m_details->simPhoneNumber.value_or(QString()));
    }
    return out;
}

void AssetTrackerSupport::clear()
{
    // Taken before the resets, so that clearing an already empty state emits nothing.
    const bool had = m_load.loading() || m_details || m_load.failed();
    m_load.reset();
    m_details.reset();
    if (had)
        emit changed();
}

void AssetTrackerSupport::follow(PanelFront::Change change)
{
    if (change == PanelFront::Change::left)
        clear();
    else if (change == PanelFront::Change::entered)
        reload();
}

void AssetTrackerSupport::setVisible(bool visible)
{
    follow(m_load.setShown(visible));
}

void AssetTrackerSupport::setForeground(bool foreground)
{
    follow(m_load.setForeground(foreground));
}

void AssetTrackerSupport::setInputs(LiveMapApi* api, const LiveMapAsset& asset, bool simDetails,
                                    std::optional<QString> websiteUserId)
{
    if (m_inputs && m_inputs->api == api && m_inputs->websiteUserId == websiteUserId
        && m_inputs->simDetails == simDetails && sameTracker(m_inputs->asset, asset)) {
        // The newer copy is kept for the next reload, while the details and any running read stay
        // as they are.
        m_inputs->asset = asset;
        return;
    }
    m_inputs = Inputs{api, asset, simDetails, std::move(websiteUserId)};
    // Must come before reload(), which does nothing while a load is running and would leave the
    // old asset's read in place.
    clear();
    if (isActive())
        reload();
}

void AssetTrackerSupport::reload()
{
    if (!isActive() || m_load.loading() || !m_inputs)
        return;
    const quint64 generation = m_load.start();
    m_details.reset();
    emit changed();
    // The inputs are passed as a copy, so a later setInputs() cannot change the question of a read
    // in progress. The coroutine runs on after its task object is dropped.
    auto running = load(generation, *m_inputs);
    Q_UNUSED(running);
}

QCoro::Task<> AssetTrackerSupport::load(quint64 generation, Inputs inputs)
{
    // Held as a local and asked after the wait before any member is touched.
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        // The client may have been destroyed since the inputs were set; this ends in the general
        // could-not-load text.
        if (!inputs.api)
            throw std::invalid_argument("no platform client");
        NativeAssetTrackerApi api(*inputs.api, inputs.asset, inputs.websiteUserId,
                                  [stale] { return !stale(); }, inputs.simDetails);
        auto fetching = api.fetch();
        AssetTrackerDetails details = co_await fetching;
        if (!stale())
            m_details = std::move(details);
    } catch (...) {
        failure = std::current_exception();
    }
    // Stands before the failure handling, so an outdated read shows no error and does not end the
    // load that replaced it.
    if (stale())
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException& error) {
            m_load.fail(error.message());
            emit changed();
            // The reporter may take the screen down; nothing of this is read after it.
            if (m_reporter)
                m_reporter(error);
            co_return;
        } catch (...) {
            m_load.fail(tracker_text::couldNotLoad.toString());
            emit changed();
            co_return;
        }
    }
    m_load.finish();
    emit changed();
}

} // namespace vantorel
