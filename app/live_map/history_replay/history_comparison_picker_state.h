#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/history_data/asset_history_record.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// What the comparison lays beside the current history: an asset and an interval of at most
/// 92 days, with its bounds exact to the microsecond.
struct HistoryComparisonSelection
{
    LiveMapAsset asset;
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
    /// The interval as the history client asks for it.
    AssetHistoryWindow window() const;
};

/// The comparison picker's form: the current or another asset, and the interval in local time.
class HistoryComparisonPickerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen when Compare is chosen.")
    Q_PROPERTY(QVariantMap currentRow READ currentRow NOTIFY changed)
    Q_PROPERTY(QString availabilityMessage READ availabilityMessage CONSTANT)
    Q_PROPERTY(bool searchShown READ searchShown CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString startDate READ startDate NOTIFY changed)
    Q_PROPERTY(QString startTime READ startTime NOTIFY changed)
    Q_PROPERTY(QString endDate READ endDate NOTIFY changed)
    Q_PROPERTY(QString endTime READ endTime NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr HistoryTimeUs maxSpanUs = 92LL * 24 * 3600 * 1000000;

    /// The current asset and window, the latest allowed moment, the assets that may be chosen
    /// instead and, when other assets cannot be offered, why.
    HistoryComparisonPickerState(LiveMapAsset asset, HistoryTimeUs windowStart, HistoryTimeUs windowEnd,
                                 HistoryTimeUs now, QList<LiveMapAsset> assets,
                                 std::optional<QString> assetAvailabilityMessage = std::nullopt,
                                 QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);

    /// The asset's reference, else its name, else its id.
    static QString assetTitle(const LiveMapAsset& asset);

    QVariantMap currentRow() const;
    /// Shown when there are no other assets or a message was given; empty otherwise.
    QString availabilityMessage() const;
    bool searchShown() const { return !m_others.isEmpty(); }
    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    /// The other assets matching the query: {"id", "title", "selected"}.
    QVariantList rows() const;
    /// The ids of those rows, in order.
    QStringList matchingIds() const;
    QString startDate() const;
    QString startTime() const;
    QString endDate() const;
    QString endTime() const;
    const QString& error() const { return m_error; }
    HistoryTimeUs start() const { return m_start; }
    HistoryTimeUs end() const { return m_end; }
    const LiveMapAsset& chosen() const { return m_asset; }

    /// A tap on a row: the current asset or one of the others.
    Q_INVOKABLE void choose(const QString& assetId);
    /// The first and last dates the date picker offers for the start or the end.
    QDate firstDate(bool start) const;
    QDate lastDate() const;
    /// A picked date keeps the value's time of day; a picked time keeps its date and has no seconds.
    void pickDate(bool start, QDate date);
    void pickTime(bool start, int hour, int minute);
    /// The same for the view's own pickers, which start from these values.
    Q_INVOKABLE void pickDay(bool start, int year, int month, int day) { pickDate(start, QDate(year, month, day)); }
    Q_INVOKABLE void pickClock(bool start, int hour, int minute) { pickTime(start, hour, minute); }
    Q_INVOKABLE QVariantMap fields(bool start) const;
    /// Checks the interval (an end after now becomes now); true when the dialog closes with it.
    Q_INVOKABLE bool submit();
    Q_INVOKABLE void cancel();
    const std::optional<HistoryComparisonSelection>& result() const { return m_result; }

signals:
    void changed();
    void finished(bool compared);

private:
    QDateTime local(HistoryTimeUs time) const;
    HistoryTimeUs& value(bool start) { return start ? m_start : m_end; }

    LiveMapAsset m_current;
    LiveMapAsset m_asset;
    QList<LiveMapAsset> m_others;
    std::optional<QString> m_message;
    QTimeZone m_zone;
    HistoryTimeUs m_now;
    HistoryTimeUs m_start;
    HistoryTimeUs m_end;
    QString m_query;
    QString m_error;
    std::optional<HistoryComparisonSelection> m_result;
};

} // namespace vantorel
