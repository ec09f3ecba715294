#pragma once

#include "core/json.h"
#include "core/keyed_list_model.h"
#include "prestart_screens/overview/asset_prestart_history_readers.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace vantorel {

class PrestartAnswersScreenState;
class PrestartMediaReader;
class Route;

/// The sentence an asset history page shows for a failed read.
QString assetHistoryFailureSentence(const std::exception_ptr& failure);

/// One tile of the asset history list as its view reads it, keyed by the entry's id.
class AssetHistoryTileRow
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString colour MEMBER colour)
    Q_PROPERTY(bool warning MEMBER warning)
    Q_PROPERTY(QString operatorName MEMBER operatorName)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QStringList notes MEMBER notes)

public:
    qint64 id = 0;
    QString label;
    QString colour;
    bool warning = false;
    QString operatorName;
    QString summary;
    QStringList notes;

    /// The row of a tile as AssetPrestartHistoryScreen::tile() gives it.
    static AssetHistoryTileRow of(const QVariantMap& tile);
    qint64 key() const { return id; }
    bool operator==(const AssetHistoryTileRow&) const = default;
};

/// The tiles shown; a later page is inserted under them, so the list stays where it was.
class AssetHistoryTileModel : public KeyedListModel<AssetHistoryTileRow>
{
    Q_OBJECT

public:
    using KeyedListModel::KeyedListModel;
};

/// The pre-starts of one asset by every operator, newest first, page by page, as the platform
/// records them; each entry opens its full record. Reads only through the readers it is given.
class AssetPrestartHistoryScreen : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("navigation/route.h")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    /// One map per entry: "id", "label", "colour", "warning", "operatorName", "summary", "notes".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed FINAL)
    /// The same tiles as a list model, for the view.
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    /// The sentence of the last failure; empty when there is none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed FINAL)
    Q_PROPERTY(bool showLoadMore READ showLoadMore NOTIFY changed FINAL)
    /// The route that holds the list; an entry's detail is pushed on its navigator.
    Q_PROPERTY(vantorel::Route* route READ route WRITE setRoute NOTIFY routeChanged FINAL)

public:
    static constexpr int pageSize = 25;

    AssetPrestartHistoryScreen(qint64 assetId, QString title, AssetPrestartHistoryReaders readers,
                               PrestartScreenServices services, QObject* parent = nullptr);
    ~AssetPrestartHistoryScreen() override;

    QString title() const { return m_title; }
    QVariantList entries() const { return m_tiles; }
    AssetHistoryTileModel* rowModel() const { return m_rows; }
    bool loading() const { return m_loading; }
    QString errorText() const;
    bool showEmpty() const { return !m_loading && !m_error && m_entries.empty(); }
    bool showLoadMore() const { return !m_loading && !m_error && !m_entries.empty() && m_nextCursor.has_value(); }
    Route* route() const;
    void setRoute(Route* route);
    /// The entry objects shown, in the order received.
    const std::vector<Json>& entryObjects() const { return m_entries; }
    std::optional<QString> nextCursor() const { return m_nextCursor; }
    int generation() const { return m_generation; }

    /// From the first page: on open, the refresh button, a pull-down and Retry.
    Q_INVOKABLE void load();
    /// The page after the last one ("Load more").
    Q_INVOKABLE void loadMore();
    /// Opens the detail of the entry at `index`.
    Q_INVOKABLE void openEntry(int index);
    /// Rebuilt with another asset or page reader: loads again from the first page.
    void update(qint64 assetId, AssetPrestartHistoryReaders readers);
    /// Completes when the run it started has ended (or was superseded).
    QCoro::Task<> loadNow(bool more);

    /// The tile of one entry as the list shows it.
    static QVariantMap tile(const Json& entry);
    /// Day/month/year hour:minute, local, all padded; empty when unreadable.
    static QString when(const QString& text);

signals:
    void changed();
    void routeChanged();

private:
    void appendPage(const Json& page, const std::optional<QString>& sent);
    void showTiles();

    qint64 m_assetId;
    QString m_title;
    AssetPrestartHistoryReaders m_readers;
    PrestartScreenServices m_services;
    std::vector<Json> m_entries;
    QVariantList m_tiles;
    AssetHistoryTileModel* m_rows = nullptr;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_receivedCursors;
    bool m_loading = true;
    std::exception_ptr m_error;
    int m_generation = 0;
    bool m_closed = false;
    QPointer<Route> m_route;
};

/// One entry of an asset's pre-start history, loaded by its id and shown read-only.
class AssetPrestartHistoryDetailScreen : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("prestart_screens/answers/prestart_answers_screen.h")
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed FINAL)
    /// The record as a map, and as JSON text, for the answers view.
    Q_PROPERTY(QVariantMap record READ record NOTIFY changed FINAL)
    Q_PROPERTY(QString recordJson READ recordJson NOTIFY changed FINAL)
    /// The answers view of the record, with its photos and signature read through loadMedia.
    Q_PROPERTY(vantorel::PrestartAnswersScreenState* answers READ answers CONSTANT FINAL)

public:
    AssetPrestartHistoryDetailScreen(qint64 assetId, qint64 prestartId, AssetPrestartHistoryReaders readers,
                                     PrestartScreenServices services, QObject* parent = nullptr);
    ~AssetPrestartHistoryDetailScreen() override;

    bool loading() const { return m_loading; }
    QString errorText() const;
    bool hasRecord() const { return m_record.has_value(); }
    QVariantMap record() const;
    QString recordJson() const;
    const std::optional<Json>& recordObject() const { return m_record; }
    const AssetPrestartHistoryReaders& readers() const { return m_readers; }
    qint64 prestartId() const { return m_prestartId; }
    PrestartAnswersScreenState* answers() const { return m_answers; }

    /// On open and by Retry.
    Q_INVOKABLE void load();
    /// Rebuilt with another asset, entry or detail reader: loads again.
    void update(qint64 assetId, qint64 prestartId, AssetPrestartHistoryReaders readers);
    QCoro::Task<> loadNow();

signals:
    void changed();

private:
    qint64 m_assetId;
    qint64 m_prestartId;
    AssetPrestartHistoryReaders m_readers;
    PrestartScreenServices m_services;
    std::optional<Json> m_record;
    bool m_loading = true;
    std::exception_ptr m_error;
    int m_generation = 0;
    bool m_closed = false;
    PrestartMediaReader* m_media = nullptr;
    PrestartAnswersScreenState* m_answers = nullptr;
};

} // namespace vantorel
