#pragma once

#include "core/keyed_list_model.h"

#include "asset_control/ui/asset_control_workspace_view.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class AssetControlWorkspace;
class Clock;

/// A filter in force, shown as a chip that removes it: "favourites", "search", "category" or
/// "status".
class AssetControlFilterChip
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER name)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString name;
    QString text;

    const QString& key() const { return name; }
    friend bool operator==(const AssetControlFilterChip&, const AssetControlFilterChip&) = default;
};

using AssetControlFilterChips = KeyedListModel<AssetControlFilterChip>;

/// The two bands above the asset collection: the fleet summary (trackers, installed, how fresh
/// the list is, whether live changes are connected) and the filters in force as removable chips.
class AssetControlSummaryState : public AssetControlWorkspaceView
{
    Q_OBJECT
    QML_ELEMENT
    /// The shell shows the summary band while any of its parts has something to say.
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY changed)
    /// "42 with tracker", "3 without tracker", "6 installed"; empty without a summary.
    Q_PROPERTY(QStringList facts READ facts NOTIFY changed)
    Q_PROPERTY(QString summaryError READ summaryError NOTIFY changed)
    Q_PROPERTY(QString freshness READ freshness NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool liveShown READ liveShown NOTIFY changed)
    Q_PROPERTY(bool liveConnected READ liveConnected NOTIFY changed)
    Q_PROPERTY(QObject* chips READ chips CONSTANT)
    Q_PROPERTY(bool clearAllShown READ clearAllShown NOTIFY changed)

public:
    explicit AssetControlSummaryState(QObject* parent = nullptr);
    ~AssetControlSummaryState() override;

    /// The source of now for the list's age; the system's unless a test hands its own.
    void setClock(Clock& clock);

    bool summaryShown() const;
    QStringList facts() const;
    QString summaryError() const;
    QString freshness() const;
    bool busy() const;
    bool liveShown() const;
    bool liveConnected() const;
    AssetControlFilterChips* chips() const { return m_chips.get(); }
    bool clearAllShown() const;

    /// Reloads the list's first page, the selected asset kept; nothing while a load runs.
    Q_INVOKABLE void refreshList();
    Q_INVOKABLE void removeChip(const QString& key);
    Q_INVOKABLE void clearAll();

signals:
    void changed();

private:
    void refresh() override;
    void followLiveUpdates();

    QMetaObject::Connection m_liveConnection;
    QPointer<QObject> m_live;
    Clock* m_clock;
    std::unique_ptr<AssetControlFilterChips> m_chips;
};

} // namespace vantorel
