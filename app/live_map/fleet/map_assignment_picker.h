#pragma once

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_models.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QQuickItem;

namespace vantorel {

class Route;

/// Whether the fleet view that started an assignment is still the current one. The live map
/// screen owns it and turns it off when the view changes, when the flow ends, or when the
/// session was lost; an open picker then closes without a word.
class MapAssignmentActive : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit MapAssignmentActive(bool active = true, QObject* parent = nullptr)
        : QObject(parent)
        , m_active(active)
    { }

    bool active() const { return m_active; }
    void setActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        emit activeChanged();
    }

signals:
    void activeChanged();

private:
    bool m_active;
};

namespace map_assignment_picker {

/// "client / customer / site" without empty parts; "Site #<id>" for a site without a name.
QString siteLabel(const AssetControlSite& site);
/// The search text trimmed, lower-cased and split at white space; one empty part when empty.
QStringList queryParts(const QString& search);
/// Whether the lower-cased `text` holds every part, in any order.
bool matches(const QString& text, const QStringList& parts);

} // namespace map_assignment_picker

/// What the category and site pickers share: the search, the saving, failed and closing
/// states, the error text and the close when the fleet view that opened them moves on.
class MapAssignmentPickerState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString searchLabel READ searchLabel CONSTANT)
    Q_PROPERTY(QString clearSearchTip READ clearSearchTip CONSTANT)
    Q_PROPERTY(QString progressLabel READ progressLabel CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    /// Each row: "id", "label" and "checked".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString applyText READ applyText NOTIFY changed)
    /// False once closing or while the fleet view is not current: the picker draws nothing.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    ~MapAssignmentPickerState() override;

    virtual QString title() const = 0;
    virtual QString explanation() const = 0;
    virtual QString searchLabel() const = 0;
    virtual QString clearSearchTip() const = 0;
    virtual QString progressLabel() const = 0;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    virtual QVariantList rows() const = 0;
    virtual QString emptyText() const = 0;
    bool saving() const { return m_saving; }
    bool failed() const { return m_failed; }
    bool closing() const { return m_closing; }
    QString errorText() const { return m_errorText; }
    virtual bool canApply() const { return !m_saving && !m_failed; }
    QString applyText() const;
    bool shown() const { return !m_closing && isActive(); }

    Q_INVOKABLE void clearSearch();
    /// Runs the apply operation with the choice; does nothing while saving, after a failure,
    /// while closing or while the fleet view is not current.
    Q_INVOKABLE void apply();
    /// Closes without a result; refused while saving.
    Q_INVOKABLE void cancel();

    /// Moves the picker to another notifier; closes when that one is off.
    void setActive(MapAssignmentActive* active);
    /// Where the picker's dialog sits, and what removes it after the frame when the fleet view
    /// moves on (the opener then receives nothing).
    void setRoute(Route* route);
    /// What removes the dialog once the closing flag is set; called at most once, at once
    /// when the picker is closing already.
    void setCloser(std::function<void()> closer);
    /// What the dialog closed with after a successful apply.
    const QVariant& result() const { return m_result; }

signals:
    void changed();

protected:
    MapAssignmentPickerState(int assetCount, MapAssignmentActive* active, QObject* parent);

    int assetCount() const { return m_assetCount; }
    QStringList parts() const { return map_assignment_picker::queryParts(m_searchText); }
    bool isActive() const { return m_active && m_active->active(); }
    /// The choice as the apply operation takes it, and the operation.
    virtual QVariant choice() const = 0;
    virtual QCoro::Task<> runApply(QVariant choice) = 0;
    /// The hint under an asset-control refusal and the sentence for any other failure.
    virtual QString hintFor(const AssetControlException& error) const = 0;
    virtual QString unconfirmed() const = 0;

private:
    QCoro::Task<> applyNow();
    void activeChanged();
    void scheduleClose();

    int m_assetCount;
    QPointer<MapAssignmentActive> m_active;
    QMetaObject::Connection m_activeConnection;
    QPointer<Route> m_route;
    std::function<void()> m_closer;
    QString m_searchText;
    bool m_saving = false;
    bool m_failed = false;
    bool m_closing = false;
    QString m_errorText;
    QVariant m_result;
};

/// The "Set categories for …" dialog's state: the offered categories in their order, ticked
/// by check box, applied as one list in the order chosen.
class MapCategoryPickerState : public MapAssignmentPickerState
{
    Q_OBJECT
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool canClearAll READ canClearAll NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)

public:
    using Apply = std::function<QCoro::Task<>(QStringList)>;

    MapCategoryPickerState(QList<AssetControlCategory> categories, const QStringList& selectedAtStart,
                           int assetCount, Apply apply, MapAssignmentActive* active, QObject* parent = nullptr);

    QString title() const override;
    QString explanation() const override;
    QString searchLabel() const override { return QStringLiteral("Search categories"); }
    QString clearSearchTip() const override { return QStringLiteral("Clear category search"); }
    QString progressLabel() const override { return QStringLiteral("Saving categories"); }
    QVariantList rows() const override;
    QString emptyText() const override;
    QString selectedText() const;
    bool canClearAll() const { return !saving() && !m_selected.isEmpty(); }
    /// The uncategorised warning while nothing is chosen.
    QString warningText() const;
    const QStringList& selected() const { return m_selected; }

    Q_INVOKABLE void setChecked(const QString& id, bool checked);
    Q_INVOKABLE void clearAll();

protected:
    QVariant choice() const override { return m_selected; }
    QCoro::Task<> runApply(QVariant choice) override;
    QString hintFor(const AssetControlException& error) const override;
    QString unconfirmed() const override;

private:
    QList<AssetControlCategory> m_categories;
    QStringList m_selected;
    Apply m_apply;
};

/// The "Set site for …" dialog's state: the offered sites by label, one chosen.
class MapSitePickerState : public MapAssignmentPickerState
{
    Q_OBJECT
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)

public:
    using Apply = std::function<QCoro::Task<>(QString)>;

    MapSitePickerState(QList<AssetControlSite> sites, const std::optional<QString>& currentSiteId, int assetCount,
                       Apply apply, MapAssignmentActive* active, QObject* parent = nullptr);

    QString title() const override;
    QString explanation() const override;
    QString searchLabel() const override { return QStringLiteral("Search client, customer or site"); }
    QString clearSearchTip() const override { return QStringLiteral("Clear site search"); }
    QString progressLabel() const override { return QStringLiteral("Saving site assignment"); }
    QVariantList rows() const override;
    QString emptyText() const override;
    bool canApply() const override { return MapAssignmentPickerState::canApply() && !m_selected.isEmpty(); }
    QString selectedId() const { return m_selected; }

    /// Ignored while saving.
    Q_INVOKABLE void choose(const QString& id);

protected:
    QVariant choice() const override { return m_selected; }
    QCoro::Task<> runApply(QVariant choice) override;
    QString hintFor(const AssetControlException& error) const override;
    QString unconfirmed() const override;

private:
    QList<AssetControlSite> m_sites;
    QString m_selected;
    Apply m_apply;
};

/// Shows the category picker as a modal dialog over `context` (an item shown by a navigator)
/// that a tap outside does not close; the chosen ids after a successful apply, else none.
QCoro::Task<std::optional<QStringList>> showMapCategoryPicker(QQuickItem* context,
                                                              QList<AssetControlCategory> categories,
                                                              QStringList selectedAtStart, int assetCount,
                                                              MapCategoryPickerState::Apply apply,
                                                              MapAssignmentActive* active);
/// Shows the site picker the same way; the chosen site id after a successful apply, else none.
QCoro::Task<std::optional<QString>> showMapSitePicker(QQuickItem* context, QList<AssetControlSite> sites,
                                                      std::optional<QString> currentSiteId, int assetCount,
                                                      MapSitePickerState::Apply apply, MapAssignmentActive* active);

} // namespace vantorel
