#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// A camera of the native Google map. The tile map above it is never rotated or tilted, so
/// bearing and tilt stay 0, but they are part of what the native map confirms.
struct GoogleCameraPosition
{
    double bearing = 0;
    GeoPoint target;
    double tilt = 0;
    double zoom = 0;
    bool operator==(const GoogleCameraPosition&) const = default;
};

/// The native Google map under a tile map at one redraw: its size from the top left, its padding
/// and the camera that puts the middle of the free part where the tile map shows it.
struct NativeGoogleMapFrame
{
    QSizeF size;
    double bottomInset = 0;
    double sideInset = 0; // on the left and on the right
    GoogleCameraPosition camera;
    bool operator==(const NativeGoogleMapFrame&) const = default;
};

/// The frame for a tile map of `mapSize` at `zoom`, whose other panels cover `bottomInset` at
/// the bottom and `sideInset` at both sides. `unproject` is the tile map's camera turning one of
/// its screen points into a place; longitudes past the antimeridian come back into [-180, 180).
NativeGoogleMapFrame nativeGoogleMapFrame(QSizeF mapSize, double zoom, double bottomInset, double sideInset,
                                          const std::function<GeoPoint(QPointF)>& unproject);

/// "hybrid" for satellite, else "normal".
QString nativeGoogleMapType(bool satellite);
/// The dark style rules, only for a dark map that is not satellite.
std::optional<Json> nativeGoogleMapStyle(bool satellite, bool dark);

/// Keeps one native Google map's camera on the tile map's: at most one move in flight, and the
/// newest wanted position taken after each move, so the native map ends where the tile map is.
/// Failures of a move reach `onFailure` as a sentence, unless the map is gone or has a new
/// controller by then.
class NativeGoogleCameraSync
{
public:
    /// The native controller's camera move, without animation.
    using Move = std::function<QCoro::Task<>(GoogleCameraPosition)>;
    using Failure = std::function<void(const QString& sentence)>;

    static constexpr const char* moveFailedText = "Google Maps could not update its camera.";
    static constexpr const char* unavailableText = "Google Maps is unavailable on this device.";

    explicit NativeGoogleCameraSync(Failure onFailure);
    ~NativeGoogleCameraSync();
    NativeGoogleCameraSync(const NativeGoogleCameraSync&) = delete;
    NativeGoogleCameraSync& operator=(const NativeGoogleCameraSync&) = delete;

    /// The native map reports it was created: its controller's move. The applied position is
    /// forgotten and a synchronisation runs.
    void attach(Move move);
    /// The position worked out at a redraw; asks for one synchronisation after it.
    void setWanted(GoogleCameraPosition position);
    /// Several calls before the event loop turns cost one synchronisation. Nothing without a
    /// controller: the native map's initial position covers the first frame.
    void scheduleUpdate();
    QCoro::Task<> synchronize();
    /// The layer is gone: running and scheduled work stops at its next check.
    void dispose();

    const std::optional<GoogleCameraPosition>& applied() const;
    bool synchronizing() const;

private:
    struct State;
    static QCoro::Task<> run(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace vantorel
