#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

class AssetControlWorkspace;
struct AssetControlCategories;

/// What the browser's header, toolbars and more menu show and do: each control reads the
/// workspace and calls one of its operations; none keeps anything of its own.
class AssetControlToolbarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspace WRITE setWorkspace NOTIFY changed)
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)
    /// Loaded without a failure and without a dialog over it.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)
    Q_PROPERTY(bool canAddTag READ canAddTag NOTIFY changed)
    Q_PROPERTY(bool hierarchyVisible READ hierarchyVisible NOTIFY changed)
    Q_PROPERTY(bool showInspector READ showInspector NOTIFY changed)
    Q_PROPERTY(bool tableView READ tableView NOTIFY changed)
    Q_PROPERTY(bool compactCards READ compactCards NOTIFY changed)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY changed)
    Q_PROPERTY(bool favouritesBusy READ favouritesBusy NOTIFY changed)
    Q_PROPERTY(QString favouritesTip READ favouritesTip NOTIFY changed)
    Q_PROPERTY(bool viewMapEnabled READ viewMapEnabled NOTIFY changed)
    Q_PROPERTY(bool preparingMap READ preparingMap NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool categoryShown READ categoryShown NOTIFY changed)
    Q_PROPERTY(QString categoryLabel READ categoryLabel NOTIFY changed)
    Q_PROPERTY(bool categoryActive READ categoryActive NOTIFY changed)
    Q_PROPERTY(QVariantList categoryEntries READ categoryEntries NOTIFY changed)
    Q_PROPERTY(bool sortShown READ sortShown NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(QString sortKey READ sortKey NOTIFY changed)
    Q_PROPERTY(QVariantList sortEntries READ sortEntries CONSTANT)
    Q_PROPERTY(bool densityShown READ densityShown NOTIFY changed)
    Q_PROPERTY(QVariantList scopeEntries READ scopeEntries NOTIFY changed)
    Q_PROPERTY(QString scopeKey READ scopeKey NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)
    Q_PROPERTY(QString loadedText READ loadedText NOTIFY changed)
    Q_PROPERTY(bool loadedTicked READ loadedTicked NOTIFY changed)
    Q_PROPERTY(bool loadedTickEnabled READ loadedTickEnabled NOTIFY changed)

public:
    static constexpr int searchLimit = 120;

    explicit AssetControlToolbarState(QObject* parent = nullptr);

    QObject* workspace() const;
    void setWorkspace(QObject* workspace);
    bool wide() const { return m_wide; }
    void setWide(bool wide);

    bool ready() const;
    bool canCreate() const;
    bool canAddTag() const;
    bool hierarchyVisible() const;
    bool showInspector() const;
    bool tableView() const;
    bool compactCards() const;
    bool favouritesOnly() const;
    bool favouritesBusy() const;
    QString favouritesTip() const;
    bool viewMapEnabled() const;
    bool preparingMap() const;
    QString searchText() const;
    bool categoryShown() const;
    QString categoryLabel() const;
    bool categoryActive() const;
    QVariantList categoryEntries() const;
    bool sortShown() const;
    QString sortLabel() const { return sortLabelOf(sortKey()); }
    QString sortKey() const;
    QVariantList sortEntries() const;
    bool densityShown() const { return !(m_wide && tableView()); }
    QVariantList scopeEntries() const;
    QString scopeKey() const;
    QString scopeLabel() const;
    QString loadedText() const;
    bool loadedTicked() const;
    bool loadedTickEnabled() const;

    /// The sort menu's label of a key; "Sort" for a key it does not list.
    static QString sortLabelOf(const QString& key);
    /// The category menu's face for the filter `category`.
    static QString categoryLabelOf(const QString& category, const std::optional<AssetControlCategories>& loaded);
    /// "50 of 213 loaded · more available".
    static QString loadedTextOf(qsizetype loaded, std::optional<qint64> matching, bool more);
    /// The header's view actions show as icons when its width, at the text scale, is below 900.
    Q_INVOKABLE bool compactActions(double headerWidth) const;
    /// The more menu's entries in order, each {value, label, icon, key, enabled}.
    Q_INVOKABLE QVariantList moreEntries(bool openingWeb) const;

    Q_INVOKABLE void search(const QString& text);
    /// Escape from the search field.
    Q_INVOKABLE void escape();
    /// The search field reports its focus, which Escape reads.
    Q_INVOKABLE void setSearchFocused(bool focused);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void chooseScope(const QString& key);
    Q_INVOKABLE void chooseCategory(const QString& value);
    Q_INVOKABLE void chooseSort(const QString& key);
    Q_INVOKABLE void setTableView(bool table);
    Q_INVOKABLE void toggleInspector();
    Q_INVOKABLE void toggleDensity();
    Q_INVOKABLE void setHierarchyVisible(bool visible);
    Q_INVOKABLE void toggleFavouritesOnly();
    Q_INVOKABLE void openMapView();
    Q_INVOKABLE void refresh();
    /// Ticks exactly the loaded assets, or unticks every one.
    Q_INVOKABLE void tickLoaded(bool ticked);

signals:
    void changed();

private:
    QPointer<AssetControlWorkspace> m_workspace;
    bool m_wide = false;
};

} // namespace vantorel
