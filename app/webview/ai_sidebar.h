#pragma once

#include "core/serial_chain.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class SecureStore;

/// Whether the assistant panel is docked (pushes the workspace aside) or floats over it.
enum class AiSidebarMode {
    Push,
    Overlay
};

/// The remembered mode and width of the assistant panel.
struct AiSidebarPreferences
{
    static constexpr double defaultWidth = 430;
    static constexpr double minWidth = 340;
    static constexpr double maxWidth = 1100;

    AiSidebarMode mode = AiSidebarMode::Overlay;
    double width = defaultWidth;

    /// Holds a width within 340..1100; a width that is not finite gives 430.
    static double clampWidth(double value);

    friend bool operator==(const AiSidebarPreferences&, const AiSidebarPreferences&) = default;
};

/// Where the assistant panel lies in a window's workspace and how wide it is.
struct AiSidebarGeometry
{
    bool visible = false;
    bool compact = false;
    bool push = false;
    /// Not compact and at least 700 pixels available.
    bool wide = false;
    double width = 0;
    /// How far the workspace's right edge moves in from the surface's right edge.
    double inset = 0;

    friend bool operator==(const AiSidebarGeometry&, const AiSidebarGeometry&) = default;
};

/// The assistant panel's place beside or over the workspace.
struct AiSidebarLayout
{
    /// Below this a docked panel floats over the workspace.
    static constexpr double pushBreakpoint = 700;
    /// What a pushing panel leaves of the workspace.
    static constexpr double workspaceReserve = 320;
    /// What a floating panel leaves free at the left.
    static constexpr double overlayMargin = 48;

    static AiSidebarGeometry compute(bool compact, AiSidebarMode mode, bool open, bool reviewExpanded,
                                     double preferredWidth, double availableWidth);
    /// The width a resize handle dragged to `x` (in the surface's coordinates) gives.
    static double dragWidth(double surfaceWidth, double x, bool push);
};

/// Keeps the assistant panel's preferences in the secure store across runs, device-wide. Saves
/// reach the store one after another in the order they were asked for; the store outlives them.
class AiSidebarPreferencesStore
{
public:
    using Read = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
    using Write = std::function<QCoro::Task<>(QString key, QString value)>;

    static const QString dockedKey;
    static const QString widthKey;

    explicit AiSidebarPreferencesStore(SecureStore& store);
    AiSidebarPreferencesStore(Read read, Write write);
    ~AiSidebarPreferencesStore();

    /// Never fails: a store error gives the defaults (overlay, 430).
    QCoro::Task<AiSidebarPreferences> load();
    /// Queues the write behind earlier saves; completes when it is done. Never fails.
    QCoro::Task<> save(AiSidebarPreferences preferences);

private:
    Read m_read;
    Write m_write;
    SerialChain m_saves;
};

/// What the workspace hands the assistant panel; new values on every change.
struct AiSidebarInputs
{
    bool wantOpen = false;
    AiSidebarMode mode = AiSidebarMode::Overlay;
    /// "fleet" or "maintenance".
    QString agent = QStringLiteral("fleet");
    /// "light", "dark" or "glass".
    QString theme = QStringLiteral("light");

    friend bool operator==(const AiSidebarInputs&, const AiSidebarInputs&) = default;
};

/// What the panel reports back to the workspace; an absent one is not called.
struct AiSidebarCallbacks
{
    std::function<void()> onClose;
    std::function<void(bool docked)> onDockedChanged;
    std::function<void(double width)> onSavedWidthReported;
    std::function<void(bool expanded)> onReviewExpandedChanged;
    std::function<void(bool available)> onAvailabilityChanged;
    std::function<void(const QUrl& url)> onOpenLink;
    std::function<void()> onAuthExpired;
    std::function<void()> onAccountDeleted;
    /// Flips the workspace between docked and floating; without it the header has no dock button.
    std::function<void()> onToggleDocked;
};

/// The assistant panel as the workspace drives it; its view binds to the object itself.
class AiSidebarPanel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// Applies new inputs in order: theme, mode, then wantOpen.
    virtual void setInputs(const AiSidebarInputs& inputs) = 0;
    virtual const AiSidebarInputs& inputs() const = 0;
    /// Tells the page the width the user settled on.
    virtual void setWidth(double width) = 0;
    /// Ends the panel: later page events and results are dropped.
    virtual void dispose() = 0;
};

/// Builds the workspace's one assistant panel.
using AiSidebarPanelFactory =
    std::function<std::unique_ptr<AiSidebarPanel>(AiSidebarInputs inputs, AiSidebarCallbacks callbacks)>;

} // namespace vantorel
