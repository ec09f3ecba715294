#pragma once

#include "asset_control/asset_control_scope.h"
#include "asset_control/ui/asset_control_collection_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class AssetControlWorkspace;
struct AssetControlAsset;

/// The fleet table over a workspace: its rows (read for the shown rows alone), its own visible
/// columns and density, which it saves with the view settings, the header's sorting, the ticks
/// of loaded assets with their copy, and the column order being arranged.
class AssetControlFleetTableState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* workspace READ workspaceObject WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
    /// Each {name, label, width, sortKey}, in order.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY columnsChanged)
    /// Every column in declaration order, each {name, label, shown}.
    Q_PROPERTY(QVariantList columnOptions READ columnOptions NOTIFY columnsChanged)
    /// The tick and reference/name columns and the visible ones.
    Q_PROPERTY(int gridWidth READ gridWidth NOTIFY columnsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY compactChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY compactChanged)
    Q_PROPERTY(bool sortable READ sortable NOTIFY changed)
    Q_PROPERTY(QString sort READ sort NOTIFY changed)
    /// Each {key, label}.
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QString loadedText READ loadedText NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(int tickRevision READ tickRevision NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    /// The select-loaded box: 0 unticked, 1 mixed, 2 ticked (as Qt.CheckState).
    Q_PROPERTY(int loadedCheckState READ loadedCheckState NOTIFY selectionChanged)
    /// The columns of the order being arranged, each {name, label}.
    Q_PROPERTY(QVariantList draftColumns READ draftColumns NOTIFY draftChanged)

public:
    explicit AssetControlFleetTableState(QObject* parent = nullptr);
    ~AssetControlFleetTableState() override;

    QObject* workspaceObject() const;
    void setWorkspace(QObject* workspace);
    QObject* rows() const;
    AssetControlCardKeys& rowKeys() const { return *m_rows; }

    QVariantList columns() const;
    const QList<AssetControlFleetColumn>& shownColumns() const { return m_columns; }
    QVariantList columnOptions() const;
    int gridWidth() const;
    bool compact() const { return m_compact; }
    double textScale() const { return m_textScale; }
    void setTextScale(double scale);
    /// 64 compact, else 80, times the text scale (never below 1).
    double rowHeight() const;
    bool sortable() const;
    QString sort() const;
    static QVariantList sortOptions();
    QString loadedText() const;
    bool hasMore() const;
    bool loadingMore() const;
    QString error() const;
    int revision() const { return m_revision; }
    QString selectedId() const;
    int tickRevision() const { return m_tickRevision; }
    int selectedCount() const;
    QString selectionText() const;
    int loadedCheckState() const;
    QVariantList draftColumns() const;
    const QList<AssetControlFleetColumn>& draft() const { return m_draft; }

    /// The cells of the row at `index`, at this moment.
    Q_INVOKABLE QVariantMap rowAt(int index) const;
    Q_INVOKABLE bool isTicked(const QString& assetId) const;
    Q_INVOKABLE void toggle(const QString& assetId, bool ticked);
    /// Ticks every loaded asset, or none.
    Q_INVOKABLE void toggleLoaded(bool all);
    /// The select-loaded box was changed.
    Q_INVOKABLE void changeLoaded();
    Q_INVOKABLE void open(const QString& assetId);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void sortBy(const QString& sortKey);
    Q_INVOKABLE void chooseSort(const QString& sortKey);
    /// 0 no arrow, 1 up (ascending), 2 down.
    Q_INVOKABLE int sortArrow(const QString& sortKey) const;
    Q_INVOKABLE QString sortTooltip(const QString& label, const QString& sortKey) const;
    /// Hides a shown column, else shows it at the right end.
    Q_INVOKABLE void toggleColumn(const QString& name);
    Q_INVOKABLE void toggleCompact();
    /// Copies the ticked assets' references or ("serial") serial numbers.
    Q_INVOKABLE void copySelection(const QString& kind);
    Q_INVOKABLE void beginArrange();
    Q_INVOKABLE void moveDraft(int from, int to);
    Q_INVOKABLE void resetDraft();
    Q_INVOKABLE void applyDraft();

signals:
    void workspaceChanged();
    void changed();
    void selectionChanged();
    void columnsChanged();
    void compactChanged();
    void draftChanged();
    void message(const QString& text);
    /// The row at `index` should be scrolled into view (the arrow keys moved the selection).
    void reveal(int index);
    /// The rows are those of a new list, to be shown from its top.
    void rowsReplaced();

private:
    void pageChanged();
    void saveColumns();
    const QList<AssetControlAsset>* items() const;

    QPointer<AssetControlWorkspace> m_workspace;
    std::unique_ptr<AssetControlCardKeys> m_rows;
    std::unique_ptr<QObject> m_links;
    QList<AssetControlFleetColumn> m_columns;
    QList<AssetControlFleetColumn> m_draft;
    bool m_compact = false;
    double m_textScale = 1;
    int m_revision = 0;
    /// The rows are those of a list that is being read again.
    bool m_rowsStale = false;
    int m_tickRevision = 0;
};

} // namespace vantorel
