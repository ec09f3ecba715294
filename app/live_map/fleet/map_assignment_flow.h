#pragma once

#include "live_map/fleet/map_assignment_picker.h"
#include "live_map/fleet/map_category_assignment.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

/// What the live map screen lends the assignment flow.
struct MapAssignmentFlowHost
{
    /// The asset-control client factory; without it no flow starts.
    AssetControlRepositoryFactory createRepository;
    /// The screen is active and neither switching client nor needing a new sign-in.
    std::function<bool()> actionsAvailable;
    /// Account, client, favourites scope and all-clients view, as one text.
    std::function<QString()> scopeKey;
    /// Whether the screen still knows the asset.
    std::function<bool(const QString&)> assetKnown;
    /// The item the pickers open over (shown by a navigator).
    std::function<QQuickItem*()> context;
    std::function<void(const QString&)> message;
    /// Returns the app to sign-in; called once for the screen's life.
    std::function<void()> sessionExpired;
    /// Makes the session's category names known to the fleet.
    std::function<void(const QList<AssetControlCategory>&)> learnCategories;
    /// Whether the screen is active, for the reload after a change.
    std::function<bool()> active;
    /// Reloads the fleet after a change.
    std::function<QCoro::Task<>()> refresh;
};

/// Category and site assignment from the fleet panel: one flow at a time opens a session over
/// asset control, shows the picker (or adds one dropped category), saves through the session
/// while the fleet view that started it is current, reports the outcome and reloads the fleet.
/// A flow goes stale when the view moves on; its open picker then closes without a word.
class MapAssignmentFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// The assets of the running flow; their rows show progress.
    Q_PROPERTY(QStringList assetIds READ assetIds NOTIFY changed)

public:
    explicit MapAssignmentFlow(MapAssignmentFlowHost host, QObject* parent = nullptr);
    ~MapAssignmentFlow() override;

    bool busy() const { return m_busy; }
    QStringList assetIds() const { return m_assetIds; }
    /// A flow runs and the view that started it is still the current one.
    bool isCurrent() const;
    /// What an open picker listens to.
    MapAssignmentActive* notifier() { return &m_notifier; }
    /// Marks a flow whose view moved on as stale for good and publishes whether it is current;
    /// the screen calls it when its activity, scope or live data change.
    void sync();

    /// Opens the category picker for the assets, or with `addCategoryId` adds that category to
    /// the one asset, keeping its others.
    QCoro::Task<> setCategories(QStringList assetIds, std::optional<QString> addCategoryId = std::nullopt,
                                QString categoryName = {});
    /// Opens the site picker for the assets.
    QCoro::Task<> setSite(QStringList assetIds);

    /// Shows a failure: nothing for a changed account, the sign-in once for a lost session,
    /// the refusal's own sentence for other asset-control failures, `fallback` for the rest.
    void reportFailure(std::exception_ptr error,
                       const QString& fallback = QStringLiteral("Could not load categories. Please try again."));

signals:
    void changed();

private:
    enum class Kind {
        categories,
        site
    };
    struct Run;

    QCoro::Task<> runFlow(Kind kind, QStringList assetIds, std::optional<QString> addCategoryId,
                          QString categoryName);
    static QCoro::Task<> guardedSave(std::shared_ptr<Run> run, std::function<QCoro::Task<>()> edit);
    /// Starts a flow unless one runs or none may start; the scope key it started under.
    std::optional<QString> start(const QStringList& assetIds);
    void finish();
    void say(const QString& text);

    MapAssignmentFlowHost m_host;
    int m_generation = 0;
    bool m_busy = false;
    std::optional<QString> m_scope;
    QStringList m_assetIds;
    bool m_sessionExpiryReported = false;
    MapAssignmentActive m_notifier{false};
};

} // namespace vantorel
