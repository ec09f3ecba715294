#include "live_map/canvas/map_tag_cards.h"

#include "live_map/canvas/map_view.h"

#include <QHash>
#include <QMetaProperty>
#include <QRectF>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vantorel {

namespace {

// A card is a map of named values, or a value type with properties of the same names (a fleet
// hands over thousands of those, each far smaller than a map).
class CardFields
{
public:
    QVariant value(const QVariant& card, const char* name)
    {
        if (const QMetaObject* type = gadgetOf(card)) {
            const int at = indexOf(type, name);
            return at < 0 ? QVariant() : type->property(at).readOnGadget(card.constData());
        }
        return card.toMap().value(QLatin1StringView(name));
    }

    QVariant withIndex(const QVariant& card, int index)
    {
        if (const QMetaObject* type = gadgetOf(card)) {
            QVariant copy = card;
            if (const int at = indexOf(type, "index"); at >= 0)
                type->property(at).writeOnGadget(copy.data(), index);
            return copy;
        }
        QVariantMap map = card.toMap();
        map.insert(QStringLiteral("index"), index);
        return map;
    }

private:
    const QMetaObject* gadgetOf(const QVariant& card)
    {
        const QMetaType type = card.metaType();
        if (type != m_type) {
            m_type = type;
            m_gadget = type.flags().testFlag(QMetaType::IsGadget) ? type.metaObject() : nullptr;
            m_known.clear();
        }
        return m_gadget;
    }

    // By the name's address: callers pass literals.
    int indexOf(const QMetaObject* type, const char* name)
    {
        for (const auto& [known, at] : m_known)
            if (known == name)
                return at;
        const int at = type->indexOfProperty(name);
        m_known.emplace_back(name, at);
        return at;
    }

    QMetaType m_type;
    const QMetaObject* m_gadget = nullptr;
    std::vector<std::pair<const char*, int>> m_known;
};

} // namespace

int MapTagCardRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant MapTagCardRows::data(const QModelIndex& index, int role) const
{
    if (role != Qt::UserRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_cards.at(index.row());
}

QHash<int, QByteArray> MapTagCardRows::roleNames() const
{
    return {{Qt::UserRole, QByteArrayLiteral("tagCard")}};
}

void MapTagCardRows::sync(const QVariantList& shown, const QStringList& keys)
{
    Q_ASSERT(shown.size() == keys.size());
    // Row by row in the new order: a kept card is moved up to its place and told of its new
    // value, a new one goes in there; whatever is left below went out of view.
    for (qsizetype at = 0; at < keys.size(); ++at) {
        const qsizetype was = m_keys.indexOf(keys.at(at), at);
        if (was < 0) {
            beginInsertRows({}, int(at), int(at));
            m_keys.insert(at, keys.at(at));
            m_cards.insert(at, shown.at(at));
            endInsertRows();
            continue;
        }
        if (was != at) {
            beginMoveRows({}, int(was), int(was), {}, int(at));
            m_keys.move(was, at);
            m_cards.move(was, at);
            endMoveRows();
        }
        if (m_cards.at(at) != shown.at(at)) {
            m_cards[at] = shown.at(at);
            const QModelIndex changed = index(int(at));
            emit dataChanged(changed, changed, {Qt::UserRole});
        }
    }
    if (m_keys.size() > keys.size()) {
        beginRemoveRows({}, int(keys.size()), int(m_keys.size() - 1));
        m_keys.resize(keys.size());
        m_cards.resize(keys.size());
        endRemoveRows();
    }
}

MapTagCards::MapTagCards(QObject* parent)
    : QObject(parent)
{
    m_rows.setParent(this);
}

void MapTagCards::setMap(MapView* map)
{
    if (map == m_map)
        return;
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    if (m_map) {
        connect(m_map, &MapView::cameraChanged, this, &MapTagCards::update);
        connect(m_map, &QQuickItem::widthChanged, this, &MapTagCards::update);
        connect(m_map, &QQuickItem::heightChanged, this, &MapTagCards::update);
    }
    emit inputsChanged();
    update();
}

void MapTagCards::setCards(const QVariantList& cards)
{
    m_cards = cards;
    // The same indexes may now stand for other cards: the view takes the list anew.
    m_cardsChanged = true;
    emit inputsChanged();
    update();
}

void MapTagCards::setCardSize(QSizeF size)
{
    if (size == m_cardSize || !size.isValid())
        return;
    m_cardSize = size;
    emit inputsChanged();
    update();
}

void MapTagCards::update()
{
    QList<int> indexes;
    if (m_map && m_map->width() > 0 && m_map->height() > 0 && !m_cards.isEmpty()) {
        const double w = m_cardSize.width();
        const double h = m_cardSize.height();
        // A card comes in before it reaches the edge, so that a short pan does not make it pop.
        const QRectF reach = QRectF(0, 0, m_map->width(), m_map->height()).adjusted(-w, -h, w, 2 * h);
        struct Candidate
        {
            int index;
            int rank;
            QRectF box;
        };
        std::vector<Candidate> candidates;
        CardFields fields;
        for (int i = 0; i < m_cards.size(); ++i) {
            const QVariant& card = m_cards.at(i);
            const QPointF at = m_map->project(fields.value(card, "latitude").toDouble(),
                                              fields.value(card, "longitude").toDouble());
            if (!reach.contains(at))
                continue;
            const int rank = fields.value(card, "selected").toBool() ? 0
                : fields.value(card, "current").toBool()            ? 1
                                                                     : 2;
            candidates.push_back({i, rank, QRectF(at.x() - w / 2, at.y() - h, w, h)});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
        // Boxes already taken, by the grid cell of a card's size that holds their corner: a box
        // can only overlap those in the cells around its own.
        QHash<quint64, QList<QRectF>> taken;
        const auto cellOf = [&](QPointF p) {
            const auto x = qint32(std::floor(p.x() / w));
            const auto y = qint32(std::floor(p.y() / h));
            return (quint64(quint32(x)) << 32) | quint32(y);
        };
        for (const Candidate& c : candidates) {
            bool free = true;
            const auto x0 = qint32(std::floor(c.box.x() / w));
            const auto y0 = qint32(std::floor(c.box.y() / h));
            for (qint32 dx = -1; free && dx <= 1; ++dx)
                for (qint32 dy = -1; free && dy <= 1; ++dy) {
                    const auto it = taken.constFind((quint64(quint32(x0 + dx)) << 32) | quint32(y0 + dy));
                    if (it != taken.cend())
                        free = std::none_of(it->cbegin(), it->cend(), [&](const QRectF& box) { return box.intersects(c.box); });
                }
            // The selected asset's cards all show: they are what the person asked to see.
            if (!free && c.rank != 0)
                continue;
            taken[cellOf(c.box.topLeft())].append(c.box);
            indexes.append(c.index);
        }
        std::sort(indexes.begin(), indexes.end());
    }
    if (!m_cardsChanged && indexes == m_shownIndexes)
        return;
    m_cardsChanged = false;
    m_shownIndexes = indexes;
    m_shown.clear();
    m_shown.reserve(indexes.size());
    QStringList keys;
    keys.reserve(indexes.size());
    QHash<QString, int> seen;
    CardFields fields;
    for (int index : std::as_const(indexes)) {
        const QVariant& card = m_cards.at(index);
        m_shown.append(fields.withIndex(card, index));
        // A card is who it stands for; an asset seen at two places has two, told apart by order.
        const QString who = fields.value(card, "assetIds").toStringList().join(u'\n');
        keys.append(who + u'#' + QString::number(seen[who]++));
    }
    m_rows.sync(m_shown, keys);
    emit shownChanged();
}

} // namespace vantorel
