#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QPointF>
#include <QString>

#include <vector>

namespace vantorel {

/// The marker labels shown, one row per label, for the view's repeater. A new layout keeps the
/// rows of labels still shown and only moves them, so a pan redraws no label item.
class MapLabelModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        keyRole = Qt::UserRole + 1,
        textRole,
        xRole,
        yRole,
    };

    struct Label
    {
        QString key;
        QString text;
        QPointF point; // the marker's screen centre
        bool operator==(const Label&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The labels of a new layout: rows of labels gone are removed, new ones appended, the
    /// others changed in place.
    void update(std::vector<Label> labels);
    const std::vector<Label>& labels() const { return m_rows; }

private:
    std::vector<Label> m_rows;
};

} // namespace vantorel
