#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "live_map/history_graph/history_data_columns.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantorel {

/// The columns the raw data table shows, in order, and the widths the user gave them.
class HistoryDataPreferences
{
public:
    static constexpr int maxEntries = 2048;
    static constexpr int maxIdLength = 16384;
    static constexpr double maxWidth = 1600;
    static constexpr double unknownMinWidth = 48;

    using Widths = QList<std::pair<QString, double>>;

    HistoryDataPreferences(QStringList columns = defaultColumns(), Widths widths = {});

    static QStringList defaultColumns();
    static QStringList diagnosticPreset();

    const QStringList& columns() const { return m_columns; }
    /// In the order they were given (the first of a repeated id counts).
    const Widths& widths() const { return m_widths; }
    std::optional<double> width(const QString& id) const;

    /// Valid ids once each (at most 2,048), positive finite widths clamped to the column's
    /// minimum and 1600; no columns left gives the defaults. `available` is the catalogue of
    /// the shown history (empty when there is none).
    HistoryDataPreferences normalized(const QList<HistoryDataColumn>& available) const;

    OrderedJson toJson() const;
    /// Throws LiveMapFormatError "Invalid history data preferences." unless `value` is an object
    /// with a "columns" list and a "widths" object.
    static HistoryDataPreferences fromJson(const OrderedJson& value);

    bool operator==(const HistoryDataPreferences&) const = default;

private:
    QStringList m_columns;
    Widths m_widths;
};

/// A failure of the preferences file, with its sentence for the user.
class HistoryDataPreferencesStorageException : public std::runtime_error
{
public:
    explicit HistoryDataPreferencesStorageException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// One preferences document per account in "history_data_preferences" under the
/// application-support directory; operations on one file run one after another, whichever
/// store started them.
class HistoryDataPreferencesStore
{
public:
    using SupportDirectory = std::function<QString()>;

    explicit HistoryDataPreferencesStore(SupportDirectory supportDirectory);

    QString filePath(const QString& accountNamespace) const;
    /// The stored preferences, or none for a missing, oversized, malformed or foreign document.
    QCoro::Task<std::optional<HistoryDataPreferences>> load(QString accountNamespace) const;
    QCoro::Task<> save(QString accountNamespace, HistoryDataPreferences preferences) const;

private:
    AccountDocumentStore m_documents;
};

} // namespace vantorel
