#pragma once

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>

#include <QtQml/qqmlregistration.h>

namespace vantorel {

class MapView;

/// The shown cards as rows that keep their place while their card stays shown: a card that moves
/// or changes is the same row told of its change, so the item drawn for it (and a press on it)
/// lives on. Each row's one role, `tagCard`, is the shown entry.
class MapTagCardRows : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Takes `shown`, whose entry i stands for the card `keys[i]`.
    void sync(const QVariantList& shown, const QStringList& keys);

private:
    QVariantList m_cards;
    QStringList m_keys;
};

/// The tag cards the map draws: of the cards handed in, those whose box lies in the map's view
/// (with a margin), and of cards whose boxes would overlap, the first in drawing order (the
/// selected asset's first, then those a reader sees now), as a map's marker layer leaves
/// colliding symbols out. A fleet of many thousand tagged tools gives the view the few dozen
/// cards it can show instead of one item per place. Each shown entry is the card's map with
/// `index`, its place in `cards`.
class MapTagCards : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList cards READ cards WRITE setCards NOTIFY inputsChanged)
    /// A card's box, its bottom middle on the place.
    Q_PROPERTY(QSizeF cardSize READ cardSize WRITE setCardSize NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList shown READ shown NOTIFY shownChanged)
    /// The same cards as rows that stay while their card does: what the view draws from.
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)

public:
    explicit MapTagCards(QObject* parent = nullptr);

    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    const QVariantList& cards() const { return m_cards; }
    void setCards(const QVariantList& cards);
    QSizeF cardSize() const { return m_cardSize; }
    void setCardSize(QSizeF size);
    const QVariantList& shown() const { return m_shown; }
    QAbstractItemModel* rows() { return &m_rows; }

signals:
    void inputsChanged();
    void shownChanged();

private:
    void update();

    QPointer<MapView> m_map;
    QVariantList m_cards;
    QSizeF m_cardSize{210, 88};
    QVariantList m_shown;
    /// The indexes shown, to tell the view only of a change in them.
    QList<int> m_shownIndexes;
    MapTagCardRows m_rows;
    bool m_cardsChanged = false;
};

} // namespace vantorel
