#pragma once

#include "core/keyed_list_model.h"
#include "native_hub/native_hub_models.h"
#include "native_hub/native_notification_statistics.h"
#include "native_hub/native_statistics_sections.h"
#include "navigation/route.h"
#include "prestart/ui/asset_date_range_picker.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace vantorel {

class Clock;
class MessageBarHost;
class NativeHubActiveFlag;
class NativeHubApi;

/// What the statistics page closes with when a timeline event's "Locate" or "History" is
/// picked: the action, the event's asset name and when it happened.
struct NativeStatisticsNavigation
{
    NativeHubAction action;
    QString assetName;
    QDateTime occurredAt;
};

/// One event of the statistics timeline as its row shows it.
struct NativeStatisticsTimelineRow
{
    Q_GADGET
    Q_PROPERTY(QString itemId MEMBER itemId)
    Q_PROPERTY(QString assetName MEMBER assetName)
    Q_PROPERTY(QString occurredLine MEMBER occurredLine)
    Q_PROPERTY(QString recordedLine MEMBER recordedLine)
    /// Empty without a provider-accepted time.
    Q_PROPERTY(QString acceptedLine MEMBER acceptedLine)
    Q_PROPERTY(QString body MEMBER body)
    /// {"index" (into the item's actions), "kind", "label", "icon"} for its map and history actions.
    Q_PROPERTY(QVariantList buttons MEMBER buttons)
    /// The load the row was made in; its buttons hand it back.
    Q_PROPERTY(int generation MEMBER generation)

public:
    QString itemId;
    QString assetName;
    QString occurredLine;
    QString recordedLine;
    QString acceptedLine;
    QString body;
    QVariantList buttons;
    int generation = 0;

    const QString& key() const { return itemId; }
    bool operator==(const NativeStatisticsTimelineRow&) const = default;
};

class NativeStatisticsTimelineModel : public KeyedListModel<NativeStatisticsTimelineRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics screen.")

public:
    using KeyedListModel::KeyedListModel;
};

/// The sentences of a failed statistics load.
namespace native_statistics_failure {

inline constexpr QStringView couldNotLoad = u"Alert statistics could not load. Check your connection and try again.";
inline constexpr QStringView unavailable =
    u"This alert may no longer be available, or this server needs a statistics update.";
inline constexpr QStringView signInChanged = u"Your sign-in changed. Reopen Notifications.";
inline constexpr QStringView notPermitted = u"These statistics are no longer available for this account or client.";
inline constexpr QStringView rangeRefused = u"This statistics range is unavailable. Choose at most 90 calendar days.";
inline constexpr QStringView nonadvancing = u"Nonadvancing statistics timeline.";
inline constexpr QStringView tooManyDays = u"Choose at most 90 calendar days.";

/// The sentence for a failure; `final` tells whether it ends what was loaded.
QString sentence(const std::exception_ptr& error, bool* final);

} // namespace native_statistics_failure

/// The statistics page of one alert: the filters ("Explore this alert") and the query they
/// build, the loads with their generations and the timeline's earlier pages, the failure
/// states, the custom range, and closing, by a timeline action or when its opener's flag turns
/// false. The content of a loaded reply is `sections`.
///
/// Everything is applied only while the page exists, its `active` flag is true, its generation
/// is the one a load began under and its hub client is the same object.
class NativeNotificationStatisticsScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the inbox.")
    Q_PROPERTY(QString clientLabel READ clientLabel NOTIFY inputsChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(bool closed READ isClosed NOTIFY activeChanged)
    /// {"key", "label", "value" (the current one), "entries": [{"value", "text"}]} of the four controls.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY selectionChanged)
    Q_PROPERTY(QString timezoneLine READ timezoneLine NOTIFY selectionChanged)
    /// The clock's caveat; empty for occurrence time.
    Q_PROPERTY(QString clockNote READ clockNote NOTIFY selectionChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadStateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadStateChanged)
    Q_PROPERTY(QString moreError READ moreError NOTIFY loadStateChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY loadStateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY loadStateChanged)
    /// "Load earlier events", "Loading…" while they load.
    Q_PROPERTY(QString moreText READ moreText NOTIFY loadStateChanged)
    /// None until a reply is loaded.
    Q_PROPERTY(vantorel::NativeStatisticsSections* sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QAbstractItemModel* timeline READ timeline CONSTANT)
    Q_PROPERTY(vantorel::AssetDateRangePicker* picker READ picker CONSTANT)

public:
    struct Inputs
    {
        /// Not owned; the inbox's client. Results are kept only while it is the same object.
        NativeHubApi* api = nullptr;
        NativeNotificationStatisticsAction statisticsAction;
        /// The inbox's client filter, "all" without one.
        QString clientId = QStringLiteral("all");
        QString clientLabel = QStringLiteral("All clients");
        /// Owned by the inbox; false once what the page shows no longer holds for it.
        QPointer<NativeHubActiveFlag> active;
    };

    static constexpr int timelineLimit = 20;
    static constexpr int maxDays = 90;

    /// Starts the first load. `clock` gives today when no reply has named one; `messages` shows
    /// the refused range (may be none).
    NativeNotificationStatisticsScreen(Clock& clock, Inputs inputs, MessageBarHost* messages = nullptr,
                                       QObject* parent = nullptr);
    ~NativeNotificationStatisticsScreen() override;

    /// New inputs from the inbox: another event, client or hub client starts over.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    /// The route that holds the page, when it is placed and whenever its surroundings change.
    void setRoute(Route* route);
    Route* route() const { return m_route; }

    QString clientLabel() const { return m_inputs.clientLabel; }
    bool isActive() const;
    bool isClosed() const { return m_closed; }
    QVariantList choices() const;
    QString timezoneLine() const;
    QString clockNote() const;
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    QString error() const { return m_error.value_or(QString()); }
    QString moreError() const { return m_moreError.value_or(QString()); }
    bool canLoadMore() const { return m_cursor.has_value(); }
    bool refreshEnabled() const { return !m_loading; }
    QString moreText() const;
    NativeStatisticsSections* sections() const { return m_sections; }
    QAbstractItemModel* timeline() const;
    AssetDateRangePicker* picker() const { return m_picker; }

    const QString& scope() const { return m_scope; }
    const QString& range() const { return m_range; }
    const QString& clock() const { return m_clock; }
    int repeatGapMinutes() const { return m_repeatGapMinutes; }
    const std::optional<QString>& timezone() const { return m_timezone; }
    const std::optional<QString>& from() const { return m_from; }
    const std::optional<QString>& to() const { return m_to; }
    const std::optional<NativeNotificationStatistics>& statistics() const { return m_statistics; }
    const QList<NativeStatisticsTimelineItem>& timelineItems() const { return m_timeline; }
    int generation() const { return m_generation; }

    /// The query of a load; `before` is the timeline cursor of an earlier page.
    NativeStatisticsQuery query(const std::optional<QString>& before) const;

    /// Picks `value` of the control `key` ("stats-scope", "stats-range", "stats-clock",
    /// "stats-repeat-gap"); the current entry too reloads.
    Q_INVOKABLE void choose(const QString& key, const QString& value);
    /// The refresh action and the main failure's "Try again": a fresh load.
    Q_INVOKABLE void refresh();
    /// "Load earlier events" and the timeline failure's "Try again".
    Q_INVOKABLE void loadMore();
    /// A timeline row's button: closes the page with that action while the row is still current.
    Q_INVOKABLE void openTimelineAction(const QString& itemId, int actionIndex, int rowGeneration);

signals:
    void inputsChanged();
    void activeChanged();
    void selectionChanged();
    void loadStateChanged();
    void sectionsChanged();

private:
    static QCoro::Task<> load(QPointer<NativeNotificationStatisticsScreen> self, bool more);
    bool appliesTo(int generation, const NativeHubApi* api) const;
    void rangeChanged(const QString& range);
    void openRangePicker();
    void activeFlagChanged();
    void subscribe(NativeHubActiveFlag* flag);
    void applyFailure(const std::exception_ptr& error, bool more);
    void clearLoaded();
    void rebuildTimeline();
    QDate endDate() const;

    Clock& m_time;
    Inputs m_inputs;
    QPointer<MessageBarHost> m_messages;
    QPointer<Route> m_route;
    QMetaObject::Connection m_activeConnection;
    AssetDateRangePicker* m_picker;
    NativeStatisticsTimelineModel* m_timelineModel;
    NativeStatisticsSections* m_sections = nullptr;

    std::optional<NativeNotificationStatistics> m_statistics;
    QList<NativeStatisticsTimelineItem> m_timeline;
    std::optional<QString> m_cursor;
    QSet<QString> m_seenCursors;
    QMap<QDateTime, QString> m_timeLabels;
    std::optional<QString> m_error;
    std::optional<QString> m_moreError;

    QString m_scope = QStringLiteral("asset");
    QString m_range = QStringLiteral("30d");
    QString m_clock = QStringLiteral("occurrence");
    int m_repeatGapMinutes = 30;
    std::optional<QString> m_timezone;
    std::optional<QString> m_from;
    std::optional<QString> m_to;
    std::optional<QString> m_today;

    int m_generation = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_closed = false;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::NativeStatisticsNavigation)
Q_DECLARE_METATYPE(vantorel::NativeStatisticsTimelineRow)
