/*
 * Keeps an account's chosen history columns and their widths, and stores them as one JSON document
 * per account. Whatever is read or written passes through normalized(), so what reaches the disk
 * or a caller of load() has valid, unique ids and bounded widths. load() and save() first turn the
 * namespace into an account, then do their file work inside a chain shared by the whole process.
 * An unusable document loads as no preferences, while account and disk trouble is thrown as
 * HistoryDataPreferencesStorageException.
 */
#include "live_map/history_graph/history_data_preferences.h"

#include "core/json.h"
#include "core/serial_chain.h"
#include "live_map/client/live_map_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cmath>

namespace vantorel {

namespace {

const QString invalidPreferences = QStringLiteral("Invalid history data preferences.");
const QString unverifiedAccount = QStringLiteral("Your account could not be verified for data column preferences.");
const QString storageFailed = QStringLiteral("Could not access local data column preferences.");
const QString tooMany = QStringLiteral("Too many data column preferences to save.");

constexpr qsizetype maxNamespaceLength = 4096;

// One chain for the whole process, created on first use: separate store objects, such as those of
// two lists, hand their file work to the same one.
SerialChain& chain()
{
    static SerialChain shared;
    return shared;
}

// Being noreturn lets accountOf() end in a call to it without returning a value.
[[noreturn]] void refuse(const QString& message)
{
    throw HistoryDataPreferencesStorageException(message);
}

bool hasControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// The length is counted in UTF-16 units, as QString::size() gives it.
bool validId(const QString& id)
{
    return !id.isEmpty() && id.size() <= HistoryDataPreferences::maxIdLength && !hasControl(id);
}

// The namespace is "<origin>|<website user id>"; the document keeps it as it is.
DocumentAccount accountOf(const QString& accountNamespace)
{
    // Trimming serves only the emptiness test; the text goes on to the parser with its outer
    // blanks.
    if (accountNamespace.trimmed().isEmpty() || accountNamespace.size() > maxNamespaceLength
        || hasControl(accountNamespace))
        refuse(unverifiedAccount);
    if (std::optional<DocumentAccount> account = DocumentAccount::fromNamespace(accountNamespace))
        return *account;
    refuse(unverifiedAccount);
}

// mkpath() also succeeds when the folder already exists, so this can run before each read and
// write. Its failure is not an AccountDocumentError, so the catch clauses of load() and save() do
// not match it.
void makeFolder(const AccountDocumentStore& documents, const DocumentAccount& account)
{
    if (!QDir().mkpath(QFileInfo(documents.filePath(account)).absolutePath()))
        refuse(storageFailed);
}

} // namespace

HistoryDataPreferences::HistoryDataPreferences(QStringList columns, Widths widths)
    : m_columns(std::move(columns)), m_widths(std::move(widths))
{ }

QStringList HistoryDataPreferences::defaultColumns()
{
    return {QStringLiteral("time"), QStringLiteral("speed"), QStringLiteral("event"), QStringLiteral("address"),
            QStringLiteral("coordinates")};
}

QStringList HistoryDataPreferences::diagnosticPreset()
{
    return {QStringLiteral("time"),   QStringLiteral("deviceTime"), QStringLiteral("id"),
            QStringLiteral("event"),  QStringLiteral("ignition"),   QStringLiteral("movement"),
            QStringLiteral("hasGps"), QStringLiteral("speed"),      QStringLiteral("coordinates"),
            QStringLiteral("address")};
}

// None means that no width is stored for the id, not that the column is unknown.
std::optional<double> HistoryDataPreferences::width(const QString& id) const
{
    for (const auto& [key, value] : m_widths)
        if (key == id)
            return value;
    return std::nullopt;
}

// The first valid entry of an id wins: time, speed, time becomes time, speed. Ids absent from
// `available` are kept, since the catalogue only supplies minimum widths.
HistoryDataPreferences HistoryDataPreferences::normalized(const QList<HistoryDataColumn>& available) const
{
    QStringList columns;
    QSet<QString> seen;
    for (const QString& id : m_columns) {
        if (columns.size() >= maxEntries)
            break;
        if (!validId(id) || seen.contains(id))
            continue;
        seen.insert(id);
        columns.append(id);
    }
    QHash<QString, double> minimums;
    for (const HistoryDataColumn& column : available)
        minimums.insert(column.id, column.minWidth);
    Widths widths;
    QSet<QString> widthIds;
    // Here the limit counts the entries looked at, dropped ones included, whereas the column loop
    // counts those kept.
    for (qsizetype i = 0; i < m_widths.size() && i < maxEntries; ++i) {
        const auto& [id, value] = m_widths[i];
        // A rejected value does not claim its id: after -5, a later 120 for the same id is still
        // considered. NaN has to go here because std::clamp would let it through.
        if (!validId(id) || !std::isfinite(value) || value <= 0 || widthIds.contains(id))
            continue;
        // The minimum comes from the given catalogue, else from the column the id itself
        // describes, else from the general fallback.
        double minimum = unknownMinWidth;
        if (const auto found = minimums.constFind(id); found != minimums.constEnd())
            minimum = *found;
        else if (const std::optional<HistoryDataColumn> column = historyDataColumnFromId(id))
            minimum = column->minWidth;
        widthIds.insert(id);
        // With a minimum of 80, a width of 50 becomes 80. std::clamp needs each minimum to be no
        // greater than maxWidth.
        widths.append({id, std::clamp(value, minimum, maxWidth)});
    }
    // The result therefore never has an empty column list, even if every id was dropped.
    if (columns.isEmpty())
        columns = defaultColumns();
    return {columns, widths};
}

OrderedJson HistoryDataPreferences::toJson() const
{
    OrderedJson columns = OrderedJson::array();
    for (const QString& id : m_columns)
        columns.push_back(id.toStdString());
    OrderedJson widths = OrderedJson::object();
    for (const auto& [id, value] : m_widths)
        widths[id.toStdString()] = value;
    return OrderedJson{{"columns", std::move(columns)}, {"widths", std::move(widths)}};
}

// A wrong overall shape throws, but a single entry of the wrong type is skipped: columns of
// "speed", 7, "speed" give just speed.
HistoryDataPreferences HistoryDataPreferences::fromJson(const OrderedJson& value)
{
    if (!value.is_object())
        throw LiveMapFormatError(invalidPreferences);
    const auto columns = value.find("columns");
    const auto widths = value.find("widths");
    if (columns == value.end() || !columns->is_array() || widths == value.end() || !widths->is_object())
        throw LiveMapFormatError(invalidPreferences);
    QStringList ids;
    for (const OrderedJson& item : *columns)
        if (item.is_string())
            ids.append(jsonQString(item.get<std::string>()));
    Widths sizes;
    for (auto it = widths->begin(); it != widths->end(); ++it)
        if (it.value().is_number())
            sizes.append({jsonQString(it.key()), it.value().get<double>()});
    // No catalogue is at hand here, so minimums come from the ids alone; normalising again with
    // the real catalogue can still raise a width.
    return HistoryDataPreferences(ids, sizes).normalized({});
}

HistoryDataPreferencesStorageException::HistoryDataPreferencesStorageException(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

HistoryDataPreferencesStore::HistoryDataPreferencesStore(SupportDirectory supportDirectory)
    : m_documents(AccountDocumentKind::historyDataPreferences(), chain(), std::move(supportDirectory))
{ }

QString HistoryDataPreferencesStore::filePath(const QString& accountNamespace) const
{
    return m_documents.filePath(accountOf(accountNamespace));
}

// The namespace is taken by value so that it lives in the coroutine across the wait. The store is
// used through `this` and must outlive the task.
QCoro::Task<std::optional<HistoryDataPreferences>> HistoryDataPreferencesStore::load(QString accountNamespace) const
{
    const DocumentAccount account = accountOf(accountNamespace);
    const AccountDocumentStore* documents = &m_documents;
    std::optional<OrderedJson> payload;
    try {
        // The work fills `payload` and reads `account` by reference, so both must stay in this
        // frame until the await below is over.
        auto reading = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            payload = documents->readNow(account);
            co_return;
        });
        co_await reading;
    } catch (const AccountDocumentError& error) {
        // A document that is there but cannot be used reads as none; the disk failing does not.
        if (error.kind() == AccountDocumentError::Kind::Unreadable)
            co_return std::nullopt;
        refuse(storageFailed);
    }
    if (!payload)
        co_return std::nullopt;
    try {
        co_return HistoryDataPreferences::fromJson(*payload);
    } catch (const LiveMapFormatError&) {
        // JSON of the wrong shape is treated like an unreadable document, leaving the caller
        // without stored preferences instead of with an error.
        co_return std::nullopt;
    }
}

QCoro::Task<> HistoryDataPreferencesStore::save(QString accountNamespace, HistoryDataPreferences preferences) const
{
    const DocumentAccount account = accountOf(accountNamespace);
    const AccountDocumentStore* documents = &m_documents;
    // The payload is settled before the chain is entered, so the queued step only makes the folder
    // and replaces the document.
    const OrderedJson payload = preferences.normalized({}).toJson();
    try {
        auto writing = m_documents.runInChain(account, [&]() -> QCoro::Task<> {
            makeFolder(*documents, account);
            documents->replaceNow(account, payload);
            co_return;
        });
        co_await writing;
    } catch (const AccountDocumentError& error) {
        // Excessive size gets its own message because fewer preferences would help there; other
        // document errors are reported as a storage failure.
        refuse(error.kind() == AccountDocumentError::Kind::TooLarge ? tooMany : storageFailed);
    }
}

} // namespace vantorel
