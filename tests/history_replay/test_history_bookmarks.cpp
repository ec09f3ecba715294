/*
 * Tests bookmarks from the single value up to two devices sharing an account. The first class
 * checks the limits of a bookmark, its JSON form, its sync keys and a store that works on a local
 * file alone. The second gives the store a sync engine and runs it against a simulated platform.
 * Many tests write the store's file by hand or read it back raw, because what is left on disk
 * matters as much as what a call returns. The store's calls are asynchronous: run waits for a
 * result, failureOf for an expected exception.
 */
#include "replay_tests.h"

#include "core/digest.h"
#include "core/json.h"
#include "core/uuid.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/sim_harness.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace vantorel {
namespace {

using testing::failureOf;
using testing::Pending;
using testing::run;

// An account namespace is an origin, a bar and a user id. The 42 here is that user id and has
// nothing to do with the asset id 42 used below.
const QString ns = QStringLiteral("https://fleet.example.test|42");
// One message covers each way a file can be refused: too many entries, a repeated id, a malformed
// entry or group, or another account's digest.
const QString unreadable =
    QStringLiteral("Local history bookmarks could not be read. The existing file has been kept.");

// Anything below a minute goes into micros, whole seconds included: 7 s and 123456 µs are passed
// as 7123456.
HistoryTimeUs utc(int year, int month, int day, int hour = 0, int minute = 0, int micros = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + micros;
}

HistoryBookmark bookmark(const QString& id, const QString& assetId = QStringLiteral("42"),
                         HistoryTimeUs time = utc(2024, 5, 1, 8, 30))
{
    return {id, assetId, QStringLiteral("Ute 3"), time, QStringLiteral("Location note"), QString()};
}

OrderedJson bookmarkJson(const QString& id)
{
    return bookmark(id).toJson();
}

// Gives empty bytes when the file can't be opened, so a missing file and an empty one look alike
// here. Tests that care about the difference ask QFileInfo::exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

OrderedJson readDocument(const QString& path)
{
    return OrderedJson::parse(readAll(path).toStdString());
}

// Puts a file in place without going through the store, so it can hold content the store itself
// would refuse to write. The folder is created first because the store may not have written there
// yet. The file is closed when the function returns, so the store can read it at once.
void writeDocument(const QString& path, const OrderedJson& document)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(document.dump()));
}

// Builds the whole file around the given groups. The account field is the SHA-256 of the
// namespace, and it has to match the namespace the store is asked for, or the file is refused.
OrderedJson documentOf(const QString& accountNamespace, OrderedJson groups)
{
    return OrderedJson{{"version", 1},
                       {"account", sha256Hex(QStringView(accountNamespace)).toStdString()},
                       {"groups", std::move(groups)}};
}

// Keeps the order of the file, which is the order of writing and not of time.
QStringList idsIn(const OrderedJson& list)
{
    QStringList ids;
    for (const OrderedJson& item : list)
        ids.append(QString::fromStdString(item["id"].get<std::string>()));
    return ids;
}

QStringList idsOf(const QList<HistoryBookmark>& bookmarks)
{
    QStringList ids;
    for (const HistoryBookmark& b : bookmarks)
        ids.append(b.id());
    return ids;
}

class HistoryBookmarksTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees a
    // file left by another.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // The folder is passed as a callback that reads m_folder when called, so m_folder must be
        // set whenever the store asks for its path.
        m_store = std::make_unique<HistoryBookmarksStore>([this] { return m_folder->path(); });
    }

    void cleanup()
    {
        // The store goes first, since its callback dereferences m_folder.
        m_store.reset();
        m_folder.reset();
    }

    // Rows come in pairs on either side of a limit: 120 and 121 characters for a title, 2000 and
    // 2001 for a note, and for the time the first and last allowed microsecond next to the ones
    // just outside. A note may hold tabs and line breaks but no other control character tried
    // here.
    void valueRules_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("valid");
        const QString note2000(2000, u'n');
        QTest::newRow("sound") << "Depot" << "" << "Ute 3" << utc(2024, 5, 1) << true;
        QTest::newRow("blank title") << "   " << "" << "Ute 3" << utc(2024, 5, 1) << false;
        QTest::newRow("title of 120") << QString(120, u't') << "" << "Ute 3" << utc(2024, 5, 1) << true;
        QTest::newRow("title of 121") << QString(121, u't') << "" << "Ute 3" << utc(2024, 5, 1) << false;
        QTest::newRow("title with bell") << "Dep\u0007ot" << "" << "Ute 3" << utc(2024, 5, 1) << false;
        QTest::newRow("note of 2000") << "Depot" << note2000 << "Ute 3" << utc(2024, 5, 1) << true;
        QTest::newRow("note of 2001") << "Depot" << note2000 + u'n' << "Ute 3" << utc(2024, 5, 1) << false;
        QTest::newRow("note with lines and tab") << "Depot" << "a\tb\r\nc" << "Ute 3" << utc(2024, 5, 1) << true;
        QTest::newRow("note with U+0001") << "Depot" << "a\u0001" << "Ute 3" << utc(2024, 5, 1) << false;
        QTest::newRow("label of 301") << "Depot" << "" << QString(301, u'l') << utc(2024, 5, 1) << false;
        // The cast is needed: Qt Test checks the type of a cell against its column, and a bare -1
        // would be an int.
        QTest::newRow("before 1970") << "Depot" << "" << "Ute 3" << qint64(-1) << false;
        QTest::newRow("first of 1970") << "Depot" << "" << "Ute 3" << qint64(0) << true;
        // The upper bound is exclusive at the start of 3001, so one microsecond less is the last
        // valid time.
        QTest::newRow("last of 3000") << "Depot" << "" << "Ute 3" << utc(3001, 1, 1) - 1 << true;
        QTest::newRow("3001") << "Depot" << "" << "Ute 3" << utc(3001, 1, 1) << false;
    }

    void valueRules()
    {
        QFETCH(QString, title);
        QFETCH(QString, note);
        QFETCH(QString, label);
        QFETCH(qint64, time);
        QFETCH(bool, valid);
        // Both outcomes share this block. If a bad value is accepted, QVERIFY(valid) fails; if a
        // good one is refused, the catch fails and prints the reason.
        try {
            const HistoryBookmark made(QStringLiteral("b1"), QStringLiteral("42"), label, time, title, note);
            QVERIFY(valid);
            QCOMPARE(made.title(), title);
        } catch (const LiveMapFormatError& error) {
            QVERIFY2(!valid, error.what());
            QCOMPARE(error.message(), QStringLiteral("Invalid history bookmark."));
        }
    }

    void jsonKeepsMicrosecondsAndOrder()
    {
        // 123 µs is less than a millisecond, so it would be lost if the time passed through
        // millisecond precision anywhere on the way out or back.
        const HistoryBookmark exact(QStringLiteral("b1"), QStringLiteral("42"), QStringLiteral("Ute 3"),
                                    utc(2024, 5, 1, 8, 30, 123), QStringLiteral("Depot"), QStringLiteral("gate\ncode"));
        const OrderedJson json = exact.toJson();
        // Comparing the dumped text pins the order of the keys as well as their values.
        QCOMPARE(QByteArray::fromStdString(json.dump()),
                 QByteArray("{\"id\":\"b1\",\"asset_id\":\"42\",\"asset_label\":\"Ute 3\",\"time\":\"2024-05-01T08:30:00.000123Z\",\"title\":\"Depot\",\"note\":\"gate\\ncode\"}"));
        QCOMPARE(HistoryBookmark::fromJson(json), exact);
        // A time of whole milliseconds is written with three fraction digits; six appear only when
        // there are microseconds to keep, as in .000123 above.
        QCOMPARE(QString::fromStdString(bookmark("b2").toJson()["time"].get<std::string>()),
                 QStringLiteral("2024-05-01T08:30:00.000Z"));
        // An offset is read as the same instant in UTC.
        OrderedJson offset = json;
        // 18:30 at +10:00 is 08:30 UTC, the time of the original.
        offset["time"] = "2024-05-01T18:30:00.000123+10:00";
        // An unknown key must be ignored, not refused.
        offset["extra"] = true;
        QCOMPARE(HistoryBookmark::fromJson(offset).time(), exact.time());
    }

    // Reading is more lenient than writing: fields past their range roll over into the next unit
    // instead of being refused.
    void timesRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("time");
        const qint64 second = 1000000;
        QTest::newRow("milliseconds") << "2024-05-01T08:30:00.000Z" << utc(2024, 5, 1, 8, 30);
        QTest::newRow("microseconds") << "2024-05-01T08:30:00.000123Z" << utc(2024, 5, 1, 8, 30, 123);
        QTest::newRow("six fraction digits") << "2024-05-01T08:30:07.123456Z" << utc(2024, 5, 1, 8, 30, 7 * second + 123456);
        // Fraction digits count from the left, so .1234 is 123400 µs and not 1234.
        QTest::newRow("four fraction digits") << "2024-05-01T08:30:00.1234Z" << utc(2024, 5, 1, 8, 30, 123400);
        // Ten hours before 08:30 on 1 May is 22:30 on 30 April, so the offset also moves the date.
        QTest::newRow("offset") << "2024-05-01T08:30:00.000+10:00" << utc(2024, 4, 30, 22, 30);
        // February 2024 has 29 days, so day 30 is one past the end and becomes 1 March.
        QTest::newRow("day past the month's end") << "2024-02-30T00:00:00.000Z" << utc(2024, 3, 1);
        QTest::newRow("month 13") << "2024-13-01T08:30:00.000Z" << utc(2025, 1, 1, 8, 30);
        QTest::newRow("second 60") << "2024-05-01T08:30:60.000Z" << utc(2024, 5, 1, 8, 31);
        QTest::newRow("epoch") << "1970-01-01T00:00:00.000Z" << qint64(0);
        QTest::newRow("last of 3000") << "3000-12-31T23:59:59.999999Z" << utc(3001, 1, 1) - 1;
    }

    void timesRead()
    {
        QFETCH(QString, text);
        QFETCH(qint64, time);
        // Starts from a valid bookmark, so the time is the only field that can make a row fail.
        OrderedJson json = bookmark("b1").toJson();
        json["time"] = text.toStdString();
        QCOMPARE(HistoryBookmark::fromJson(json).time(), time);
    }

    // Two messages are told apart: a missing or wrongly typed field spoils the bookmark, while a
    // text that can't be read as a time with a zone is reported as a bad time.
    void readingRefuses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        QTest::newRow("no note") << QByteArray("{\"id\":\"b\",\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"2024-05-01T08:30:00Z\",\"title\":\"T\"}")
                                 << "Invalid history bookmark.";
        QTest::newRow("numeric id") << QByteArray("{\"id\":7,\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"2024-05-01T08:30:00Z\",\"title\":\"T\",\"note\":\"\"}")
                                    << "Invalid history bookmark.";
        QTest::newRow("no zone") << QByteArray("{\"id\":\"b\",\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"2024-05-01T08:30:00\",\"title\":\"T\",\"note\":\"\"}")
                                 << "Invalid history bookmark time.";
        // The doubled backslash leaves the escape for the JSON parser, so the time read ends in a
        // real line feed. A regular expression closed with $ alone can match before such a line
        // feed and let it through.
        QTest::newRow("line feed after zone") << QByteArray("{\"id\":\"b\",\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"2024-05-01T08:30:00Z\\n\",\"title\":\"T\",\"note\":\"\"}")
                                              << "Invalid history bookmark time.";
        QTest::newRow("not a date") << QByteArray("{\"id\":\"b\",\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"yesterdayZ\",\"title\":\"T\",\"note\":\"\"}")
                                    << "Invalid history bookmark time.";
        // Length and punctuation are just those toJson writes, so the text has to be refused for
        // its digits and not its layout.
        QTest::newRow("written shape, a letter") << QByteArray("{\"id\":\"b\",\"asset_id\":\"42\",\"asset_label\":\"U\",\"time\":\"2024-05-01T08:3x:00.000Z\",\"title\":\"T\",\"note\":\"\"}")
                                                 << "Invalid history bookmark time.";
    }

    void readingRefuses()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            HistoryBookmark::fromJson(OrderedJson::parse(json.toStdString()));
            QFAIL("read");
        } catch (const LiveMapFormatError& error) {
            QCOMPARE(error.message(), message);
        }
    }

    void syncForms()
    {
        // The id abc is no UUID, so the sync form derives one from the namespace, client, asset
        // and old id, with null standing for no client. A version 5 UUID depends only on its
        // input, so the same old bookmark gets the same id every time.
        const NativePreferenceEntry legacy = history_bookmarks::syncItem(ns, bookmark(QStringLiteral("abc")), {});
        const QString v5 = uuidV5Url(ns + QStringLiteral("|legacy-bookmark|null|42|abc"));
        QCOMPARE(legacy.key, QStringLiteral("account:42:") + v5);
        QCOMPARE(legacy.kind, QStringLiteral("bookmark"));
        // The synced value is the file's JSON with the id replaced and a client_id added, which is
        // null when there is no client.
        QCOMPARE(QByteArray::fromStdString(legacy.value->dump()),
                 QByteArray("{\"id\":\"") + v5.toUtf8()
                     + "\",\"asset_id\":\"42\",\"asset_label\":\"Ute 3\",\"time\":\"2024-05-01T08:30:00.000Z\",\"title\":\"Location note\",\"note\":\"\",\"client_id\":null}");

        const QString lower = uuidV4();
        // A lower-case UUID is kept as it is, and the client moves the key from the account:
        // prefix to client:7:.
        const NativePreferenceEntry own = history_bookmarks::syncItem(ns, bookmark(lower), QStringLiteral("7"));
        QCOMPARE(own.key, QStringLiteral("client:7:42:") + lower);
        QCOMPARE(QString::fromStdString((*own.value)["client_id"].get<std::string>()), QStringLiteral("7"));
        // An upper-case UUID is a legacy id.
        const QString upper = lower.toUpper();
        QCOMPARE(history_bookmarks::syncId(ns, bookmark(upper), QStringLiteral("7")),
                 uuidV5Url(ns + QStringLiteral("|legacy-bookmark|7|42|") + upper));
        // In the file, a client's group is named by the digest of the client id, unlike the sync
        // key above, which carries the id in plain text.
        QCOMPARE(history_bookmarks::groupKey(QStringLiteral("7")),
                 QStringLiteral("client:") + sha256Hex(QStringView(u"7")));
        // With both labels empty the name is made from the asset id; the last argument is used
        // when only the middle one is empty.
        QCOMPARE(history_bookmarks::assetLabel(QStringLiteral("42"), {}, {}), QStringLiteral("Asset 42"));
        QCOMPARE(history_bookmarks::assetLabel(QStringLiteral("42"), {}, QStringLiteral("Ute")), QStringLiteral("Ute"));
    }

    void loadWithoutAFileWritesNothing()
    {
        QCOMPARE(run(m_store->load(ns, QStringLiteral("42"), {})), QList<HistoryBookmark>());
        QVERIFY(!QFileInfo::exists(m_store->filePath(ns)));
    }

    // The second put of a changes its time from 09:00 to 07:00, so the file order and the time
    // order of asset 42 differ and each check can only pass on its own rule.
    void putReplacesAndMovesToTheEnd()
    {
        run(m_store->put(ns, bookmark(QStringLiteral("a"), QStringLiteral("42"), utc(2024, 5, 1, 9)), {}));
        run(m_store->put(ns, bookmark(QStringLiteral("b"), QStringLiteral("42"), utc(2024, 5, 1, 8)), {}));
        run(m_store->put(ns, bookmark(QStringLiteral("c"), QStringLiteral("43")), {}));
        run(m_store->put(ns, bookmark(QStringLiteral("a"), QStringLiteral("42"), utc(2024, 5, 1, 7)), {}));
        const OrderedJson document = readDocument(m_store->filePath(ns));
        QCOMPARE(QString::fromStdString(document.begin().key()), QStringLiteral("version"));
        // The group holds the bookmarks of all assets together, so c of asset 43 stays between
        // them.
        QCOMPARE(idsIn(document["groups"]["own"]), (QStringList{"b", "c", "a"}));
        // Only the asset's own, by time.
        QCOMPARE(idsOf(run(m_store->load(ns, QStringLiteral("42"), {}))), (QStringList{"a", "b"}));
    }

    // Namespace, asset and time are the same in all three, so only the client separates the lists.
    // No client is a list of its own and not the sum of the others.
    void clientsKeepSeparateLists()
    {
        run(m_store->put(ns, bookmark(QStringLiteral("a")), QStringLiteral("7")));
        run(m_store->put(ns, bookmark(QStringLiteral("b")), QStringLiteral("8")));
        run(m_store->put(ns, bookmark(QStringLiteral("c")), {}));
        QCOMPARE(idsOf(run(m_store->load(ns, QStringLiteral("42"), QStringLiteral("7")))), QStringList{"a"});
        QCOMPARE(idsOf(run(m_store->load(ns, QStringLiteral("42"), QStringLiteral("8")))), QStringList{"b"});
        QCOMPARE(idsOf(run(m_store->load(ns, QStringLiteral("42"), {}))), QStringList{"c"});
    }

    void aFullGroupTakesOnlyReplacements()
    {
        // The full list is written straight to the file, which spares thousands of separate puts.
        OrderedJson list = OrderedJson::array();
        for (int i = 0; i < HistoryBookmarksStore::maxPerGroup; ++i)
            list.push_back(bookmarkJson(QStringLiteral("b%1").arg(i)));
        writeDocument(m_store->filePath(ns), documentOf(ns, OrderedJson{{"own", list}}));
        // An id already in the list doesn't make it longer, so this put succeeds at the limit.
        run(m_store->put(ns, bookmark(QStringLiteral("b17")), {}));
        const auto refused = failureOf<HistoryBookmarksStorageException>(m_store->put(ns, bookmark(QStringLiteral("new")), {}));
        QCOMPARE(refused.message(),
                 QStringLiteral("This account has too many local bookmarks. Remove an old bookmark first."));
        // The size is still the limit and b17 is still last, so the refused put changed nothing.
        const OrderedJson group = readDocument(m_store->filePath(ns))["groups"]["own"];
        QCOMPARE(int(group.size()), HistoryBookmarksStore::maxPerGroup);
        QCOMPARE(idsIn(group).last(), QStringLiteral("b17"));
    }

    void unreadableFilesAreKept_data()
    {
        QTest::addColumn<QByteArray>("groups");
        OrderedJson over = OrderedJson::array();
        // The <= makes one entry more than the limit, so the limit holds for reading as well as
        // for adding.
        for (int i = 0; i <= HistoryBookmarksStore::maxPerGroup; ++i)
            over.push_back(bookmarkJson(QStringLiteral("b%1").arg(i)));
        QTest::newRow("5001 in a group") << QByteArray::fromStdString(OrderedJson{{"own", over}}.dump());
        OrderedJson twice = OrderedJson::array({bookmarkJson("x"), bookmarkJson("x")});
        QTest::newRow("one id twice") << QByteArray::fromStdString(OrderedJson{{"own", twice}}.dump());
        OrderedJson noNote = bookmarkJson("x");
        noNote.erase("note");
        // The bad entry sits in a client's group while the test asks for the group without a
        // client: one bad entry anywhere makes the whole file unreadable.
        QTest::newRow("no note") << QByteArray::fromStdString(OrderedJson{{"client:9", OrderedJson::array({noNote})}}.dump());
        OrderedJson zoneless = bookmarkJson("x");
        zoneless["time"] = "2024-05-01T08:30:00.000";
        QTest::newRow("time without zone") << QByteArray::fromStdString(OrderedJson{{"own", OrderedJson::array({zoneless})}}.dump());
        QTest::newRow("group not a list") << QByteArray("{\"own\":{}}");
    }

    void unreadableFilesAreKept()
    {
        QFETCH(QByteArray, groups);
        const QString path = m_store->filePath(ns);
        writeDocument(path, documentOf(ns, OrderedJson::parse(groups.toStdString())));
        const QByteArray before = readAll(path);
        QCOMPARE(failureOf<HistoryBookmarksStorageException>(m_store->load(ns, QStringLiteral("42"), {})).message(),
                 unreadable);
        // A put has to refuse as well. It rewrites the file, so going on from a partly read list
        // would lose the entries that could not be read.
        QCOMPARE(failureOf<HistoryBookmarksStorageException>(m_store->put(ns, bookmark(QStringLiteral("n")), {})).message(),
                 unreadable);
        // Compared byte for byte, so even a rewrite with the same meaning would be noticed.
        QCOMPARE(readAll(path), before);
    }

    void anotherAccountsFileIsRefused()
    {
        const QString path = m_store->filePath(ns);
        // The file lies at the path for user 42 but carries the digest for user 43. Its groups are
        // empty and valid, so the digest is the only thing to refuse.
        writeDocument(path, documentOf(QStringLiteral("https://fleet.example.test|43"), OrderedJson::object()));
        QCOMPARE(failureOf<HistoryBookmarksStorageException>(m_store->load(ns, QStringLiteral("42"), {})).message(),
                 unreadable);
    }

    void namespacesRefused_data()
    {
        QTest::addColumn<QString>("accountNamespace");
        QTest::newRow("blank") << "  ";
        QTest::newRow("control character") << "https://fleet.example.test|4\u00012";
        QTest::newRow("line feed after the id") << "https://fleet.example.test|42\n";
        QTest::newRow("no user id") << "https://fleet.example.test";
        // 8 characters before the run of 1020 and 8 after it make 1036.
        QTest::newRow("over 1024") << QStringLiteral("https://") + QString(1020, u'a') + QStringLiteral(".test|42");
    }

    void namespacesRefused()
    {
        QFETCH(QString, accountNamespace);
        QCOMPARE(failureOf<HistoryBookmarksStorageException>(m_store->load(accountNamespace, QStringLiteral("42"), {}))
                     .message(),
                 QStringLiteral("Your account could not be verified for bookmarks."));
        // The namespace is checked before the store creates anything in its folder.
        QVERIFY(QDir(m_folder->path()).isEmpty());
    }

    // All three are started before any is waited for. Had the remove overtaken the first put, it
    // would have found nothing and a would still be in the file.
    void putsCompleteInTheOrderStarted()
    {
        Pending<void> first(m_store->put(ns, bookmark(QStringLiteral("a")), {}));
        Pending<void> second(m_store->put(ns, bookmark(QStringLiteral("b")), {}));
        Pending<void> third(m_store->remove(ns, QStringLiteral("a"), QStringLiteral("42"), {}));
        // Waits for the last one only; the earlier two must then be finished without a wait of
        // their own.
        third.get();
        QVERIFY(first.isDone());
        QVERIFY(second.isDone());
        QCOMPARE(idsIn(readDocument(m_store->filePath(ns))["groups"]["own"]), QStringList{"b"});
    }

    // Removing is no error when the id is unknown or there is no file yet. Unlike a load, it then
    // leaves a file with an empty group.
    void removingAnUnknownIdStillWrites()
    {
        run(m_store->remove(ns, QStringLiteral("gone"), QStringLiteral("42"), {}));
        QCOMPARE(QByteArray::fromStdString(readDocument(m_store->filePath(ns))["groups"]["own"].dump()), QByteArray("[]"));
    }

private:
    // Declared before the store, so that it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<HistoryBookmarksStore> m_store;
};

// One signed-in device of the admin account: its own folder, engine and bookmarks store.
struct BookmarkDevice
{
    explicit BookmarkDevice(testing::SimulatorFixture& fixture)
        : client(fixture, QStringLiteral("admin"))
        , engine(
              QUrl(fixture.origin()), standardNativePreferenceKinds(),
              [api = client.api.get()](QString cursor, std::optional<Json> operations) {
                  return api->nativePreferences({}, std::move(cursor), std::move(operations));
              },
              fixture.account(QStringLiteral("admin")).websiteUserId, [this] { return folder.path(); })
        , store([this] { return folder.path(); },
                [this](const QString& accountNamespace) {
                    // The store gets an engine only for the namespace that engine is signed in to.
                    return accountNamespace == engine.accountNamespace() ? &engine : nullptr;
                })
    { }

    QString accountNamespace() const { return engine.accountNamespace(); }

    QTemporaryDir folder;
    testing::SimClient client;
    NativePreferencesSync engine;
    HistoryBookmarksStore store;
};

class HistoryBookmarksSyncTest : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh simulator, so no bookmarks carry over on the platform side. Devices
    // are locals of the tests and are gone before cleanup drops the fixture they refer to.
    void init()
    {
        m_fixture = std::make_unique<testing::SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }
    void cleanup() { m_fixture.reset(); }

    void twoDevicesConverge()
    {
        BookmarkDevice first(*m_fixture);
        BookmarkDevice second(*m_fixture);
        const QString ns = first.accountNamespace();
        // The 5 µs and the line feed in the note have to survive the trip through the platform,
        // since the second device's copy is compared in full.
        const HistoryBookmark made(uuidV4(), QStringLiteral("42"), QStringLiteral("Ute 3"), utc(2024, 5, 1, 8, 30, 5),
                                   QStringLiteral("Depot"), QStringLiteral("gate\ncode"));
        run(first.store.put(ns, made, QStringLiteral("7")));
        // Waited for before the second device loads, so the bookmark must have reached the
        // platform by then.
        run(first.engine.refresh());

        // No file yet on the second device: its load writes the synced set.
        QVERIFY(!QFileInfo::exists(second.store.filePath(ns)));
        QCOMPARE(run(second.store.load(ns, QStringLiteral("42"), QStringLiteral("7"))), QList<HistoryBookmark>{made});
        QCOMPARE(run(second.store.load(ns, QStringLiteral("42"), {})), QList<HistoryBookmark>());
        const OrderedJson stored = readDocument(second.store.filePath(ns));
        // The entry lies under the digest name of client 7 and equals the original JSON, id
        // included, with no client_id in it.
        QCOMPARE(QByteArray::fromStdString(stored["groups"][history_bookmarks::groupKey(QStringLiteral("7")).toStdString()].dump()),
                 QByteArray::fromStdString(OrderedJson::array({made.toJson()}).dump()));

        run(second.store.remove(ns, made.id(), QStringLiteral("42"), QStringLiteral("7")));
        run(second.engine.refresh());
        // The first device put this bookmark itself, so an empty list shows that it took over the
        // removal instead of sending its own copy back.
        QCOMPARE(run(first.store.load(ns, QStringLiteral("42"), QStringLiteral("7"))), QList<HistoryBookmark>());
    }

    void aLegacyBookmarkTheAccountRefusesStaysInTheFile()
    {
        BookmarkDevice device(*m_fixture);
        BookmarkDevice other(*m_fixture);
        const QString ns = device.accountNamespace();
        // Older files allow a tab in a name; the account does not.
        const HistoryBookmark refused(QStringLiteral("old-1"), QStringLiteral("42"), QStringLiteral("Ute 3"),
                                      utc(2024, 5, 1, 8), QStringLiteral("Gate\t2"), QString());
        const HistoryBookmark sound(QStringLiteral("old-2"), QStringLiteral("42"), QStringLiteral("Ute 3"),
                                    utc(2024, 5, 1, 9), QStringLiteral("Depot"), QString());
        // Written by hand to stand for a file from before syncing: both ids are in the old form
        // and neither bookmark is known to the account.
        writeDocument(device.store.filePath(ns),
                      documentOf(ns, OrderedJson{{"own", OrderedJson::array({refused.toJson(), sound.toJson()})}}));

        const QList<HistoryBookmark> loaded = run(device.store.load(ns, QStringLiteral("42"), {}));
        // The expected id is worked out from the old bookmark, with no client, just as the load
        // has to do it.
        const QString soundId = history_bookmarks::syncId(ns, sound, {});
        // The load returns only what the account accepted. The refused bookmark is not listed, but
        // it stays in the file under its old id, so the user's data isn't lost.
        QCOMPARE(idsOf(loaded), QStringList{soundId});
        QCOMPARE(idsIn(readDocument(device.store.filePath(ns))["groups"]["own"]),
                 (QStringList{QStringLiteral("old-1"), soundId}));

        // The sound one reached the platform: another device of the account sees it.
        QCOMPARE(idsOf(run(other.store.load(ns, QStringLiteral("42"), {}))), QStringList{soundId});
        // A second load keeps both again.
        QCOMPARE(idsOf(run(device.store.load(ns, QStringLiteral("42"), {}))), QStringList{soundId});
        // The id must not change on a second load: old-2 became a UUID the first time, and
        // deriving a new one from that would leave a second copy behind.
        QCOMPARE(idsIn(readDocument(device.store.filePath(ns))["groups"]["own"]),
                 (QStringList{QStringLiteral("old-1"), soundId}));
    }

    // With its engine closed the store must fail and not fall back to a file-only put, which the
    // account would never hear of.
    void aClosedEngineRefuses()
    {
        BookmarkDevice device(*m_fixture);
        // Read before the engine is disposed, so the test doesn't depend on what a closed engine
        // reports.
        const QString ns = device.accountNamespace();
        device.engine.dispose();
        QCOMPARE(failureOf<HistoryBookmarksStorageException>(device.store.put(ns, bookmark(uuidV4()), {})).message(),
                 QStringLiteral("Your bookmark sync account could not be verified."));
        QVERIFY(!QFileInfo::exists(device.store.filePath(ns)));
    }

private:
    std::unique_ptr<testing::SimulatorFixture> m_fixture;
};

} // namespace

// The test classes sit in an unnamed namespace, so these two factories are the only way to reach
// them from outside.
std::unique_ptr<QObject> makeHistoryBookmarksTest()
{
    return std::make_unique<HistoryBookmarksTest>();
}

std::unique_ptr<QObject> makeHistoryBookmarksSyncTest()
{
    return std::make_unique<HistoryBookmarksSyncTest>();
}

} // namespace vantorel

#include "test_history_bookmarks.moc"
