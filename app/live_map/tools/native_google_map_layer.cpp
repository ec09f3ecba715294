/*
 * Works out the camera and style a native Google map needs to match the tile map, and then drives
 * the native camera there. The frame function is plain arithmetic on one redraw, while the sync
 * class keeps its state in a shared block that queued updates and running moves hold too. New
 * positions only overwrite the wanted one; a single loop sends the latest until wanted and applied
 * agree.
 */
#include "live_map/tools/native_google_map_layer.h"

#include "engine/channel_exceptions.h"

#include <QMetaObject>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace vantorel {

NativeGoogleMapFrame nativeGoogleMapFrame(QSizeF mapSize, double zoom, double bottomInset, double sideInset,
                                          const std::function<GeoPoint(QPointF)>& unproject)
{
    const double width = mapSize.width();
    // At least 1, so that the upper bound height - 1 below is never under 0; std::clamp requires
    // its bounds in order.
    const double height = std::max(mapSize.height(), 1.0);
    // NaN insets read as none.
    const double bottom = std::clamp(std::isnan(bottomInset) ? 0.0 : bottomInset, 0.0, height - 1);
    // Each side may take up to (width - 1) / 2, which leaves a free column of 1: a width of 401
    // allows 200 at each side.
    const double side = std::clamp(std::isnan(sideInset) ? 0.0 : sideInset, 0.0, std::max((width - 1) / 2, 0.0));
    // The middle of the part above the bottom inset: a height of 800 with 200 covered gives y =
    // 300.
    GeoPoint target = unproject(QPointF(width / 2, (height - bottom) / 2));
    target.latitude = std::clamp(target.latitude, -90.0, 90.0);
    if (target.longitude < -180 || target.longitude >= 180) {
        // fmod keeps the sign of its first operand, hence the extra 360 for negative results. 190
        // gives 10 and so -170; -190 gives -10, then 350 and so 170.
        const double shifted = std::fmod(target.longitude + 180, 360);
        target.longitude = (shifted < 0 ? shifted + 360 : shifted) - 180;
    }
    NativeGoogleMapFrame frame;
    frame.size = QSizeF(width, height);
    frame.bottomInset = bottom;
    frame.sideInset = side;
    frame.camera = {0, target, 0, zoom};
    return frame;
}

QString nativeGoogleMapType(bool satellite)
{
    return satellite ? QStringLiteral("hybrid") : QStringLiteral("normal");
}

std::optional<Json> nativeGoogleMapStyle(bool satellite, bool dark)
{
    if (satellite || !dark)
        return std::nullopt;
    struct Rule
    {
        const char* featureType;
        const char* elementType;
        const char* colour;
    };
    static constexpr Rule rules[] = {
        {nullptr, "geometry", "#232323"},        {nullptr, "labels.text.fill", "#c9d1d7"},
        {nullptr, "labels.text.stroke", "#232323"}, {"road", "geometry", "#3b4149"},
        {"road.highway", "geometry", "#665943"}, {"water", "geometry", "#122d3b"},
        {"poi.park", "geometry", "#26392e"},
    };
    Json style = Json::array();
    for (const Rule& rule : rules) {
        Json entry = Json::object();
        if (rule.featureType)
            entry["featureType"] = rule.featureType;
        entry["elementType"] = rule.elementType;
        entry["stylers"] = Json::array({Json{{"color", rule.colour}}});
        style.push_back(std::move(entry));
    }
    return style;
}

// Queued updates and running moves hold this block through their own shared_ptr, so it can outlast
// the NativeGoogleCameraSync that made it.
struct NativeGoogleCameraSync::State
{
    Failure onFailure;
    std::shared_ptr<Move> controller; // compared by identity: a new native map is a new one
    std::optional<GoogleCameraPosition> wanted;
    std::optional<GoogleCameraPosition> applied;
    bool shown = true;
    bool updateScheduled = false;
    bool synchronizing = false;
};

NativeGoogleCameraSync::NativeGoogleCameraSync(Failure onFailure)
    : m_state(std::make_shared<State>())
{
    m_state->onFailure = std::move(onFailure);
}

NativeGoogleCameraSync::~NativeGoogleCameraSync()
{
    dispose();
}

void NativeGoogleCameraSync::attach(Move move)
{
    if (!m_state->shown)
        return;
    m_state->controller = std::make_shared<Move>(std::move(move));
    // Without this, a wanted position equal to the last one applied would never be sent to the new
    // native map.
    m_state->applied.reset();
    run(m_state);
}

void NativeGoogleCameraSync::setWanted(GoogleCameraPosition position)
{
    m_state->wanted = position;
    scheduleUpdate();
}

void NativeGoogleCameraSync::scheduleUpdate()
{
    if (!m_state->controller || m_state->updateScheduled)
        return;
    m_state->updateScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = m_state] {
            // Cleared before the run, so a position set while the move is under way can queue
            // another update.
            state->updateScheduled = false;
            if (state->shown)
                run(state);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> NativeGoogleCameraSync::synchronize()
{
    return run(m_state);
}

QCoro::Task<> NativeGoogleCameraSync::run(std::shared_ptr<State> state)
{
    if (state->synchronizing || !state->controller)
        co_return;
    state->synchronizing = true;
    // Holds the move function for the whole loop, because attach() or dispose() may replace or
    // drop the controller during an await.
    const std::shared_ptr<Move> noted = state->controller;
    const auto current = [&state, &noted] { return state->shown && state->controller == noted; };
    std::optional<QString> failure;
    try {
        // The wanted position is read again on each pass. If B and then C are wanted while A is
        // moving, C goes out next and B is never sent.
        while (current()) {
            if (!state->wanted || state->wanted == state->applied)
                break;
            const GoogleCameraPosition next = *state->wanted;
            co_await (*noted)(next);
            if (!current())
                break;
            state->applied = next;
        }
    } catch (const engine::MissingPluginException&) {
        failure = QString::fromLatin1(unavailableText);
    } catch (const engine::PlatformException&) {
        failure = QString::fromLatin1(moveFailedText);
    } catch (...) {
        // Left set, the flag would turn away later runs at the first check. The exception itself
        // goes on to whoever awaits the task.
        state->synchronizing = false;
        throw;
    }
    // Cleared before the callback, so onFailure may start a new synchronisation.
    state->synchronizing = false;
    if (failure && current() && state->onFailure)
        state->onFailure(*failure);
}

void NativeGoogleCameraSync::dispose()
{
    m_state->shown = false;
    m_state->controller.reset();
}

const std::optional<GoogleCameraPosition>& NativeGoogleCameraSync::applied() const
{
    return m_state->applied;
}

bool NativeGoogleCameraSync::synchronizing() const
{
    return m_state->synchronizing;
}

} // namespace vantorel
