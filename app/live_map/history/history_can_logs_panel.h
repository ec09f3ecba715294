#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QAbstractListModel>
#include <QSet>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vantorel {

namespace history_panels {
/// A value as the CAN search reads it: maps as "{key: value, …}", lists as "[…]", texts without
/// quotes, numbers in their shortest exact form (a fraction keeps ".0"), null as "null".
QString searchText(const Json& value);
/// A text parsed as JSON, or the value itself, when that is an object; else an empty object.
Json decodedMap(const Json* value);
/// The lower-cased searchText() of each of the history's CAN records, in their order: what the
/// CANBUS log's search looks in. Pure, made on a few of the pool's threads.
QStringList canSearchTexts(const AssetHistory& history);
} // namespace history_panels

/// The CANBUS log panel's state: the loaded history's CAN messages that match the search, as
/// cards in history order. The list is a model, so only the cards on screen are ever made.
class HistoryCanLogsPanelState : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    /// The message of an empty list, else empty.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SubtitleRole, ExpandedRole, FieldsRole, NoFieldsRole, NearestRole };

    explicit HistoryCanLogsPanelState(QObject* parent = nullptr);

    /// A new history; its search texts are made on its first search.
    void setHistory(AssetHistory history);
    /// A new history with its canSearchTexts() already made.
    void setHistory(AssetHistory history, QStringList searchTexts);
    /// A new history whose canSearchTexts() are being made elsewhere: its records show at once,
    /// and a search says it is being worked out until setSearchTexts() hands them in.
    void setHistoryAwaitingSearch(AssetHistory history);
    /// The search texts of `history`; none reach another history. Empty when they could not be
    /// made: a search makes its own.
    void setSearchTexts(const AssetHistory& history, QStringList searchTexts);
    void setZone(const QTimeZone& zone);
    void setOnSelect(std::function<void(const AssetHistoryRecord&)> onSelect) { m_onSelect = std::move(onSelect); }

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QString emptyText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void toggleExpanded(int row);
    /// Another view was chosen: the search empties and every card closes.
    void forgetViewState();
    /// Selects the history record nearest the message of `row`.
    Q_INVOKABLE void showNearest(int row);

signals:
    void changed();

private:
    const AssetHistoryCanRecord& recordAt(int row) const;
    void rebuild();

    AssetHistory m_history;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::function<void(const AssetHistoryRecord&)> m_onSelect;
    QString m_query;
    /// Lower-cased search texts of the CAN records, made on the first search of a history.
    QStringList m_searchTexts;
    bool m_awaitingSearch = false;
    QList<qsizetype> m_matches;
    QSet<QString> m_expanded;
};

} // namespace vantorel
