#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace vantorel {

/// A history reply outside its rules; the message is the rule's sentence ("Invalid asset
/// history data." unless one is named). The history client turns it into its own sentence.
class AssetControlHistoryFormatError : public std::invalid_argument
{
public:
    explicit AssetControlHistoryFormatError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// A history question the platform is never asked: a bad date, filter text, page or cursor.
/// name() is the argument at fault when one is named ("page").
class AssetControlHistoryArgumentError : public std::invalid_argument
{
public:
    explicit AssetControlHistoryArgumentError(const QString& message, QString name = {});
    QString message() const { return QString::fromUtf8(what()); }
    QString name() const { return m_name; }

private:
    QString m_name;
};

/// What a history field held: nothing, a flag, an integer, a finite real, a text, or (in a
/// change's before and after) a list of texts.
using AssetControlHistoryValue = std::variant<std::monostate, bool, qint64, double, QString, QStringList>;

/// The value as a person reads it: "Not recorded" for nothing or an empty text, "Yes" and "No"
/// for flags, a list's items each read the same way and joined with ", ".
QString assetControlHistoryValue(const AssetControlHistoryValue& value);

/// A choice the change filter offers.
struct AssetControlHistoryChoice
{
    QString key;
    QString label;

    static AssetControlHistoryChoice fromJson(const Json& json);
    bool operator==(const AssetControlHistoryChoice&) const = default;
};

/// One field a change touched.
struct AssetControlChangeRow
{
    QString label;
    AssetControlHistoryValue before;
    AssetControlHistoryValue after;
    QStringList added;
    QStringList removed;

    static AssetControlChangeRow fromJson(const Json& json);
};

/// A file kept with a change.
struct AssetControlChangeFile
{
    QString name;

    static AssetControlChangeFile fromJson(const Json& json);
};

/// Who changed what on the asset or one of its records, and when.
struct AssetControlChange
{
    QString id;
    QString actor;
    QString actorKindLabel;
    QString source;
    QString summary;
    QString action;
    QString objectLabel;
    bool legacy = false;
    bool detailsTruncated = false;
    std::optional<QDateTime> occurredAt;
    QList<AssetControlChangeRow> rows;
    QList<AssetControlChangeFile> files;

    static AssetControlChange fromJson(const Json& json);
};

/// One page of an asset's change history.
struct AssetControlChangesPage
{
    QString assetId;
    QString timeZone;
    std::optional<QString> clientId;
    QList<AssetControlChange> items;
    int page = 1;
    std::optional<int> nextPage;
    /// When the recorded history starts.
    std::optional<QDateTime> startedAt;
    QList<AssetControlHistoryChoice> fieldChoices;
    QList<AssetControlHistoryChoice> recordGroups;

    /// Reads the page alone; the echo of the question is the client's to check.
    static AssetControlChangesPage fromJson(const Json& json);
};

/// A column of the device log.
struct AssetControlDeviceLogColumn
{
    QString key;
    QString label;
    QString type;
    bool defaultVisible = false;

    static AssetControlDeviceLogColumn fromJson(const Json& json);
};

/// One record the asset's tracker reported.
struct AssetControlDeviceLogRecord
{
    QString id;
    std::optional<QDateTime> recordedAt;
    /// By column key; never a list.
    QHash<QString, AssetControlHistoryValue> values;
    /// By column key, each key also one of the values'.
    QHash<QString, QString> displayValues;

    static AssetControlDeviceLogRecord fromJson(const Json& json);
};

/// One page of an asset's device log, newest first.
struct AssetControlDeviceLogPage
{
    QString assetId;
    QString timeZone;
    QString backend;
    std::optional<QString> clientId;
    std::optional<QString> trackerId;
    std::optional<QString> nextCursor;
    QList<AssetControlDeviceLogColumn> columns;
    QList<AssetControlDeviceLogRecord> records;

    static AssetControlDeviceLogPage fromJson(const Json& json);
};

/// The text when it is an asset-control cursor (1 to 2,048 of "A-Za-z0-9_:.-"); else
/// AssetControlHistoryFormatError "Invalid asset control cursor.".
QString assetControlHistoryCursor(const QString& text);

} // namespace vantorel
