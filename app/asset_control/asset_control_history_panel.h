#pragma once

#include "asset_control/asset_control_history_models.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantorel {

/// Query fields in the order they are sent.
using AssetControlHistoryQuery = QList<std::pair<QString, QString>>;

/// The days a history read covers, each end a day text "YYYY-MM-DD" or open.
class AssetControlHistoryDates
{
public:
    /// Open at both ends.
    AssetControlHistoryDates() = default;
    /// Each set end must be a real day of the years 1900 to 2999 ("Invalid history date."),
    /// and the start must not follow the end ("The history end must follow its start.");
    /// AssetControlHistoryArgumentError otherwise.
    AssetControlHistoryDates(std::optional<QString> from, std::optional<QString> to);

    const std::optional<QString>& from() const { return m_from; }
    const std::optional<QString>& to() const { return m_to; }

    /// The date's own calendar day as "YYYY-MM-DD", the year in four digits.
    static QString day(const QDate& date);
    /// "date_from" and "date_to", each only when set.
    AssetControlHistoryQuery query() const;
    /// The device log reads at most 31 calendar days: "Choose up to 31 calendar days." when
    /// both ends are set further apart.
    void validateDeviceRange() const;

    bool operator==(const AssetControlHistoryDates&) const = default;

private:
    std::optional<QString> m_from;
    std::optional<QString> m_to;
};

/// What the change history is narrowed to: an author, the kind of author, words of the change,
/// a field and the days.
class AssetControlChangesFilter
{
public:
    /// Everything, at any time.
    AssetControlChangesFilter() = default;
    /// `who` is trimmed; each text is checked (AssetControlHistoryArgumentError with the
    /// filter's sentence otherwise). `kind` is "", "people" or "system".
    AssetControlChangesFilter(QString who, QString kind = {}, QString what = {}, QString field = {},
                              AssetControlHistoryDates dates = {});

    const QString& who() const { return m_who; }
    const QString& kind() const { return m_kind; }
    const QString& what() const { return m_what; }
    const QString& field() const { return m_field; }
    const AssetControlHistoryDates& dates() const { return m_dates; }

    /// "who", "kind", "what", "field" when not empty, then the days.
    AssetControlHistoryQuery query() const;

    bool operator==(const AssetControlChangesFilter&) const = default;

private:
    QString m_who;
    QString m_kind;
    QString m_what;
    QString m_field;
    AssetControlHistoryDates m_dates;
};

} // namespace vantorel
