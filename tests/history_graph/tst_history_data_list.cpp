/*
 * Checks the table of history records, from the user's choice of columns down to the file that
 * keeps it. The first test class covers the preference values, the second the store that writes
 * them to one JSON file per account, the third the list state that searches, sorts, loads and
 * saves, and the fourth the dialog for choosing columns. Loading and saving are coroutines, so
 * these tests run a task to its end or wait for a signal before they look at the result. The
 * account comes from a reader that a test can change or hold back, which is how answers that
 * arrive late or for somebody else are brought about. Files go to a temporary folder of the test's
 * own.
 */
#include "core/debug_log.h"
#include "history_graph/history_graph_tests.h"
#include "history_replay/replay_fixture.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_graph/history_data_columns_dialog.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_graph/history_data_preferences.h"
#include "live_map/history_replay/history_csv_export.h"
#include "live_map/task_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

// Lets whole preference values stand in the data tables, for which QTest::addColumn() needs a
// metatype.
Q_DECLARE_METATYPE(vantorel::HistoryDataPreferences)

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

// An account namespace is the server address, a bar and the user id. The store refuses one without
// the last part, as unverifiedAccounts() shows.
const QString account = QStringLiteral("https://fleet.example.com|42");
// Differs from the first account in the user id only, so keeping files apart by server would not
// be enough.
const QString otherAccount = QStringLiteral("https://fleet.example.com|43");
constexpr double inf = std::numeric_limits<double>::infinity();

using Widths = HistoryDataPreferences::Widths;


// Works out the file name apart from the store: the SHA-256 of the namespace in hex, so its
// slashes and bar stay out of the path. If the store's naming changed, these tests would fail, and
// files saved under the old names would no longer be found.
QString documentPath(const QString& base, const QString& accountNamespace)
{
    return base + QStringLiteral("/history_data_preferences/")
        + QString::fromLatin1(QCryptographicHash::hash(accountNamespace.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".json");
}

// Makes the folders on the way, so a test can place a file before a store has run. QVERIFY returns
// from this helper alone: if the file cannot be opened, the calling test is marked as failed but
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// OrderedJson keeps its keys in the order given and dump() adds no blanks, so the result can be
// compared byte for byte with what the store writes. Another owner or version gives a document the
// store has to turn down.
QByteArray document(const OrderedJson& preferences, const QString& owner = account, int version = 1)
{
    return QByteArray::fromStdString(
        OrderedJson{{"version", version}, {"account", owner.toStdString()}, {"preferences", preferences}}.dump());
}

/// Every log line, captured for the test's life.
class LogLines
{
public:
    LogLines()
        : m_lines(std::make_shared<QStringList>())
    {
        // Lines still waiting in the log go to the old sink first, so that only lines from here on
        // are captured.
        DebugLog::instance().flush();
        // The sink gets its own share of the list and does not refer to this object.
        auto lines = m_lines;
        m_previous = DebugLog::instance().setSink([lines](const QString& line) { lines->append(line); });
    }
    ~LogLines()
    {
        // Flushed before the old sink returns, or lines written during the test could still reach
        // it.
        DebugLog::instance().flush();
        DebugLog::instance().setSink(m_previous);
    }
    QStringList with(const QString& text)
    {
        // Brings in the lines still waiting, so a missing line really was not written.
        DebugLog::instance().flush();
        return m_lines->filter(text);
    }

private:
    std::shared_ptr<QStringList> m_lines;
    DebugLog::Sink m_previous;
};

/// A namespace reader whose answer the test changes, held back until `open` when gated.
struct Namespace
{
    // Shared with the readers already handed out, so a test can change the answer after the list
    // has been built.
    std::shared_ptr<std::optional<QString>> value = std::make_shared<std::optional<QString>>(account);
    // Null by default, and then the reader answers without waiting.
    std::shared_ptr<OneShot<>> gate;
    std::shared_ptr<int> answers = std::make_shared<int>(0);
    // The lambda captures shares of the members and not the struct, so the reader goes on working
    // after a temporary such as Namespace() is gone.
    HistoryDataListState::NamespaceReader reader() const
    {
        auto held = value;
        auto waitFor = gate;
        auto answered = answers;
        return [held, waitFor, answered]() -> QCoro::Task<std::optional<QString>> {
            if (waitFor) {
                // Copied into the coroutine's own frame, so what is awaited lives on while the
                // coroutine is suspended.
                const OneShot<> turn = *waitFor;
                co_await turn;
            }
            // Counted after the gate, so the number stays at 0 while the reader is held back.
            ++*answered;
            // A copy: a returned lvalue would be moved from.
            co_return std::optional<QString>(*held);
        };
    }
};

// The tests refer to these three records by index. Record 0 has a fix, an event and a nested
// object; record 1 has a decimal speed and markup in a note; record 2 has no position and no
// speed, and an address with blanks around it.
AssetHistory tableHistory()
{
    return historyOf({
        feature(t0, northOf(1), Json{{"speed", 42.0}, {"event_reason", "1"}, {"can", {{"rpm", 900}}}}),
        feature(t0 + minute, northOf(2), Json{{"speed", 12.5}, {"note", "<b>bold</b> &amp;"}}),
        feature(t0 + 2 * minute, std::nullopt, Json{{"address", " 1 Main St "}}),
    });
}

QStringList ids(const QList<HistoryDataColumn>& columns)
{
    QStringList out;
    for (const HistoryDataColumn& column : columns)
        out.append(column.id);
    return out;
}

// Starts a save and notes its number once it has finished, so the list shows the order in which
// saves end. Preferences and list are taken by value because the coroutine outlives the call; the
// store is only referred to and has to stay alive until then.
QCoro::Task<> saveAndNote(const HistoryDataPreferencesStore& store, HistoryDataPreferences preferences,
                          std::shared_ptr<QList<int>> finished, int number)
{
    auto saving = store.save(account, std::move(preferences));
    co_await saving;
    finished->append(number);
}

} // namespace

// The rules for preference values on their own, with no file involved: what normalized() drops,
// clamps or replaces, and what fromJson() accepts.
class HistoryDataPreferencesTest : public QObject
{
    Q_OBJECT

private slots:
    void normalized_data()
    {
        QTest::addColumn<HistoryDataPreferences>("given");
        QTest::addColumn<HistoryDataPreferences>("expected");
        // The first mention of an id keeps its place and later ones go.
        QTest::newRow("repeats and empty ids") << HistoryDataPreferences({"speed", "speed", "time", ""})
                                              << HistoryDataPreferences({"speed", "time"});
        // An id with a control character is dropped whole and not cleaned up: "sp\teed" does not
        // turn into "speed". The delete character, 0x7f, counts as one.
        QTest::newRow("control characters") << HistoryDataPreferences({"sp\teed", "time", QString(u'\x7f')})
                                            << HistoryDataPreferences({"time"});
        // The lower bound depends on the column: 150 for time, 48 for an id that is not known. The
        // upper bound is 1600, wider than the 1200 at which a drag stops in columnEdits().
        QTest::newRow("widths clamped") << HistoryDataPreferences({"time"}, {{"time", 20}, {"speed", 2000}, {"mystery", 10}})
                                        << HistoryDataPreferences({"time"}, {{"time", 150}, {"speed", 1600}, {"mystery", 48}});
        // A raw column shows a property by its path. It has a minimum of its own, 100.
        QTest::newRow("raw column minimum")
            << HistoryDataPreferences({"time"}, {{historyDataRawColumnId({"can"}), 1}})
            << HistoryDataPreferences({"time"}, {{historyDataRawColumnId({"can"}), 100}});
        // Such widths are removed instead of being raised to the minimum: speed at -5 does not
        // come back as 80.
        QTest::newRow("unusable widths dropped")
            << HistoryDataPreferences({"time"}, {{"time", 0}, {"speed", -5}, {"event", inf}, {"id", std::nan("")}})
            << HistoryDataPreferences({"time"}, {});
        // With no usable id left the default columns step in. Widths are judged separately, so the
        // 120 stays, and only the width under the empty id goes.
        QTest::newRow("all invalid: the defaults, widths kept")
            << HistoryDataPreferences({"", QString(u'\x01')}, {{"speed", 120}, {"", 50}})
            << HistoryDataPreferences(HistoryDataPreferences::defaultColumns(), {{"speed", 120}});
    }

    void normalized()
    {
        QFETCH(HistoryDataPreferences, given);
        QFETCH(HistoryDataPreferences, expected);
        // The argument lists the columns at hand with their own minimums. Empty, as here, it
        // leaves just the built-in bounds.
        QCOMPARE(given.normalized({}), expected);
    }

    void atMost2048()
    {
        QStringList columns;
        Widths widths;
        for (int i = 0; i < 3000; ++i) {
            columns.append(QStringLiteral("c%1").arg(i));
            widths.append({QStringLiteral("c%1").arg(i), 100});
        }
        // Columns and widths are each cut at 2,048 entries from the front, so c0 to c2047 remain
        // in their order.
        const HistoryDataPreferences normal = HistoryDataPreferences(columns, widths).normalized({});
        QCOMPARE(normal.columns(), columns.mid(0, 2048));
        QCOMPARE(normal.widths(), widths.mid(0, 2048));
        // Ids longer than 16,384 characters are not ids.
        QCOMPARE(HistoryDataPreferences({QString(16385, u'a'), QString(16384, u'b')}).normalized({}).columns(),
                 QStringList{QString(16384, u'b')});
    }

    void availableMinimumsCount()
    {
        // The column's own minimum, 250, takes the place of the 48 an unknown id would get, so the
        // stored 100 comes out as 250.
        HistoryDataColumn wide{QStringLiteral("custom"), QStringLiteral("Custom"), 300, 250, std::nullopt};
        QCOMPARE(HistoryDataPreferences({"time"}, {{"custom", 100}}).normalized({wide}).width("custom"), 250.0);
    }

    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<HistoryDataPreferences>("expected");
        // An entry of the wrong type is skipped and the rest is kept. Only a wrong shape of the
        // whole, as in the next rows, is an error.
        QTest::newRow("texts kept, others dropped")
            << QByteArray(R"({"columns":["speed",3,null,"time"],"widths":{"speed":120,"time":"wide"}})") << true
            << HistoryDataPreferences({"speed", "time"}, {{"speed", 120}});
        QTest::newRow("a list") << QByteArray(R"([["speed"],{}])") << false << HistoryDataPreferences();
        QTest::newRow("columns not a list") << QByteArray(R"({"columns":"speed","widths":{}})") << false
                                            << HistoryDataPreferences();
        QTest::newRow("widths missing") << QByteArray(R"({"columns":["speed"]})") << false << HistoryDataPreferences();
        QTest::newRow("ids that start with U+FEFF kept")
            << QByteArray(R"({"columns":["\ufeffspeed","speed"],"widths":{"\ufeffspeed":120,"speed":90}})") << true
            << HistoryDataPreferences({QStringLiteral("\uFEFFspeed"), "speed"},
                                      {{QStringLiteral("\uFEFFspeed"), 120}, {"speed", 90}});
    }

    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(HistoryDataPreferences, expected);
        const OrderedJson value = OrderedJson::parse(json.toStdString());
        try {
            QCOMPARE(HistoryDataPreferences::fromJson(value), expected);
            // A row marked invalid has to end in the exception. Should it parse after all, it
            // fails at the comparison above or here.
            QVERIFY(valid);
        } catch (const LiveMapFormatError& error) {
            QVERIFY(!valid);
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid history data preferences."));
        }
    }
};

// The store on its own. It is given a function for the base folder, and each test points that at a
// temporary folder.
class HistoryDataPreferencesStoreTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir base;
        const HistoryDataPreferencesStore store([&] { return base.path(); });
        // With no file yet, a load gives no preferences and does not fail.
        QVERIFY(!run(store.load(account)));
        // An id that starts with U+FEFF is another column than the one without.
        const QString marked = QStringLiteral("\uFEFFspeed");
        // The save writes the normalized form: the second "speed" goes and its width of 20 rises
        // to 80. The load is therefore compared with saved.normalized() and not with saved.
        const HistoryDataPreferences saved({"speed", "speed", historyDataRawColumnId({"can", "rpm"}), marked},
                                           {{"speed", 20}, {marked, 90}});
        run(store.save(account, saved));
        QCOMPARE(store.filePath(account), documentPath(base.path(), account));
        QCOMPARE(run(store.load(account)), std::optional(saved.normalized({})));
        QFile file(documentPath(base.path(), account));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Compared as bytes, which fixes the order of the keys, the widths written as 80.0 and
        // 90.0, and U+FEFF kept as its three UTF-8 bytes.
        QCOMPARE(bytes, document(OrderedJson{{"columns", {"speed", historyDataRawColumnId({"can", "rpm"}).toStdString(),
                                                          "\xEF\xBB\xBF" "speed"}},
                                             {"widths", {{"speed", 80.0}, {"\xEF\xBB\xBF" "speed", 90.0}}}}));
        // Nothing left beside it.
        QCOMPARE(QDir(base.path() + "/history_data_preferences").entryList(QDir::Files).size(), 1);
    }

    void documentsThatReadAsNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // This part reads without trouble. Most rows put it in a wrapper with one fault, so the
        // fault alone can be the reason for the refusal.
        const OrderedJson good{{"columns", {"speed"}}, {"widths", OrderedJson::object()}};
        // The owner written in the document has to match as well, even when the file lies under
        // the name of the right account.
        QTest::newRow("another account") << document(good, otherAccount);
        QTest::newRow("version 2") << document(good, account, 2);
        QTest::newRow("preferences a list") << document(OrderedJson::array({"speed"}));
        QTest::newRow("columns not a list") << document(OrderedJson{{"columns", "speed"}, {"widths", OrderedJson::object()}});
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
        QByteArray big = document(good);
        // The padding goes in before the closing brace. The text before the x's takes 8 bytes and
        // the closing quote 1, hence the 9 taken off. The document stays valid JSON, so only its
        // size, one byte past 1 MiB, can be at fault.
        big.insert(big.size() - 1, QByteArray(",\"pad\":\"") + QByteArray(1048577 - big.size() - 9, 'x') + "\"");
        QTest::newRow("1,048,577 bytes") << big;
    }

    void documentsThatReadAsNone()
    {
        QFETCH(QByteArray, bytes);
        // Guards that sum: the row means something only at exactly this size.
        if (QByteArray(QTest::currentDataTag()) == "1,048,577 bytes")
            QCOMPARE(bytes.size(), 1048577);
        QTemporaryDir base;
        writeFile(documentPath(base.path(), account), bytes);
        const HistoryDataPreferencesStore store([&] { return base.path(); });
        QVERIFY(!run(store.load(account)));
        // The same file without its fault reads.
        writeFile(documentPath(base.path(), account),
                  document(OrderedJson{{"columns", {"speed"}}, {"widths", OrderedJson::object()}}));
        // The store that has just found nothing reads the new file, so an empty answer is not
        // remembered.
        QCOMPARE(run(store.load(account)), std::optional(HistoryDataPreferences({"speed"})));
    }

    // Exactly 1,048,576 bytes can be saved and loaded again, and one byte more is refused when
    // saving.
    void theSizeBoundary()
    {
        QTemporaryDir base;
        const HistoryDataPreferencesStore store([&] { return base.path(); });
        // One long column id sized so that the document is exactly 1 MiB: 16,384-character ids
        // fill it, the last one cut to fit.
        const auto sized = [&](qsizetype total) {
            QStringList columns;
            const auto bytes = [&] {
                return qsizetype(document(HistoryDataPreferences(columns).toJson()).size());
            };
            // Another long id costs its 16,384 characters, two quotes and a comma, hence the 3.
            while (bytes() + 16384 + 3 <= total)
                columns.append(QStringLiteral("c%1-").arg(columns.size()).leftJustified(16384, u'x'));
            columns.append(QStringLiteral("last"));
            // "last" is added first, so that its quotes and comma are already counted, and then
            // grows by the bytes still missing. The loop leaves at most 16,386 bytes, of which 3
            // are punctuation, so this id stays within the 16,384 characters allowed. It is plain
            // ASCII, so a character is a byte.
            columns.last() = columns.last().leftJustified(columns.last().size() + (total - bytes()), u'y');
            return HistoryDataPreferences(columns);
        };
        const HistoryDataPreferences exact = sized(1048576);
        // leftJustified() does not shorten, so a remainder too small for "last" would overshoot.
        // This check would show it.
        QCOMPARE(document(exact.toJson()).size(), 1048576);
        run(store.save(account, exact));
        QCOMPARE(QFileInfo(documentPath(base.path(), account)).size(), 1048576);
        QCOMPARE(run(store.load(account)), std::optional(exact));

        const HistoryDataPreferences over = sized(1048577);
        QCOMPARE(document(over.toJson()).size(), 1048577);
        QCOMPARE(failureOf<HistoryDataPreferencesStorageException>(store.save(account, over)).message(),
                 QStringLiteral("Too many data column preferences to save."));
        // The earlier file is untouched and nothing is left beside it.
        QCOMPARE(run(store.load(account)), std::optional(exact));
        QCOMPARE(QDir(base.path() + "/history_data_preferences").entryList(QDir::Files).size(), 1);
    }

    // Saves are kept in order across store objects too: the two stores here know nothing of each
    // other but share a folder.
    void savesLandInOrder()
    {
        QTemporaryDir base;
        const HistoryDataPreferencesStore one([&] { return base.path(); });
        const HistoryDataPreferencesStore two([&] { return base.path(); });
        auto finished = std::make_shared<QList<int>>();
        // The two saves are started one right after the other, without waiting for the first.
        QCoro::Task<> first = saveAndNote(one, HistoryDataPreferences(QStringList{"speed"}), finished, 1);
        QCoro::Task<> second = saveAndNote(two, HistoryDataPreferences(QStringList{"event"}), finished, 2);
        // The load lines up behind both saves. When it returns they have finished, in the order
        // they were started, and it finds what the second one wrote.
        const std::optional<HistoryDataPreferences> loaded = run(one.load(account));
        QCOMPARE(*finished, (QList<int>{1, 2}));
        QCOMPARE(loaded, std::optional(HistoryDataPreferences({"event"})));
        run(std::move(first));
        run(std::move(second));
    }

    // A namespace in one of these forms cannot be tied to an account, so neither loading nor
    // saving may go ahead.
    void unverifiedAccounts_data()
    {
        QTest::addColumn<QString>("accountNamespace");
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("control character") << QStringLiteral("https://fleet.example.com|4\n2");
        QTest::newRow("too long") << QStringLiteral("https://") + QString(4100, u'a') + QStringLiteral(".com|42");
        QTest::newRow("no user id") << QStringLiteral("https://fleet.example.com");
    }

    void unverifiedAccounts()
    {
        QFETCH(QString, accountNamespace);
        QTemporaryDir base;
        const HistoryDataPreferencesStore store([&] { return base.path(); });
        // Round 0 loads and round 1 saves, and both have to fail with the same message.
        for (int operation = 0; operation < 2; ++operation) {
            const HistoryDataPreferencesStorageException error =
                operation == 0 ? failureOf<HistoryDataPreferencesStorageException>(store.load(accountNamespace))
                               : failureOf<HistoryDataPreferencesStorageException>(
                                   store.save(accountNamespace, HistoryDataPreferences()));
            QCOMPARE(error.message(), QStringLiteral("Your account could not be verified for data column preferences."));
        }
        // The refusal comes before the disk is touched, so not even the folder has been made.
        QVERIFY(!QFileInfo::exists(base.path() + "/history_data_preferences"));
    }

    void aFolderThatCannotBeMade()
    {
        QTemporaryDir base;
        // A file under the folder's name keeps the folder from being made, with no need to change
        // access rights.
        writeFile(base.path() + "/history_data_preferences", "a file, not a folder");
        const HistoryDataPreferencesStore store([&] { return base.path(); });
        for (int operation = 0; operation < 2; ++operation) {
            const HistoryDataPreferencesStorageException error =
                operation == 0 ? failureOf<HistoryDataPreferencesStorageException>(store.load(account))
                               : failureOf<HistoryDataPreferencesStorageException>(
                                   store.save(account, HistoryDataPreferences()));
            QCOMPARE(error.message(), QStringLiteral("Could not access local data column preferences."));
        }
    }
};

// Starts with the text of cells and the search text, goes on to search and sorting, and ends with
// how the list loads and saves its columns. Most times are shown at UTC+10, where t0, midnight UTC
// on 1 May 2024, reads as 10:00.
class HistoryDataListTest : public QObject
{
    Q_OBJECT

private slots:
    void cellTexts_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("expected");
        // A raw id is made from a path of keys: {"can"} shows the whole object as JSON, {"can",
        // "rpm"} the number inside it.
        const QString can = historyDataRawColumnId({"can"});
        QTest::newRow("whole speed") << QStringLiteral("speed") << 0 << QStringLiteral("42 km/h");
        QTest::newRow("decimal speed") << QStringLiteral("speed") << 1 << QStringLiteral("12.5 km/h");
        // A dash stands for a missing value. A missing position has its own words, as the rows for
        // coordinates and latitude show.
        QTest::newRow("no speed") << QStringLiteral("speed") << 2 << QStringLiteral("—");
        QTest::newRow("time in the zone") << QStringLiteral("time") << 0 << QStringLiteral("2024-05-01 10:00:00.000");
        QTest::newRow("event") << QStringLiteral("event") << 0 << QStringLiteral("Ignition on");
        QTest::newRow("no event") << QStringLiteral("event") << 1 << QStringLiteral("—");
        QTest::newRow("address trimmed") << QStringLiteral("address") << 2 << QStringLiteral("1 Main St");
        QTest::newRow("no fix") << QStringLiteral("coordinates") << 2 << QStringLiteral("No GPS fix");
        QTest::newRow("no fix, latitude") << QStringLiteral("latitude") << 2 << QStringLiteral("No GPS fix");
        QTest::newRow("fix") << QStringLiteral("hasGps") << 0 << QStringLiteral("Valid GPS fix");
        QTest::newRow("raw object") << can << 0 << QStringLiteral(R"({"rpm":900})");
        QTest::newRow("raw number") << historyDataRawColumnId({"can", "rpm"}) << 0 << QStringLiteral("900");
        QTest::newRow("raw missing") << can << 1 << QStringLiteral("—");
        // The note is shown just as it was sent: tags are not taken out and &amp; is not decoded.
        QTest::newRow("markup stays text") << historyDataRawColumnId({"note"}) << 1 << QStringLiteral("<b>bold</b> &amp;");
        QTest::newRow("unknown column") << QStringLiteral("nothing") << 0 << QStringLiteral("—");
    }

    void cellTexts()
    {
        QFETCH(QString, column);
        QFETCH(int, record);
        QFETCH(QString, expected);
        const AssetHistory history = tableHistory();
        // An id that names no column gives nothing back, so for that row a column is made up by
        // hand to see what its cells show.
        const HistoryDataColumn found =
            historyDataColumnFromId(column).value_or(HistoryDataColumn{column, column, 100, 50, std::nullopt});
        QCOMPARE(history_data_text::cellText(found, history.records()[record], QTimeZone(10 * 3600)), expected);
    }

    void recordValuesAsCells_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected");
        // With no zone in the text the time counts as UTC, so 00:00:01.5 is shown ten hours later
        // as 10:00:01.500.
        QTest::newRow("device time without a zone is UTC")
            << QByteArray(R"({"record_time_device":"2024-05-01T00:00:01.5"})") << QStringLiteral("deviceTime")
            << "2024-05-01 10:00:01.500";
        // The offset is taken into account: 10:00:01+10:00 is 00:00:01 UTC, and at UTC+10 it reads
        // 10:00:01 again.
        QTest::newRow("device time keeps its offset")
            << QByteArray(R"({"record_time_device":"2024-05-01T10:00:01+10:00"})") << QStringLiteral("deviceTime")
            << "2024-05-01 10:00:01.000";
        QTest::newRow("device time unreadable") << QByteArray(R"({"record_time_device":"soon"})") << QStringLiteral("deviceTime")
                                                << QStringLiteral("—");
        // The text "true" is not a flag and gives a dash, while a real false in the next row is a
        // value and is shown.
        QTest::newRow("ignition as text") << QByteArray(R"({"ignition_input_status":"true"})") << QStringLiteral("ignition") << QStringLiteral("—");
        QTest::newRow("ignition") << QByteArray(R"({"ignition_input_status":false})") << QStringLiteral("ignition") << QStringLiteral("false");
        // A property that is there and null reads "null". Only one that is missing gives a dash.
        QTest::newRow("raw null") << QByteArray(R"({"v":null})") << historyDataRawColumnId({"v"}) << QStringLiteral("null");
        // A path leads through objects only, so a list on the way ends it.
        QTest::newRow("raw through a list") << QByteArray(R"({"v":[{"w":1}]})") << historyDataRawColumnId({"v", "w"})
                                            << QStringLiteral("—");
        QTest::newRow("zero zero is no fix") << QByteArray(R"({"lat0":true})") << QStringLiteral("coordinates") << QStringLiteral("No GPS fix");
    }

    void recordValuesAsCells()
    {
        QFETCH(QByteArray, properties);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        // The row's name decides the position: one that starts with "zero" is placed at 0, 0.
        // Renaming that row would change what it tests.
        const bool origin = QString(QTest::currentDataTag()).startsWith("zero");
        const AssetHistory history = historyOf(
            {feature(t0, origin ? std::optional(std::pair(0.0, 0.0)) : std::nullopt, Json::parse(properties.toStdString()))});
        QCOMPARE(history_data_text::cellText(*historyDataColumnFromId(column), history.records()[0], QTimeZone(10 * 3600)),
                 expected);
    }

    void recordJsonAndSearchText()
    {
        // The 1,500 microseconds show the difference between the two forms: the JSON cuts the time
        // to .001 while the search text keeps .001500.
        const AssetHistory history = historyOf({feature(t0 + 1500, northOf(1), Json{{"speed", 3}})});
        const AssetHistoryRecord& record = history.records()[0];
        const OrderedJson json = OrderedJson::parse(history_data_text::recordJson(record).toStdString());
        QCOMPARE(QString::fromStdString(json["record_time"].get<std::string>()), QStringLiteral("2024-05-01T00:00:00.001Z"));
        QCOMPARE(json.begin().key(), std::string("id"));
        QVERIFY(json["properties"].contains("speed"));
        QVERIFY(history_data_text::recordJson(record).contains("\n  \"record_time\""));
        const QString text = history_data_text::searchable(record, QTimeZone(10 * 3600));
        // The time appears twice because the record time is followed by the device time, which
        // falls back to the record time when the device sent none.
        QVERIFY(text.startsWith(QStringLiteral("2024-05-01 10:00:00.001500 2024-05-01 10:00:00.001500 ")));
        // The text is stored in lower case, so a search needs to lower only the query.
        QCOMPARE(text, text.toLower());
    }

    void searchTextIsTheJoinedPartsLowerCased_data()
    {
        QTest::addColumn<Json>("properties");
        QTest::newRow("ASCII with capitals") << Json{{"Speed", 3}, {"note", "MixedCase <B>Bold</B>"}};
        QTest::newRow("accented capitals") << Json{{"driver", "ÉLODIE Ærø"}, {"speed", 3}};
        // Lower-casing turns this capital into an i and a combining dot, so the text gets longer.
        // Working letter by letter in place would go wrong here.
        QTest::newRow("a capital that lowers to two characters") << Json{{"place", "İSTANBUL"}};
        QTest::newRow("an event and an address") << Json{{"event", "Harsh Braking"}, {"address", "1 Queen St, BRISBANE"}};
    }

    void searchTextIsTheJoinedPartsLowerCased()
    {
        QFETCH(Json, properties);
        const AssetHistory history = historyOf({feature(t0 + 2500, northOf(1), properties)});
        const AssetHistoryRecord& record = history.records()[0];
        const QTimeZone zone("Australia/Sydney");
        // The parts stand in the order that the search text has to keep. A missing address or id
        // stays as an empty part, which leaves two blanks in a row. The position is read without a
        // check, so each record here needs a fix.
        const QStringList parts{
            history_data_text::dateText(record.time, zone), history_data_text::dateText(record.deviceTime(), zone),
            record.eventLabel(), record.address().value_or(QString()), record.id.value_or(QString()),
            history_csv::numberText(*record.latitude), history_csv::numberText(*record.longitude),
            history_data_text::recordJson(record)};
        QCOMPARE(history_data_text::searchable(record, zone), parts.join(u' ').toLower());
        // The UTF-8 form has to equal lower-casing first and encoding afterwards.
        QCOMPARE(history_data_text::searchableUtf8(record, zone), parts.join(u' ').toLower().toUtf8());
    }

    void dateTexts_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("expected");
        // Three decimals are enough when the time falls on a whole millisecond. Otherwise six are
        // shown, so 42 microseconds in the next row give .000042.
        QTest::newRow("whole milliseconds") << qint64(1714521600123000) << QStringLiteral("UTC+10:00")
                                            << QStringLiteral("2024-05-01 10:00:00.123");
        QTest::newRow("with microseconds") << qint64(1714521600000042) << QStringLiteral("UTC+10:00")
                                           << QStringLiteral("2024-05-01 10:00:00.000042");
        // 2 a.m. on 6 October 2024 in Sydney is the first minute of daylight time.
        QTest::newRow("daylight time") << qint64(1728144000000000) << QStringLiteral("Australia/Sydney")
                                       << QStringLiteral("2024-10-06 03:00:00.000");
        // Before the epoch the split into seconds has to round down: -1,500 microseconds is
        // 59.998500 in the second before, and not a negative fraction of second 0.
        QTest::newRow("before the epoch") << qint64(-1500) << QStringLiteral("UTC")
                                          << QStringLiteral("1969-12-31 23:59:59.998500");
    }

    void dateTexts()
    {
        QFETCH(qint64, time);
        QFETCH(QString, zone);
        QFETCH(QString, expected);
        QCOMPARE(history_data_text::dateText(time, QTimeZone(zone.toUtf8())), expected);
    }

    void searchAndStatus_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("subset");
        QTest::addColumn<QString>("status");
        QTest::newRow("everything") << QStringLiteral("") << false << QStringLiteral("3 of 3 records. Select a row to show it on the map.");
        // The query is trimmed and its case ignored, so it finds the event label "Ignition on".
        QTest::newRow("blanks and capitals") << QStringLiteral("  IGNITION On ") << false
                                            << QStringLiteral("1 of 3 records. Select a row to show it on the map.");
        QTest::newRow("across record texts") << QStringLiteral("main st") << false << QStringLiteral("1 of 3 records. Select a row to show it on the map.");
        QTest::newRow("nothing") << QStringLiteral("no such text") << false << QStringLiteral("0 of 3 records. Select a row to show it on the map.");
        // The second number is the size of the history and not of the subset.
        QTest::newRow("subset counts the history") << QStringLiteral("") << true << QStringLiteral("2 of 3 records. Select a row to show it on the map.");
        QTest::newRow("subset searched") << QStringLiteral("12.5") << true << QStringLiteral("1 of 3 records. Select a row to show it on the map.");
    }

    void searchAndStatus()
    {
        QFETCH(QString, query);
        QFETCH(bool, subset);
        QFETCH(QString, status);
        const AssetHistory history = tableHistory();
        // start() is not called here, so the state only searches and sorts, with no stored
        // preferences loaded.
        HistoryDataListState state(history, {}, [] { return QString(); });
        state.setZone(QTimeZone(10 * 3600));
        if (subset)
            state.setRecords(QList<AssetHistoryRecord>{history.records()[1], history.records()[2]});
        state.setQuery(query);
        QCOMPARE(state.statusText(), status);
        QCOMPARE(state.noMatch(), status.startsWith("0 "));
        // sourceIndex() leads from a row back to the full history, even when the list shows a
        // subset: row 0 of the subset is record 1.
        for (qsizetype row = 0; row < state.sortedRecords().size(); ++row)
            QCOMPARE(state.sortedRecords()[row].time, history.records()[state.sourceIndex(row)].time);
    }

    // The keystroke search's block-wise find gives what the plain find gives: at the ends of the
    // text, across the sixteen-byte blocks, over record separators and with near misses.
    void findTextAgreesWithThePlainFind_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("needle");
        const QByteArray block = "0123456789abcdef";
        QTest::newRow("one byte") << QByteArray("xxyx") << QByteArray("y");
        QTest::newRow("longer than the text") << QByteArray("2024") << QByteArray("2024-");
        QTest::newRow("the whole text") << QByteArray("2024-05-01") << QByteArray("2024-05-01");
        // The match ends with the text, 7 bytes past two full blocks, so it lies where no whole
        // block is left to compare.
        QTest::newRow("at the very end") << block + block + "2024-05" << QByteArray("2024-05");
        // The match starts at byte 13 and ends at byte 19, on both sides of the boundary at 16.
        QTest::newRow("across a block") << block.left(13) + "2024-05" + block << QByteArray("2024-05");
        // "2x24-05" has the right first and last byte, so only comparing what lies between turns
        // it down and leaves the search to find the next one.
        QTest::newRow("ends match, middle differs") << block + "2x24-05 2024-05" << QByteArray("2024-05");
        QTest::newRow("a needle of sixteen") << block + block + block << block;
        QTest::newRow("a needle of seventeen") << block + "g" + block + "g" << block + "g";
        // The length is given because a zero byte would end a C string early. The literal is in
        // two pieces so that the 5 does not become part of the octal escape. Its text would match
        // only if the separator were skipped.
        QTest::newRow("not over a separator") << QByteArray("2024-0\0" "5 2024-0", 15) << QByteArray("2024-05");
        QTest::newRow("nowhere") << block + block + block << QByteArray("fa");
    }

    void findTextAgreesWithThePlainFind()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, needle);
        const std::string_view whole(text.constData(), std::size_t(text.size()));
        const std::string_view sought(needle.constData(), std::size_t(needle.size()));
        // Each start shifts the text against the sixteen-byte blocks, so one row covers many
        // alignments, down to an empty rest.
        for (std::size_t from = 0; from <= whole.size(); ++from)
            QCOMPARE(history_data_text::findText(whole.substr(from), sought), whole.substr(from).find(sought));
    }

    void findTextAgreesOnRandomTexts()
    {
        // Few letters, so that first and last bytes match often and the middle decides.
        std::mt19937 random(31);
        // The zero byte is among the letters because it separates records in the searched text.
        const char letters[] = {'2', '0', '-', '5', '\0', ' '};
        // The generator has a fixed seed, so the rounds are the same on each run and a failure can
        // be repeated.
        for (int round = 0; round < 3000; ++round) {
            std::string text(random() % 120, ' ');
            for (char& c : text)
                c = letters[random() % 6];
            // From 1 to 18 bytes, so needles shorter than a block, exactly as long and longer all
            // occur.
            std::string needle(1 + random() % 18, ' ');
            // About half the rounds cut the needle out of the text, so there is something to find;
            // wholly random ones mostly miss once they are long. The cut may come out shorter near
            // the end of the text but holds at least one byte.
            if (!text.empty() && random() % 2 == 0) {
                const std::size_t from = random() % text.size();
                needle = text.substr(from, needle.size());
            } else {
                for (char& c : needle)
                    c = letters[random() % 6];
            }
            QCOMPARE(history_data_text::findText(text, needle), std::string_view(text).find(needle));
        }
    }

    void aLongSearchFindsEveryMatchingRecord_data()
    {
        QTest::addColumn<QString>("query");
        // 20,000 records over three runs of the search: a tag in every 997th record, and in the
        // records either side of a run's end; a speed in each record (most hold "1").
        QTest::newRow("sparse") << QStringLiteral("Tag");
        QTest::newRow("dense") << QStringLiteral("1");
        QTest::newRow("none") << QStringLiteral("absent");
    }

    void aLongSearchFindsEveryMatchingRecord()
    {
        QFETCH(QString, query);
        QList<Json> features;
        for (int i = 0; i < 20000; ++i) {
            Json properties{{"speed", i % 50}};
            // 8191 and 8192 lie on either side of the first run's end, and 19999 is the last
            // record. A run that starts or stops one record off would lose one of them.
            if (i % 997 == 5 || i == 8191 || i == 8192 || i == 19999)
                properties["note"] = "TAG " + std::to_string(i);
            features.append(feature(t0 + qint64(i) * second, std::nullopt, properties));
        }
        const AssetHistory history = historyOf(features);
        HistoryDataListState state(history, {}, [] { return QString(); });
        state.setZone(QTimeZone(10 * 3600));
        state.setQuery(query);
        QList<qsizetype> expected;
        // The reference takes the slow way, building the search text of each record and looking
        // for the query in it.
        for (qsizetype i = 0; i < history.records().size(); ++i)
            if (history_data_text::searchable(history.records()[i], state.zone()).contains(query.toLower()))
                expected.append(i);
        QList<qsizetype> found;
        for (qsizetype row = 0; row < state.sortedRecords().size(); ++row)
            found.append(state.sourceIndex(row));
        // The order counts too: the matches of the runs have to be put together by rising record
        // number.
        QCOMPARE(found, expected);
    }

    void sortingFollowsTheHeader()
    {
        const AssetHistory history = tableHistory();
        HistoryDataListState state(history, {}, [] { return QString(); });
        // Despite its name this gives the positions in the history, in the order of the rows, and
        // not the speeds.
        const auto speeds = [&] {
            QList<qsizetype> out;
            for (qsizetype row = 0; row < state.sortedRecords().size(); ++row)
                out.append(state.sourceIndex(row));
            return out;
        };
        // The speeds are 42, 12.5 and none. Rising order gives records 1 and 0, with the one that
        // has no speed at the end.
        state.sortBy("speed");
        QCOMPARE(speeds(), (QList<qsizetype>{1, 0, 2}));
        // The same column a second time turns the order round. The record without a speed still
        // comes last and is not carried to the top.
        state.sortBy("speed");
        QVERIFY(state.descending());
        QCOMPARE(speeds(), (QList<qsizetype>{0, 1, 2}));
        QCOMPARE(state.columnsForView()[1].toMap()["title"].toString(), QStringLiteral("Speed ↓"));
        // The same query with the same sort sorts nothing again.
        const int runs = state.sortRuns();
        // A new query filters rows that are already in order, and "km " is the same query as "km"
        // once trimmed. The rows are asked for after each, so that any pending work is done before
        // the runs are counted.
        state.setQuery("km");
        state.sortedRecords();
        state.setQuery("km ");
        state.sortedRecords();
        QCOMPARE(state.sortRuns(), runs);
        // A raw column this history lacks still sorts; an unusable id falls back to the first column.
        state.sortBy(historyDataRawColumnId({"absent"}));
        QCOMPARE(state.sortColumn().id, historyDataRawColumnId({"absent"}));
        // This id cannot be read as a path, unlike the one above, which names a path that simply
        // is not in this history.
        state.sortBy("raw:!!");
        QCOMPARE(state.sortColumn().id, QStringLiteral("time"));
    }

    void columnEdits()
    {
        QTemporaryDir base;
        HistoryDataListState state(tableHistory(), Namespace().reader(), [&] { return base.path(); });
        state.start();
        // The defaults stand until a load brings something else, and the folder is still empty.
        QCOMPARE(state.preferences().columns(), HistoryDataPreferences::defaultColumns());
        QSignalSpy saves(&state, &HistoryDataListState::saveEnded);
        // Dropping a column on itself or on an id that is not shown changes nothing, so the
        // generation stays at 0 and no save is due.
        state.moveColumn("time", "time");
        state.moveColumn("time", "other-table-column");
        QCOMPARE(state.preferenceGeneration(), 0);
        // A moved column takes the place of its target. Moving right, time ends up behind event;
        // moving left, coordinates ends up in front of speed.
        state.moveColumn("time", "event");
        QCOMPARE(state.preferences().columns(), (QStringList{"speed", "event", "time", "address", "coordinates"}));
        state.moveColumn("coordinates", "speed");
        QCOMPARE(state.preferences().columns(), (QStringList{"coordinates", "speed", "event", "time", "address"}));
        QVERIFY(waitUntil([&] { return saves.size() == 2; }, 5000));
        // Each of the two real moves saves once. The pause gives a surplus save, such as one from
        // the calls without effect, time to show up.
        QTest::qWait(50);
        QCOMPARE(saves.size(), 2);

        // Resizing writes nothing until the drag ends, and stops at the minimum and at 1200.
        saves.clear();
        state.resizeColumn("speed", -500);
        QCOMPARE(state.preferences().width("speed"), 80.0);
        state.resizeColumn("speed", 5000);
        QCOMPARE(state.preferences().width("speed"), 1200.0);
        // That something does not happen cannot be waited for, so the test pauses and then counts.
        QTest::qWait(50);
        QCOMPARE(saves.size(), 0);
        state.finishResize();
        QVERIFY(waitUntil([&] { return saves.size() == 1; }, 5000));
        // Reads the file through a store of its own, so the width is known to be on disk and not
        // just in the list.
        HistoryDataPreferencesStore store([&] { return base.path(); });
        QCOMPARE(run(store.load(account))->width("speed"), 1200.0);
    }

    void storedColumnsNamingNothingHereComeAfterTheDefaults()
    {
        QTemporaryDir base;
        const QString lacking = historyDataRawColumnId({"absent"});
        // "bad\x01" holds a control character and is dropped, so a single id is left in the file.
        run(HistoryDataPreferencesStore([&] { return base.path(); }).save(account, HistoryDataPreferences({lacking, "bad\x01"})));
        // A raw id this history lacks is still a column: it is kept as it is.
        HistoryDataListState state(tableHistory(), Namespace().reader(), [&] { return base.path(); });
        // Set up before start(), so the signal cannot slip by unseen.
        QSignalSpy loaded(&state, &HistoryDataListState::preferencesLoaded);
        state.start();
        QVERIFY(waitUntil([&] { return loaded.size() == 1; }, 5000));
        QCOMPARE(state.preferences().columns(), QStringList{lacking});
        // The column is also shown and not merely kept in the preferences, though no record here
        // has a value for it.
        QCOMPARE(ids(state.visibleColumns()), QStringList{lacking});
    }

    void aLoadAfterAChangeIsDropped()
    {
        QTemporaryDir base;
        // The file holds a choice unlike both the defaults and the change below, so a late load
        // that won would be seen.
        run(HistoryDataPreferencesStore([&] { return base.path(); }).save(account, HistoryDataPreferences({"id"})));
        Namespace slow;
        slow.gate = std::make_shared<OneShot<>>();
        HistoryDataListState state(tableHistory(), slow.reader(), [&] { return base.path(); });
        QSignalSpy saves(&state, &HistoryDataListState::saveEnded);
        state.start();
        state.moveColumn("time", "event"); // before the load finishes
        // Lets the account answer, which sets the held load going and the save behind the change
        // as well.
        slow.gate->set();
        QVERIFY(waitUntil([&] { return saves.size() == 1; }, 5000));

        // Steps on the file run one after another, so once a later table has loaded, the first
        // table's late load has come back too.
        HistoryDataListState reopened(tableHistory(), Namespace().reader(), [&] { return base.path(); });
        QSignalSpy loaded(&reopened, &HistoryDataListState::preferencesLoaded);
        reopened.start();
        QVERIFY(waitUntil([&] { return loaded.size() == 1; }, 5000));
        QCOMPARE(state.preferences().columns(), (QStringList{"speed", "event", "time", "address", "coordinates"}));
        // The changed order has reached the file too, so a later list starts from it and not from
        // the old "id".
        QCOMPARE(reopened.preferences().columns(), state.preferences().columns());
    }

    void nothingIsSavedForAnotherAccount()
    {
        QTemporaryDir base;
        Namespace signedIn;
        HistoryDataListState state(tableHistory(), signedIn.reader(), [&] { return base.path(); });
        QSignalSpy saves(&state, &HistoryDataListState::saveEnded);
        state.start();
        *signedIn.value = otherAccount;
        // Another user has signed in since the list started. The change belongs to the first
        // account and must not be written under either of them.
        state.moveColumn("time", "event");
        // saveEnded also comes for a save that was given up, which gives the test something to
        // wait for.
        QVERIFY(waitUntil([&] { return saves.size() == 1; }, 5000));
        QVERIFY(!QFileInfo::exists(documentPath(base.path(), account)));
        QVERIFY(!QFileInfo::exists(documentPath(base.path(), otherAccount)));
        *signedIn.value = std::nullopt;
        // Nobody is signed in now, and again the change must leave no file behind.
        state.moveColumn("time", "event");
        QVERIFY(waitUntil([&] { return saves.size() == 2; }, 5000));
        QVERIFY(!QDir(base.path() + "/history_data_preferences").exists()
                || QDir(base.path() + "/history_data_preferences").entryList(QDir::Files).isEmpty());
    }

    // A history tab's account check can outlive the tab: the list's load and its queued saves end
    // with the list, and the answer that comes after reaches nothing.
    void aListGoneBeforeItsAccountAnswersLeavesNothingRunning()
    {
        QTemporaryDir base;
        run(HistoryDataPreferencesStore([&] { return base.path(); }).save(account, HistoryDataPreferences({"id"})));
        // Reading in a lambda called on the spot closes the file before the list is made. A file
        // that does not open gives empty bytes, which the check below catches.
        const QByteArray stored = [&] {
            QFile file(documentPath(base.path(), account));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!stored.isEmpty());
        // The count covers the steps of all lists together, so the test works with the difference.
        const int before = HistoryDataListState::runningSteps();
        Namespace slow;
        slow.gate = std::make_shared<OneShot<>>();
        // Made with new so that the test decides when it goes, which is while its steps are still
        // waiting.
        auto* state = new HistoryDataListState(tableHistory(), slow.reader(), [&] { return base.path(); });
        state->start();
        state->moveColumn("time", "event");
        state->moveColumn("speed", "event");
        // The load and both saves wait for the account.
        QCOMPARE(HistoryDataListState::runningSteps(), before + 3);
        delete state;
        // The gate is still shut at this point, so the steps end because the list is gone and not
        // because the account answered.
        QVERIFY(QTest::qWaitFor([&] { return HistoryDataListState::runningSteps() == before; }, 5000));
        slow.gate->set();
        // The reader's own coroutine outlives the list and does answer once the gate opens. That
        // answer must start no step and write nothing.
        QVERIFY(QTest::qWaitFor([&] { return *slow.answers == 1; }, 5000));
        QCOMPARE(HistoryDataListState::runningSteps(), before);
        QFile file(documentPath(base.path(), account));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }

    void twoQuickChangesSaveInOrder()
    {
        QTemporaryDir base;
        HistoryDataListState state(tableHistory(), Namespace().reader(), [&] { return base.path(); });
        QSignalSpy saves(&state, &HistoryDataListState::saveEnded);
        state.start();
        // The second change follows without a wait, before the first save is known to have ended.
        // The file has to end up with the second choice.
        state.changePreferences(HistoryDataPreferences({"id"}));
        state.changePreferences(HistoryDataPreferences({"event", "id"}));
        QVERIFY(waitUntil([&] { return saves.size() == 2; }, 5000));
        QCOMPARE(run(HistoryDataPreferencesStore([&] { return base.path(); }).load(account)),
                 std::optional(HistoryDataPreferences({"event", "id"})));
    }

    void aFailedSaveIsLoggedOnce()
    {
        QTemporaryDir base;
        writeFile(base.path() + "/history_data_preferences", "in the way");
        // Declared before the list and so destroyed after it, which keeps the capture in place for
        // the list's whole life.
        LogLines log;
        HistoryDataListState state(tableHistory(), Namespace().reader(), [&] { return base.path(); });
        QSignalSpy saves(&state, &HistoryDataListState::saveEnded);
        state.start();
        state.moveColumn("time", "event");
        QVERIFY(waitUntil([&] { return saves.size() == 1; }, 5000));
        // The tag picks out the lines about history, so other output captured meanwhile does not
        // disturb the count.
        const QStringList lines = log.with(QStringLiteral("[VN-HISTORY]"));
        QCOMPARE(lines.size(), 1);
        // The line gives the same message the store throws, and it must not contain the local
        // folder's path.
        QVERIFY(lines[0].contains(QStringLiteral("Could not access local data column preferences.")));
        QVERIFY(!lines[0].contains(base.path()));
        // The change stays on screen.
        QCOMPARE(state.preferences().columns().first(), QStringLiteral("speed"));
    }
};

// The dialog's state without its window: which rows it lists, how ticks, moves and the filter act
// on the selection, and what apply() returns.
class HistoryDataColumnsDialogTest : public QObject
{
    Q_OBJECT

    static QStringList rowIds(const HistoryDataColumnsDialogState& dialog)
    {
        QStringList out;
        for (const auto& row : dialog.rows())
            out.append(row.id);
        return out;
    }

private slots:
    void theListShowsTheChosenFirst()
    {
        const QList<HistoryDataColumn> available = historyDataColumns(tableHistory());
        const QString lacking = historyDataRawColumnId({"elsewhere"});
        // The selection mixes known columns with a raw id this history lacks and a name that is no
        // column.
        HistoryDataColumnsDialogState dialog(available, HistoryDataPreferences({"event", lacking, "not a column", "time"}));
        const QStringList ids = rowIds(dialog);
        QCOMPARE(ids.mid(0, 4), (QStringList{"event", lacking, "time", "speed"}));
        // The one extra row is the raw id the history lacks. "not a column" gets no row, yet it
        // stays in the selection, which is why four are counted below.
        QCOMPARE(ids.size(), available.size() + 1);
        QCOMPARE(dialog.selected().size(), 4);
    }

    void theLastColumnStaysChosen()
    {
        HistoryDataColumnsDialogState dialog(historyDataColumns(tableHistory()), HistoryDataPreferences({"speed"}));
        // At least one column has to remain, so unticking the only one is ignored. Once "id" is
        // ticked too, "speed" can go.
        dialog.setChecked("speed", false);
        QCOMPARE(dialog.selected(), QStringList{"speed"});
        dialog.setChecked("id", true);
        dialog.setChecked("speed", false);
        QCOMPARE(dialog.selected(), QStringList{"id"});
    }

    void arrowsMoveWithinTheWholeSelection()
    {
        HistoryDataColumnsDialogState dialog(historyDataColumns(tableHistory()),
                                             HistoryDataPreferences({"time", "speed", "event"}));
        dialog.setFilter("  EVENT ");
        // The filter is trimmed and ignores case, and it finds the raw column by its key as well.
        QCOMPARE(rowIds(dialog), (QStringList{"event", historyDataRawColumnId({"event_reason"})}));
        // The position counts within the whole selection and not among the filtered rows, so the
        // first visible row still has position 2. move() takes positions of this kind.
        QCOMPARE(dialog.rows().first().position, 2);
        dialog.move(2, 1); // past the hidden "speed"
        QCOMPARE(dialog.selected(), (QStringList{"time", "event", "speed"}));
        QCOMPARE(dialog.rows().first().position, 1);
        QVERIFY(dialog.rowsForView().first().toMap()["canMoveLeft"].toBool());
        // A move to the same place and one from a position past the end of the three leave the
        // selection as it is.
        dialog.move(0, 0);
        dialog.move(5, 1);
        QCOMPARE(dialog.selected(), (QStringList{"time", "event", "speed"}));
    }

    void resetAndPreset()
    {
        const HistoryDataPreferences opened({"id"}, {{"id", 300}});
        HistoryDataColumnsDialogState dialog(historyDataColumns(tableHistory()), opened);
        // The preset replaces the columns and keeps the widths, while reset() below drops the
        // widths as well.
        dialog.diagnosticPreset();
        QCOMPARE(dialog.apply(), HistoryDataPreferences(HistoryDataPreferences::diagnosticPreset(), {{"id", 300}}));
        dialog.reset();
        QCOMPARE(dialog.apply(), HistoryDataPreferences(HistoryDataPreferences::defaultColumns(), {}));
        QVERIFY(dialog.apply().toJson()["widths"].empty());
    }
};

// Runs the four classes one after another, each with the full command line.
int runHistoryDataListTests(int argc, char** argv)
{
    HistoryDataPreferencesTest preferences;
    HistoryDataPreferencesStoreTest store;
    HistoryDataListTest list;
    HistoryDataColumnsDialogTest dialog;
    // The results are joined with |=, so a failure in an early class stays in the status when
    // later ones pass.
    int status = QTest::qExec(&preferences, argc, argv);
    status |= QTest::qExec(&store, argc, argv);
    status |= QTest::qExec(&list, argc, argv);
    status |= QTest::qExec(&dialog, argc, argv);
    return status;
}

} // namespace vantorel::testing

#include "tst_history_data_list.moc"
