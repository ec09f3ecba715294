#pragma once

#include "core/keyed_list_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetControlWorkspace;

/// One entry of the card list: the asset's id only. What a card shows is read for the shown
/// cards alone (cardAt), so a page of 100,000 assets costs its ids.
class AssetControlCardKey
{
    Q_GADGET
    Q_PROPERTY(QString assetId MEMBER assetId)

public:
    QString assetId;
    const QString& key() const { return assetId; }
    friend bool operator==(const AssetControlCardKey&, const AssetControlCardKey&) = default;
};

struct AssetControlAsset;

/// The ids of a page's assets, in its order, as a list model.
class AssetControlCardKeys : public KeyedListModel<AssetControlCardKey>
{
public:
    /// Shows the ids of `items` (none for null); the same ids in the same order, the common case
    /// of every change of the workspace, change nothing.
    void show(const QList<AssetControlAsset>* items);
    /// The row of `assetId`, or -1.
    int indexOf(const QString& assetId) const;
};

/// What the asset collection shows over a workspace: which of loading, a failure, the empty
/// state, the table or the cards; the cards themselves; the floating selection bar's count and
/// bulk actions; the load-more row.
class AssetControlCollectionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY workspaceChanged)
    /// Cards even where the table would show (the list beside the asset page).
    Q_PROPERTY(bool cardsOnly READ cardsOnly WRITE setCardsOnly NOTIFY changed)
    /// "loading", "error", "empty", "table" or "cards".
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    /// The table is the chosen view, whatever the list is doing: it stays made while a search
    /// or filter reads the list again, rather than being made anew for every list.
    Q_PROPERTY(bool tableChosen READ tableChosen NOTIFY changed)
    Q_PROPERTY(QObject* cards READ cards CONSTANT)
    /// The failed list load's sentence.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    /// Each {key, icon, label}.
    Q_PROPERTY(QVariantList emptyActions READ emptyActions NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool compactCards READ compactCards NOTIFY changed)
    /// Raised whenever what a card shows may have changed.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(int listGeneration READ listGeneration NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(int tickRevision READ tickRevision NOTIFY selectionChanged)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool canMove READ canMove NOTIFY selectionChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY selectionChanged)
    /// Each {value, label}.
    Q_PROPERTY(QVariantList subscriptionOptions READ subscriptionOptions NOTIFY selectionChanged)
    Q_PROPERTY(bool listScrolled READ listScrolled NOTIFY listScrolledChanged)

public:
    explicit AssetControlCollectionState(QObject* parent = nullptr);
    ~AssetControlCollectionState() override;

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    bool cardsOnly() const { return m_cardsOnly; }
    void setCardsOnly(bool cards);

    QString mode() const;
    bool tableChosen() const;
    QObject* cards() const;
    AssetControlCardKeys& cardKeys() const { return *m_cards; }
    QString errorText() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString emptyIcon() const;
    QVariantList emptyActions() const;
    bool hasMore() const;
    bool loadingMore() const;
    bool compactCards() const;
    int revision() const { return m_revision; }
    int listGeneration() const { return m_listGeneration; }
    QString selectedId() const;
    int tickRevision() const { return m_tickRevision; }
    int checkedCount() const;
    bool canMove() const;
    bool canEdit() const;
    QVariantList subscriptionOptions() const;
    bool listScrolled() const { return m_listScrolled; }

    /// What the card at `index` of the list shows, at this moment.
    Q_INVOKABLE QVariantMap cardAt(int index) const;
    Q_INVOKABLE bool isTicked(const QString& assetId) const;
    Q_INVOKABLE void setTicked(const QString& assetId, bool ticked);
    Q_INVOKABLE void clearTicks();
    Q_INVOKABLE void select(const QString& assetId);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void runEmptyAction(const QString& key);
    /// Whether the card of `assetId` at `index` plays its entrance now: only the first eleven
    /// cards of a fresh list, each once.
    Q_INVOKABLE bool takeEntrance(const QString& assetId, int index);
    /// The list's scroll offset; the top shadow shows once it passes 4.
    Q_INVOKABLE void scrolledTo(double offset);
    /// The ticked assets' titles, one a line, on the clipboard.
    Q_INVOKABLE void copyTitles();
    Q_INVOKABLE QColor toneColour(const QString& tone, const QColor& muted) const;
    Q_INVOKABLE QColor readable(const QColor& colour, bool glass, bool dark) const;

signals:
    void workspaceChanged();
    void changed();
    void selectionChanged();
    void listScrolledChanged();
    /// A passing message for the tab's message bar.
    void message(const QString& text);
    /// The card at `index` should be scrolled into view (the arrow keys moved the selection).
    void reveal(int index);

private:
    void pageChanged();
    /// Notes a finished load, after which the first cards enter again.
    void followLoading();
    void rebuildCards();

    QPointer<AssetControlWorkspace> m_workspace;
    std::unique_ptr<AssetControlCardKeys> m_cards;
    /// The context of the connections to the workspace, replaced with it.
    std::unique_ptr<QObject> m_links;
    bool m_cardsOnly = false;
    bool m_listScrolled = false;
    int m_revision = 0;
    int m_tickRevision = 0;
    int m_listGeneration = 0;
    bool m_wasLoading = false;
    QSet<QString> m_entered;
};

} // namespace vantorel
