#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace vantorel {

/// What a pane's tab bar shows of one tab.
struct WorkspaceTabRow
{
    QString id;
    QString title;
    bool loading = false;
    QString sessionLabel;
    QString sessionEmail;
    QString sessionColour;
    QString icon;
    bool isWebTab = true;
    bool canRefresh = true;

    friend bool operator==(const WorkspaceTabRow&, const WorkspaceTabRow&) = default;
};

/// The tabs of one pane's bar as a list model for its view: a new list is applied as the
/// removals, moves, insertions and changed rows that lead to it, so delegates of tabs that
/// stay are kept.
class WorkspaceTabListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TabIdRole = Qt::UserRole + 1,
        TitleRole,
        LoadingRole,
        SessionLabelRole,
        SessionEmailRole,
        SessionColourRole,
        IconRole,
        IsWebTabRole,
        CanRefreshRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<WorkspaceTabRow>& rows() const { return m_rows; }
    /// Tab ids are unique within `rows`.
    void setRows(const QList<WorkspaceTabRow>& rows);

signals:
    void countChanged();

private:
    int indexOf(const QString& id, int from) const;

    QList<WorkspaceTabRow> m_rows;
};

} // namespace vantorel
