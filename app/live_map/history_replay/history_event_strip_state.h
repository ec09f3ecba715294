#pragma once

#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The thin strip under the replay slider that marks the records matching the event filters
/// over the slider's span, and picks the record nearest to a tapped time.
class HistoryEventStripState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen for its event filters.")
    Q_PROPERTY(QVariantList marks READ marks NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(bool tappable READ tappable NOTIFY changed)

public:
    static constexpr int height = 20;

    using QObject::QObject;

    /// The records to mark, in the given order, and the span the strip covers.
    void show(QList<AssetHistoryRecord> records, HistoryTimeUs start, HistoryTimeUs end);

    /// The records inside the span, both ends included, in the given order.
    const QList<AssetHistoryRecord>& kept() const { return m_kept; }
    /// Each kept record's place along the strip, 0..1; none when the span is shorter than 1 µs.
    QVariantList marks() const;
    QString accessibleName() const;
    bool tappable() const { return !m_kept.isEmpty(); }
    /// The kept record nearest to the time at this fraction of the width (the earliest in the
    /// list on a tie); none when the span holds no record.
    std::optional<AssetHistoryRecord> recordAt(double fraction) const;
    /// A tap: `selected` with the record nearest to it.
    Q_INVOKABLE void tap(double x, double width);

signals:
    void changed();
    void selected(const vantorel::AssetHistoryRecord& record);

private:
    QList<AssetHistoryRecord> m_kept;
    HistoryTimeUs m_start = 0;
    HistoryTimeUs m_end = 0;
};

} // namespace vantorel
