#pragma once

#include "native_hub/native_hub_models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace vantorel {

class Clock;
class NativeHubApi;
class Timer;

/// The inbox's client filter dialog: "All clients" first, then the clients the account may see,
/// searched by name and loaded page by page. It finishes with the picked client (the one of id
/// "all" for "All clients"), or with none when cancelled.
class NativeNotificationClientPicker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QVariantList clients READ clientRows NOTIFY clientsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY clientsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool allSelected READ allSelected CONSTANT)
    Q_PROPERTY(bool showsNoMatches READ showsNoMatches NOTIFY clientsChanged)

public:
    static constexpr std::chrono::milliseconds typingDebounce{250};
    static constexpr int maxSearchLength = 120;

    /// The client that stands for all of them.
    static NativeNotificationClient allClients();

    /// `clock` and `api` are not owned and must outlive the picker. With `initialPage` (the
    /// inbox's first page for an empty search) nothing is asked at opening.
    NativeNotificationClientPicker(Clock& clock, NativeHubApi& api, std::optional<QString> selectedClientId,
                                   std::optional<NativeNotificationClientsPage> initialPage,
                                   QObject* parent = nullptr);
    ~NativeNotificationClientPicker() override;

    QString search() const { return m_search; }
    /// Every edit of the search field.
    void setSearch(const QString& text);
    const QList<NativeNotificationClient>& loadedClients() const { return m_clients; }
    /// [{id, name, selected}]
    QVariantList clientRows() const;
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_nextOffset.has_value(); }
    const std::optional<int>& nextOffset() const { return m_nextOffset; }
    QString error() const { return m_error.value_or(QString()); }
    bool allSelected() const { return !m_selectedClientId.has_value(); }
    bool showsNoMatches() const { return !m_loading && m_clients.isEmpty() && !m_error; }
    bool isClosed() const { return m_closed; }

    Q_INVOKABLE void retry() { startLoad(false); }
    Q_INVOKABLE void loadMore() { startLoad(true); }
    Q_INVOKABLE void pickAll();
    Q_INVOKABLE void pick(const QString& clientId);
    /// "Cancel" or a dismissal.
    Q_INVOKABLE void cancel();
    /// Drops every result still on its way; finishes with none unless it has finished.
    void close();

    QCoro::Task<> load(bool more = false);

signals:
    void searchChanged();
    void clientsChanged();
    void loadingChanged();
    void errorChanged();
    /// Once: the picked client, or none.
    void finished(const std::optional<vantorel::NativeNotificationClient>& client);

private:
    void startLoad(bool more);
    void finish(std::optional<NativeNotificationClient> client);

    Clock& m_clock;
    NativeHubApi& m_api;
    std::optional<QString> m_selectedClientId;
    QString m_search;
    QList<NativeNotificationClient> m_clients;
    std::optional<int> m_nextOffset;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    Timer* m_debounce = nullptr;
    bool m_closed = false;
};

} // namespace vantorel

Q_DECLARE_METATYPE(std::optional<vantorel::NativeNotificationClient>)
