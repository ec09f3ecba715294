/*
 * Checks how an OutboundQueue stores, orders, retries and gives up pre-start submissions, photos
 * and sign-outs in an SQLite file. A test usually builds a Fixture, which joins a temporary
 * folder, a hand-set clock, the database and a queue over them, then drives the queue and reads
 * rows back through it or through plain SQL. States the queue would not write on request are made
 * with raw updates or a separate connection. The program is also its own helper: with one
 * environment variable set, main runs a writer that stores until it is killed. The process time
 * zone must be set before any local time is made, because expected texts contain its offsets.
 */
#include "support/core/fake_clock.h"
#include "prestart/queue/outbound_queue.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

using namespace vantorel;

namespace {

// Every time in these tests is read in a zone with a summer-time change.
const char* const queueTestZone = "Australia/Sydney";
// Tells the two roles of this executable apart. The crash test sets it only in the child's
// environment, to the folder to write in; main runs the writer when it is not empty and the tests
// otherwise.
const char* const writerFolderVariable = "VANTOREL_QUEUE_TEST_WRITER";
// Shared by the writer and the crash test's check, so a stored submission with any other number of
// photos counts as a torn write.
constexpr int writerPhotosPerSubmission = 3;

// Pads n with zeros to twelve decimal digits, so uuidFor(11) ends in 000000000011. The text is 36
// characters long for any non-negative n of up to twelve digits, and the crash test relies on that
// length to recognise a whole printed line.
QString uuidFor(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

/// A submission body with `questions` answers; the listed positions have no question id.
OrderedJson payloadFor(const QString& clientUuid, int questions = 2, std::set<int> unnamed = {})
{
    // Answers get question ids 100, 101 and so on by position, and a position listed in `unnamed`
    // gets a JSON null instead. With 3 questions and unnamed {2} the ids are 100, 101 and null.
    // The answer id tests refer to such an answer by the complement of its position, so position 2
    // has the key -3.
    OrderedJson answers = OrderedJson::array();
    for (int i = 0; i < questions; ++i) {
        OrderedJson answer = OrderedJson::object();
        answer["question_id"] = unnamed.count(i) ? OrderedJson(nullptr) : OrderedJson(100 + i);
        answer["answer"] = true;
        answers.push_back(answer);
    }
    OrderedJson payload = OrderedJson::object();
    payload["client_uuid"] = clientUuid.toStdString();
    payload["asset_id"] = 3;
    payload["outcome"] = "success";
    payload["submitted_offline"] = true;
    payload["identity"] = OrderedJson{{"mode", "user"}};
    payload["answers"] = answers;
    return payload;
}

// Builds a store request whose photo UUIDs are the client UUID plus "-photo-0", "-photo-1" and so
// on. Tests look photos up by these names, and the trigger in the failing store test matches on
// the ending. Photo i has the question key 100 + i, in step with the ids payloadFor gives.
SubmissionToStore completedPrestart(const QString& clientUuid, const QDateTime& completedAt, int photos = 0,
                                    qint64 assetId = 3)
{
    SubmissionToStore out;
    out.assetId = assetId;
    out.clientUuid = clientUuid;
    out.completedAt = completedAt;
    // The upgrade test expects this same owner id, 42, to be read back from a file that had no
    // owner columns before it was opened.
    out.ownerWebsiteUserId = 42;
    out.ownerOrigin = QStringLiteral("https://platform.example");
    out.payload = payloadFor(clientUuid);
    for (int i = 0; i < photos; ++i)
        out.photos.push_back(PendingPhoto{clientUuid + QStringLiteral("-photo-%1").arg(i),
                                          QStringLiteral("/photos/%1-%2.jpg").arg(clientUuid).arg(i), 100 + i});
    return out;
}

/// A connection of its own to a queue file, for what the queue never does itself.
class RawQueueFile
{
public:
    // The connection name is made from the object's address, so two objects alive at the same time
    // never share a connection, and neither uses the queue's own. SQLite creates the file if it
    // does not exist, which lets the upgrade tests build an old file from nothing.
    explicit RawQueueFile(const QString& path)
        : m_name(QStringLiteral("raw-queue-%1").arg(quintptr(this)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (!db.open())
            qFatal("raw queue file did not open");
    }
    ~RawQueueFile()
    {
        // The handle returned here is a temporary that is gone by the end of the statement. Qt
        // expects no handle or query to be using a connection when it is removed, so queries
        // returned by run() must be dropped before this object is.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would share the connection name, and the first of the two to be destroyed would
    // remove the connection under the other.
    RawQueueFile(const RawQueueFile&) = delete;
    RawQueueFile& operator=(const RawQueueFile&) = delete;

    // Binds the values to the ? marks in order and hands back the executed query, placed before
    // its first row. A failure ends the process through qFatal, since a half-built file would make
    // the checks that follow meaningless.
    QSqlQuery run(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        if (!query.prepare(sql))
            qFatal("raw statement did not prepare");
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            qFatal("raw statement failed");
        return query;
    }
    // Gives the first column of the first row. No row gives an invalid QVariant, whose toInt() is
    // 0, so a count query is a better check than a plain select when 0 is the expected answer.
    QVariant value(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery query = run(sql, values);
        return query.next() ? query.value(0) : QVariant();
    }
    QStringList submissionColumns()
    {
        QStringList names;
        // SQLite lists columns in table order, with the name in column 1 of the result. Order
        // matters to the callers: a column added by ALTER TABLE comes last, so the list shows
        // whether a table was created afresh or upgraded.
        QSqlQuery rows = run(QStringLiteral("PRAGMA table_info(queued_submissions)"));
        while (rows.next())
            names << rows.value(1).toString();
        return names;
    }

private:
    QString m_name;
};

/// The version 1 table: everything but the acknowledgement and owner columns.
const QString versionOneSubmissions = QStringLiteral(
    "CREATE TABLE \"queued_submissions\" (\"client_uuid\" TEXT NOT NULL, \"asset_id\" INTEGER NOT NULL, "
    "\"payload_json\" TEXT NOT NULL, \"guide_synced_at\" TEXT NULL, \"completed_at\" TEXT NOT NULL, "
    "\"state\" INTEGER NOT NULL DEFAULT 0, \"attempts\" INTEGER NOT NULL DEFAULT 0, \"next_attempt_at\" TEXT NOT NULL, "
    "\"last_error\" TEXT NULL, \"server_id\" INTEGER NULL, \"answer_id_map_json\" TEXT NULL, \"sign_out_at\" TEXT NULL, "
    "\"sign_out_state\" INTEGER NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY (\"client_uuid\"))");
// The reference to queued_submissions is why the upgrade test creates the two tables in this order
// and why a photo row depends on its submission's row.
const QString versionOnePhotos = QStringLiteral(
    "CREATE TABLE \"queued_photos\" (\"photo_uuid\" TEXT NOT NULL, \"client_uuid\" TEXT NOT NULL REFERENCES "
    "queued_submissions (client_uuid), \"question_id\" INTEGER NULL, \"file_path\" TEXT NOT NULL, \"state\" INTEGER "
    "NOT NULL DEFAULT 0, \"attempts\" INTEGER NOT NULL DEFAULT 0, \"next_attempt_at\" TEXT NOT NULL, \"last_error\" "
    "TEXT NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY (\"photo_uuid\"))");

// In the order of the CREATE TABLE statement above. The upgrade test appends the added columns to
// this list to get the order it expects in an upgraded file.
const QStringList versionOneColumns = {
    QStringLiteral("client_uuid"),     QStringLiteral("asset_id"),        QStringLiteral("payload_json"),
    QStringLiteral("guide_synced_at"), QStringLiteral("completed_at"),    QStringLiteral("state"),
    QStringLiteral("attempts"),        QStringLiteral("next_attempt_at"), QStringLiteral("last_error"),
    QStringLiteral("server_id"),       QStringLiteral("answer_id_map_json"), QStringLiteral("sign_out_at"),
    QStringLiteral("sign_out_state"),  QStringLiteral("created_at")};

// The order in a newly created table. The owner columns stand right after asset_id and the
// acknowledgement after last_error, whereas an upgraded table has them at the end, so the two
// lists cannot stand in for each other.
const QStringList currentColumns = {
    QStringLiteral("client_uuid"),       QStringLiteral("asset_id"),
    QStringLiteral("owner_website_user_id"), QStringLiteral("owner_origin"),
    QStringLiteral("payload_json"),      QStringLiteral("guide_synced_at"),
    QStringLiteral("completed_at"),      QStringLiteral("state"),
    QStringLiteral("attempts"),          QStringLiteral("next_attempt_at"),
    QStringLiteral("last_error"),        QStringLiteral("rejection_acknowledged_at"),
    QStringLiteral("server_id"),         QStringLiteral("answer_id_map_json"),
    QStringLiteral("sign_out_at"),       QStringLiteral("sign_out_state"),
    QStringLiteral("created_at")};

/// The child a crash test kills: it stores pre-starts with photos one after another, printing
/// each client UUID once its store has returned.
int runQueueWriter(const QString& folder)
{
    QCoreApplication::setApplicationName(QStringLiteral("queue-writer"));
    FakeClock clock;
    auto db = QueueDatabase::open(folder);
    OutboundQueue queue(*db, clock);
    // A random first number from 1 to 999,999,999 makes it unlikely that a later child in the same
    // folder repeats an earlier UUID. A repeat would store nothing new, because the queue keeps
    // what it already has.
    const int start = int(QRandomGenerator::global()->bounded(1, 1'000'000'000));
    // The loop has no way out: the parent ends it by killing the process.
    for (int i = 0;; ++i) {
        const QString uuid = uuidFor(start + i);
        queue.enqueueSubmission(completedPrestart(uuid, clock.now(), writerPhotosPerSubmission));
        // Printing comes strictly after the store has returned. The parent treats a printed UUID
        // as a promise that the row is on disk, so printing first would make a kill between the
        // two steps look like lost data.
        std::printf("%s\n", uuid.toLatin1().constData());
        // Output to a pipe is held in a buffer until it fills. Without the flush the parent would
        // wait for lines that have been written here but not yet passed on.
        std::fflush(stdout);
        clock.advance(std::chrono::milliseconds(7));
    }
}

} // namespace

class TestPrestartQueue : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Member order matters. The database is opened in the folder and the queue is built from
        // the database and the clock, so each must be declared after what it needs. Destruction
        // runs backwards, so the folder is deleted last, after the database has gone.
        QTemporaryDir documents;
        FakeClock clock;
        std::unique_ptr<QueueDatabase> db = QueueDatabase::open(documents.path());
        OutboundQueue queue{*db, clock};

        QString path() const { return QDir(documents.path()).filePath(QString::fromLatin1(QueueDatabase::fileName)); }
        // Replaces the database object only. `queue` is still the one built from the earlier
        // object, so after this call, or after db.reset(), read through db or rows(), or build a
        // new OutboundQueue as the newer-file test does.
        void reopen()
        {
            // Dropping the old object first makes this a real second start. Assigning directly
            // would open the new database while the old one was still there.
            db.reset();
            db = QueueDatabase::open(documents.path());
        }
        // Reads through the queue, so it also exercises the queue's own mapping. A missing row
        // ends the process: QVERIFY and QCOMPARE leave by a plain return and cannot be used in a
        // function that returns a value.
        QueuedSubmission row(const QString& uuid)
        {
            const std::optional<QueuedSubmission> found = queue.submissionFor(uuid);
            if (!found)
                qFatal("no such submission");
            return *found;
        }
        // Finds a photo whatever its state, where duePhotos() would show only those that can be
        // sent now. The row is turned into a QueuedPhoto by the table's own mapping, from the
        // record the query stands on.
        QueuedPhoto photo(const QString& photoUuid)
        {
            QSqlQuery query(db->connection());
            query.prepare(QStringLiteral("SELECT * FROM queued_photos WHERE photo_uuid = ?"));
            query.addBindValue(photoUuid);
            if (!query.exec() || !query.next())
                qFatal("no such photo");
            return db->queuedPhotos().map(query);
        }
        // The table name is joined into the text because SQL cannot bind an identifier. A failed
        // query gives -1, so a missing table is not mistaken for an empty one.
        int rows(const QString& table)
        {
            QSqlQuery query(db->connection());
            query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
            return query.next() ? query.value(0).toInt() : -1;
        }
        // Takes a submission along the normal path, in flight and then uploaded, with no answer
        // ids and the server id 900. Its photos become due after this.
        void uploaded(const QString& uuid)
        {
            queue.markSubmissionInFlight(uuid);
            queue.markSubmissionUploaded(uuid, {}, 900);
        }
        // Writes on the queue's own connection, past the queue's checks. Several callers give no
        // WHERE, so the change reaches all rows of the table; add a condition when a test stores
        // more than one.
        void raw(const QString& sql, const QVariantList& values = {})
        {
            QSqlQuery query(db->connection());
            query.prepare(sql);
            for (const QVariant& value : values)
                query.addBindValue(value);
            if (!query.exec())
                qFatal("raw write failed");
        }
    };

    // Keeps the order of the rows, so comparing the result checks both which rows came back and
    // how they were sorted.
    static QStringList uuidsOf(const std::vector<QueuedSubmission>& rows)
    {
        QStringList out;
        for (const QueuedSubmission& row : rows)
            out << row.clientUuid;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Proves that the zone set in main took effect: 11 hours ahead of UTC in January, 10 in
        // July. Qt Test runs this slot first and skips the tests if it fails, which is clearer
        // than many failures over wrong offsets.
        QCOMPARE(QDateTime(QDate(2026, 1, 10), QTime(12, 0)).offsetFromUtc(), 11 * 3600);
        QCOMPARE(QDateTime(QDate(2026, 7, 10), QTime(12, 0)).offsetFromUtc(), 10 * 3600);
    }

    // ---- the file ----

    void aNewFileIsAtTheCurrentVersionWithItsPragmas()
    {
        Fixture f;
        QCOMPARE(f.db->storedVersion(), 3);
        QSqlQuery pragmas(f.db->connection());
        QVERIFY(pragmas.exec(QStringLiteral("PRAGMA journal_mode")) && pragmas.next());
        QCOMPARE(pragmas.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(pragmas.exec(QStringLiteral("PRAGMA synchronous")) && pragmas.next());
        QCOMPARE(pragmas.value(0).toInt(), 2); // FULL
        QVERIFY(pragmas.exec(QStringLiteral("PRAGMA foreign_keys")) && pragmas.next());
        QCOMPARE(pragmas.value(0).toInt(), 1);
        RawQueueFile raw(f.path());
        QCOMPARE(raw.submissionColumns(), currentColumns);
        QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM queued_photos")).toInt(), 0);
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 1));
        // Opening a file already at version 3 must neither create the tables again nor drop rows,
        // so the photo stored above is still counted.
        f.reopen();
        QCOMPARE(f.db->storedVersion(), 3);
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), 1);
    }

    void olderFilesAreUpgradedInPlace_data()
    {
        // `version` is what the file claims to be, `alreadyThere` the columns added to it
        // beforehand, and `columns` the exact order expected after the upgrade.
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("alreadyThere");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("version 1") << 1 << QStringList{}
                                   << versionOneColumns + QStringList{QStringLiteral("rejection_acknowledged_at"),
                                                                      QStringLiteral("owner_website_user_id"),
                                                                      QStringLiteral("owner_origin")};
        // Already having the acknowledgement column, this file gains only the two owner columns.
        // The final order is the same as for version 1, because the upgrade adds the
        // acknowledgement first.
        QTest::newRow("version 2") << 2 << QStringList{QStringLiteral("rejection_acknowledged_at")}
                                   << versionOneColumns + QStringList{QStringLiteral("rejection_acknowledged_at"),
                                                                      QStringLiteral("owner_website_user_id"),
                                                                      QStringLiteral("owner_origin")};
        // An upgrade can stop after adding a column but before writing the new version. The next
        // start then meets a column it was about to add, and SQLite refuses to add a column twice,
        // so the upgrade has to notice it. Here owner_origin keeps its earlier place and the other
        // two follow.
        QTest::newRow("version 1 cut short after owner_origin")
            << 1 << QStringList{QStringLiteral("owner_origin")}
            << versionOneColumns + QStringList{QStringLiteral("owner_origin"), QStringLiteral("rejection_acknowledged_at"),
                                               QStringLiteral("owner_website_user_id")};
    }

    void olderFilesAreUpgradedInPlace()
    {
        QFETCH(int, version);
        QFETCH(QStringList, alreadyThere);
        QFETCH(QStringList, columns);
        QTemporaryDir documents;
        const QString path = QDir(documents.path()).filePath(QString::fromLatin1(QueueDatabase::fileName));
        {
            // The inner block closes this connection before the queue opens the file, so the
            // upgrade meets a finished file that nobody else holds.
            RawQueueFile raw(path);
            raw.run(versionOneSubmissions);
            raw.run(versionOnePhotos);
            for (const QString& column : alreadyThere)
                raw.run(QStringLiteral("ALTER TABLE queued_submissions ADD COLUMN \"%1\" %2")
                            .arg(column, column == QLatin1String("owner_website_user_id") ? QStringLiteral("INTEGER NULL")
                                                                                          : QStringLiteral("TEXT NULL")));
            // State 3 is deadLettered. The row has an error and two attempts, so the checks below
            // can tell a row that was kept from one that was made again with default values.
            raw.run(QStringLiteral("INSERT INTO queued_submissions (client_uuid, asset_id, payload_json, completed_at, "
                                   "state, attempts, next_attempt_at, last_error, created_at) VALUES (?, 5, '{}', "
                                   "'2024-05-01T10:00:00.000Z', 3, 2, '2024-05-01T10:00:15.000Z', 'Refused', "
                                   "'2024-05-01T10:00:00.000Z')"),
                    {uuidFor(1)});
            raw.run(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
        auto db = QueueDatabase::forFile(path);
        QCOMPARE(db->storedVersion(), 3);
        {
            RawQueueFile raw(path);
            QCOMPARE(raw.submissionColumns(), columns);
        }
        FakeClock clock;
        OutboundQueue queue(*db, clock);
        const std::optional<QueuedSubmission> kept = queue.submissionFor(uuidFor(1));
        // Stops here if the row was lost; the lines below would otherwise read an empty optional.
        QVERIFY(kept);
        QCOMPARE(kept->assetId, 5);
        QCOMPARE(kept->state, QueueState::deadLettered);
        QCOMPARE(kept->attempts, 2);
        QCOMPARE(kept->lastError, std::optional<QString>(QStringLiteral("Refused")));
        // The added columns have no value for a row stored before they existed, and they read back
        // as absent, not as 0 or an empty text.
        QCOMPARE(kept->ownerWebsiteUserId, std::nullopt);
        QCOMPARE(kept->ownerOrigin, std::nullopt);
        QCOMPARE(kept->rejectionAcknowledgedAt, std::nullopt);
        // The third number counts refused pre-starts not yet acknowledged. The old row has no
        // acknowledgement time, so it shows up as 1 after the upgrade.
        QCOMPARE(queue.uiSummary(), (QueueUiSummary{0, 0, 1}));
        // The upgraded file is a current one: owners are stored, and a second start runs nothing.
        queue.enqueueSubmission(completedPrestart(uuidFor(2), clock.now()));
        QCOMPARE(queue.submissionFor(uuidFor(2))->ownerWebsiteUserId, std::optional<qint64>(42));
        db.reset();
        db = QueueDatabase::forFile(path);
        QCOMPARE(db->storedVersion(), 3);
    }

    void theFirstBuildsTablesAreReplaced()
    {
        QTemporaryDir documents;
        const QString path = QDir(documents.path()).filePath(QString::fromLatin1(QueueDatabase::fileName));
        {
            RawQueueFile raw(path);
            // This file never sets user_version, so it stays at SQLite's default of 0. Its tables
            // have other names than the queue's, and no row is carried over: the pending one
            // inserted below is gone afterwards, hence a pendingCount() of 0.
            raw.run(QStringLiteral("CREATE TABLE submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, state TEXT NOT NULL, "
                                   "owner_website_user_id INTEGER, owner_origin TEXT, acknowledged INTEGER NOT NULL "
                                   "DEFAULT 0, failure TEXT)"));
            raw.run(QStringLiteral("CREATE TABLE photos (id INTEGER PRIMARY KEY AUTOINCREMENT, submission_id INTEGER "
                                   "NOT NULL, state TEXT NOT NULL)"));
            raw.run(QStringLiteral("CREATE TABLE sign_outs (id INTEGER PRIMARY KEY AUTOINCREMENT, submission_id "
                                   "INTEGER NOT NULL, pending INTEGER NOT NULL)"));
            raw.run(QStringLiteral("INSERT INTO submissions (state) VALUES ('pending')"));
        }
        auto db = QueueDatabase::forFile(path);
        QCOMPARE(db->storedVersion(), 3);
        OutboundQueue queue(*db);
        QCOMPARE(queue.pendingCount(), 0);
        RawQueueFile raw(path);
        // The names beginning with sqlite are left out because AUTOINCREMENT makes SQLite keep a
        // table of its own, sqlite_sequence. Sorting in the inner select gives group_concat a
        // steady order. Exactly the two queue tables may remain.
        QCOMPARE(raw.value(QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE "
                                          "type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name)"))
                     .toString(),
                 QStringLiteral("queued_photos,queued_submissions"));
        QCOMPARE(raw.submissionColumns(), currentColumns);
    }

    void aNewerFileKeepsItsRowsAndItsVersion()
    {
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 1));
        const QueuedSubmission before = f.row(uuidFor(1));
        // The queue's database is closed before the file is changed from outside. From here on
        // f.queue belongs to a database object that is gone, so the test builds a new queue
        // further down.
        f.db.reset();
        {
            RawQueueFile raw(f.path());
            raw.run(QStringLiteral("ALTER TABLE queued_submissions ADD COLUMN \"later_column\" TEXT NULL"));
            // One more than the version this code writes. Opening must work with the extra column
            // present, lose no row, and leave the number alone: lowering it to 3 would make a
            // later start treat the file as older than it is.
            raw.run(QStringLiteral("PRAGMA user_version = 4"));
        }
        f.db = QueueDatabase::open(f.documents.path());
        QCOMPARE(f.db->storedVersion(), 4);
        OutboundQueue queue(*f.db, f.clock);
        QCOMPARE(queue.submissionFor(uuidFor(1)), std::optional<QueuedSubmission>(before));
        QCOMPARE(queue.pendingCount(), 1);
        // The version is read once more after closing, through a separate connection, so a change
        // made while the database shuts down would be seen too.
        f.db.reset();
        QCOMPARE(RawQueueFile(f.path()).value(QStringLiteral("PRAGMA user_version")).toInt(), 4);
    }

    // ---- rows ----

    void timesKeepTheirInstant_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("instantMs");
        QTest::addColumn<bool>("local");
        // The one instant that the rows below write in different ways: 20:00 at +10:00 and 06:30
        // at -03:30 are both 10:00 UTC.
        const qint64 tenUtc = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("UTC") << QStringLiteral("2024-05-01T10:00:00.000Z") << tenUtc << false;
        QTest::newRow("local at +10:00") << QStringLiteral("2024-05-01T20:00:00.000 +10:00") << tenUtc << true;
        // This offset never occurs in the test zone. The text must still be read by the offset it
        // carries, giving the right instant, although the result is then expressed in local time.
        QTest::newRow("local at -03:30") << QStringLiteral("2024-05-01T06:30:00.000 -03:30") << tenUtc << true;
        QTest::newRow("no offset reads as UTC") << QStringLiteral("2024-05-01T10:00:00.000") << tenUtc << false;
    }

    void timesKeepTheirInstant()
    {
        QFETCH(QString, text);
        QFETCH(qint64, instantMs);
        QFETCH(bool, local);
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        // Puts the text straight into the column, because the queue would write only its own
        // format and the other forms would never be read.
        f.raw(QStringLiteral("UPDATE queued_submissions SET completed_at = ?"), {text});
        const QDateTime read = f.row(uuidFor(1)).completedAt;
        QCOMPARE(read.toMSecsSinceEpoch(), instantMs);
        // Two QDateTime values that name the same instant are equal whatever their kind, so
        // whether the value is local or UTC needs a check of its own.
        QCOMPARE(read.timeSpec(), local ? Qt::LocalTime : Qt::UTC);
    }

    void aLocalTimeIsStoredWithItsOffset()
    {
        Fixture f;
        // January is summer time in the test zone, so 08:15:30.250 must be stored with +11:00. The
        // milliseconds are part of the check, as dropping them would change the instant.
        const QDateTime completed = QDateTime(QDate(2026, 1, 10), QTime(8, 15, 30, 250), Qt::LocalTime);
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), completed));
        QSqlQuery stored(f.db->connection());
        QVERIFY(stored.exec(QStringLiteral("SELECT completed_at FROM queued_submissions")) && stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("2026-01-10T08:15:30.250 +11:00"));
        const QDateTime read = f.row(uuidFor(1)).completedAt;
        QCOMPARE(read, completed);
        QCOMPARE(read.timeSpec(), Qt::LocalTime);
    }

    void statesReadBackByTheirNumber_data()
    {
        // The numbers are what the file holds: 0 pending, 1 in flight, 2 uploaded, 3
        // dead-lettered, 4 awaiting online confirmation. Renumbering the states would give rows
        // already on devices another meaning. A sign-out uses the same numbers, and null there
        // means that there is none.
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QVariant>("signOutState");
        QTest::addColumn<int>("expectedState");
        QTest::addColumn<int>("expectedSignOut"); // -1: no sign-out
        QTest::newRow("awaiting confirmation, no sign-out") << QVariant(4) << QVariant() << 4 << -1;
        QTest::newRow("uploaded, pending sign-out") << QVariant(2) << QVariant(0) << 2 << 0;
        QTest::newRow("refused, sign-out refused") << QVariant(3) << QVariant(3) << 3 << 3;
    }

    void statesReadBackByTheirNumber()
    {
        QFETCH(QVariant, state);
        QFETCH(QVariant, signOutState);
        QFETCH(int, expectedState);
        QFETCH(int, expectedSignOut);
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        f.raw(QStringLiteral("UPDATE queued_submissions SET state = ?, sign_out_state = ?"), {state, signOutState});
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(queueStateIndex(row.state), expectedState);
        QCOMPARE(row.signOutState ? queueStateIndex(*row.signOutState) : -1, expectedSignOut);
    }

    void writesAreCheckedBeforeTheyAreMade_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("no next attempt time") << QStringLiteral("nextAttemptAt");
        QTest::newRow("no creation time") << QStringLiteral("createdAt");
        QTest::newRow("no payload") << QStringLiteral("payloadJson");
        QTest::newRow("an invalid completion time") << QStringLiteral("completedAt");
    }

    void writesAreCheckedBeforeTheyAreMade()
    {
        QFETCH(QString, missing);
        Fixture f;
        const QDateTime now = f.clock.now();
        // Starts from a complete row and spoils one field, so that a refusal can have only one
        // cause. Resetting a field makes it absent; the completion time is instead present but
        // invalid.
        auto row = QueuedSubmissionsCompanion::insert(uuidFor(1), 3, QStringLiteral("{}"), now, now, now);
        if (missing == QLatin1String("nextAttemptAt"))
            row.nextAttemptAt.reset();
        else if (missing == QLatin1String("createdAt"))
            row.createdAt.reset();
        else if (missing == QLatin1String("payloadJson"))
            row.payloadJson.reset();
        else
            row.completedAt = QDateTime();
        const QueueVerification verification = f.db->queuedSubmissions().validateIntegrity(row, true);
        QVERIFY(!verification.ok());
        // Absent fields and fields with a bad value may be reported in different lists, so either
        // one will do as long as the field is named.
        QVERIFY(verification.missing.contains(missing) || verification.failures.contains(missing));
        // insert() has to run the same check by itself and throw before reaching the table. The
        // count below confirms that nothing was written.
        QVERIFY_THROWS_EXCEPTION(QueueIntegrityError, f.db->insert(f.db->queuedSubmissions(), row.columnValues(), false));
        QCOMPARE(f.rows(QStringLiteral("queued_submissions")), 0);
    }

    void anInsertWithoutStateIsPendingAndAPhotoNeedsItsSubmission()
    {
        Fixture f;
        const QDateTime now = f.clock.now();
        const auto row = QueuedSubmissionsCompanion::insert(uuidFor(1), 3, QStringLiteral("{}"), now, now, now);
        // The companion says nothing about the state, which is different from setting it to
        // pending. The stored row reads back as pending all the same.
        QVERIFY(!row.state);
        QVERIFY(f.db->insert(f.db->queuedSubmissions(), row.columnValues(), false));
        QCOMPARE(f.row(uuidFor(1)).state, QueueState::pending);
        QueuedPhotosCompanion photo;
        photo.photoUuid = QStringLiteral("orphan");
        // No submission with this UUID is stored, so the reference from photo to submission
        // refuses the row. The fields the row needs are filled in, so the integrity check is not
        // what stops it: the exception is the storage one, not QueueIntegrityError.
        photo.clientUuid = uuidFor(2);
        photo.filePath = QStringLiteral("/photos/orphan.jpg");
        photo.nextAttemptAt = now;
        photo.createdAt = now;
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException, f.db->insert(f.db->queuedPhotos(), photo.columnValues(), true));
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), 0);
    }

    void rowsPrintAndRenderEveryField()
    {
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 1));
        const QueuedPhoto photo = f.photo(uuidFor(1) + QStringLiteral("-photo-0"));
        // The text is checked at both ends: the first fields by name and order, the last ones with
        // an unset value printed as null and the time as it is stored.
        QVERIFY(photo.toString().startsWith(QStringLiteral("QueuedPhoto(photoUuid: ") + photo.photoUuid + QStringLiteral(", clientUuid: ")));
        QVERIFY(photo.toString().endsWith(QStringLiteral(", lastError: null, createdAt: ")
                                          + QueueDatabase::timeText(photo.createdAt) + QLatin1Char(')')));
        // The JSON keeps its keys in the order they were added, so first and last are meaningful.
        // There is one key for each of the 17 table columns, in camel case. Times are milliseconds
        // since the epoch, and unset values stay as null instead of being left out.
        const OrderedJson json = f.row(uuidFor(1)).toJson();
        QStringList keys;
        for (auto it = json.begin(); it != json.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys.size(), 17);
        QCOMPARE(keys.first(), QStringLiteral("clientUuid"));
        QCOMPARE(keys.last(), QStringLiteral("createdAt"));
        QCOMPARE(json.at("createdAt").get<qint64>(), f.clock.nowMs());
        QVERIFY(json.at("serverId").is_null());
        const QDateTime now = f.clock.now();
        const QString change =
            QueuedSubmissionsCompanion::insert(uuidFor(2), 3, QStringLiteral("{}"), now, now, now).toString();
        // A companion describes a change, so a field not given prints as absent. That differs from
        // null, which would be a value to write.
        QVERIFY(change.startsWith(QStringLiteral("QueuedSubmissionsCompanion(clientUuid: ") + uuidFor(2)
                                  + QStringLiteral(", assetId: 3, ownerWebsiteUserId: absent, ")));
        QVERIFY(change.contains(QStringLiteral(", state: absent, attempts: absent, nextAttemptAt: ")
                                + QueueDatabase::timeText(now)));
        QVERIFY(change.endsWith(QStringLiteral(", rowid: absent)")));
        const QueuedSubmission a = f.row(uuidFor(1));
        QueuedSubmission b = a;
        // Equal rows must hash alike, or a hashed container would miss them. The reverse is not
        // required, so after the change below only equality is checked.
        QCOMPARE(qHash(a), qHash(b));
        b.attempts = 1;
        QVERIFY(!(a == b));
    }

    // ---- storing ----

    void storingWritesTheSubmissionWithItsPhotos_data()
    {
        QTest::addColumn<int>("photos");
        QTest::newRow("no photos") << 0;
        QTest::newRow("three photos") << 3;
    }

    void storingWritesTheSubmissionWithItsPhotos()
    {
        QFETCH(int, photos);
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), photos));
        QCOMPARE(f.rows(QStringLiteral("queued_submissions")), 1);
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), photos);
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(row.state, QueueState::pending);
        QCOMPARE(row.attempts, 0);
        // A new submission is due from the moment it is stored; the waiting starts with its first
        // failure.
        QCOMPARE(row.nextAttemptAt, f.clock.now());
        QCOMPARE(row.createdAt.timeSpec(), Qt::LocalTime);
        QVERIFY(OutboundQueue::readPayload(row) == std::optional<OrderedJson>(payloadFor(uuidFor(1))));
    }

    void storingAgainKeepsWhatIsStored()
    {
        Fixture f;
        SubmissionToStore first = completedPrestart(uuidFor(1), f.clock.now(), 1);
        // The first store leaves the row awaiting online confirmation. Storing the same UUID again
        // through the offline path must not turn it into a pending one, which would send it a
        // second time.
        f.queue.stageOnlineSubmission(first);
        SubmissionToStore again = first;
        again.payload["outcome"] = "failed";
        again.photos.push_back(PendingPhoto{QStringLiteral("new-photo"), QStringLiteral("/photos/new.jpg"), 101});
        // A photo that is already queued, for another submission.
        SubmissionToStore other = completedPrestart(uuidFor(2), f.clock.now());
        // Photo UUIDs are unique over the whole queue. The second submission is stored, but this
        // photo stays with the first one, so the table ends with two photos: the original and
        // new-photo.
        other.photos.push_back(first.photos.front());
        f.clock.advance(std::chrono::seconds(5));
        f.queue.enqueueSubmission(again);
        f.queue.enqueueSubmission(other);
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(row.state, QueueState::awaitingOnlineConfirmation);
        QVERIFY(OutboundQueue::readPayload(row)->at("outcome") == OrderedJson("success"));
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), 2);
        // A repeated store is not ignored as a whole: a photo not seen before is added to the
        // submission already there.
        QCOMPARE(f.photo(QStringLiteral("new-photo")).clientUuid, uuidFor(1));
        QCOMPARE(f.photo(first.photos.front().photoUuid).clientUuid, uuidFor(1));
        QVERIFY(f.queue.containsSubmission(uuidFor(2)));
    }

    void aStoreThatFailsLeavesNothing()
    {
        Fixture f;
        // Refuses only the photo whose UUID ends in "-photo-2", so a store of three photos fails
        // part way through. That is the case in which a store without a transaction would leave
        // rows behind.
        f.raw(QStringLiteral("CREATE TRIGGER refuse_photo BEFORE INSERT ON queued_photos WHEN NEW.photo_uuid LIKE "
                             "'%-photo-2' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY_THROWS_EXCEPTION(OfflineStorageException,
                                 f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 3)));
        QVERIFY(!f.queue.containsSubmission(uuidFor(1)));
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), 0);
        // The queue is still usable after the rollback.
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now(), 2));
        // Two photos end in 0 and 1 and pass the trigger, which is still in place. If the failed
        // store had left its transaction open, this one would not go through.
        QCOMPARE(f.rows(QStringLiteral("queued_photos")), 2);
    }

    void aKilledWriterLeavesEachSubmissionWholeOrAbsent()
    {
        QTemporaryDir documents;
        QSet<QString> printed;
        // The rounds share one folder, so each child starts on the file its killed predecessor
        // left. `printed` also grows over the rounds, which means a row lost in a later recovery
        // is noticed too.
        for (int kill = 0; kill < 12; ++kill) {
            QProcess writer;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(writerFolderVariable), documents.path());
            writer.setProcessEnvironment(environment);
            // Starts this same executable again. The variable in the child's environment sends
            // main to the writer instead of the tests.
            writer.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(writer.waitForStarted());
            // One to five, as the upper bound is not included. The kill thus comes after a varying
            // number of stores.
            const int lines = int(QRandomGenerator::global()->bounded(1, 6));
            QByteArray out;
            // The wait fails after 20 seconds without output or when the child has ended. The loop
            // then stops and the check below reports too few lines, so a broken writer cannot hang
            // the test.
            while (out.count('\n') < lines && writer.waitForReadyRead(20'000))
                out += writer.readAllStandardOutput();
            QVERIFY(out.count('\n') >= lines);
            // Land somewhere inside a later store.
            QThread::usleep(QRandomGenerator::global()->bounded(0, 4000));
            // On Unix this ends the process at once, with no destructors, no rollback and no
            // closing of the file.
            writer.kill();
            QVERIFY(writer.waitForFinished());
            // Lines can arrive between the last read and the kill. They are promises as well, so
            // the rest is read once the process has ended.
            out += writer.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                // Drops the empty piece after the last line break and a line cut short by the
                // kill. A piece of 36 characters is a whole UUID, printed after its store had
                // returned.
                if (line.size() == 36)
                    printed.insert(QString::fromLatin1(line));
            }

            // Opening the file makes SQLite recover what the write-ahead log holds. It happens
            // after the child has finished, so the rows can no longer change while they are
            // checked.
            auto db = QueueDatabase::open(documents.path());
            QSqlQuery check(db->connection());
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            // The left join keeps a submission without photos, and counting the photo column gives
            // 0 for it. An inner join would hide exactly the torn write this looks for.
            QVERIFY(check.exec(QStringLiteral("SELECT s.client_uuid, COUNT(p.photo_uuid) FROM queued_submissions s "
                                              "LEFT JOIN queued_photos p ON p.client_uuid = s.client_uuid GROUP BY "
                                              "s.client_uuid")));
            QSet<QString> stored;
            while (check.next()) {
                stored.insert(check.value(0).toString());
                QCOMPARE(check.value(1).toInt(), writerPhotosPerSubmission);
            }
            // Checked in one direction only. The file may hold a submission that was never
            // printed, when the kill fell between the store and its line, but a printed one must
            // be there.
            for (const QString& uuid : std::as_const(printed))
                QVERIFY2(stored.contains(uuid), qPrintable(uuid));
        }
    }

    // ---- due work ----

    void dueWorkIsOrderedByInstantAcrossAClockChange()
    {
        // Summer time ends at 03:00 on 5 April 2026 in Sydney: the clocks go back to 02:00.
        Fixture f;
        // 15:30 UTC is 02:30 at +11:00, before the change. The second pair is stored at 16:10 UTC,
        // which is 02:10 at +10:00, forty minutes later but with an earlier wall-clock time.
        f.clock.setNowMs(QDateTime(QDate(2026, 4, 4), QTime(15, 30), Qt::UTC).toMSecsSinceEpoch());
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now().toLocalTime(), 1));
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(11), f.clock.now().toLocalTime()));
        f.clock.setNowMs(QDateTime(QDate(2026, 4, 4), QTime(16, 10), Qt::UTC).toMSecsSinceEpoch());
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now().toLocalTime(), 1));
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(12), f.clock.now().toLocalTime()));
        QSqlQuery stored(f.db->connection());
        // Without a reused row number, rowid follows the order of storing, so the texts come out
        // as they were written: 1, 11, 2, 12.
        QVERIFY(stored.exec(QStringLiteral("SELECT created_at FROM queued_submissions ORDER BY rowid")));
        QStringList texts;
        while (stored.next())
            texts << stored.value(0).toString();
        // The later row's text sorts first: only the instants are in order.
        QCOMPARE(texts, (QStringList{QStringLiteral("2026-04-05T02:30:00.000 +11:00"),
                                     QStringLiteral("2026-04-05T02:30:00.000 +11:00"),
                                     QStringLiteral("2026-04-05T02:10:00.000 +10:00"),
                                     QStringLiteral("2026-04-05T02:10:00.000 +10:00")}));

        // 02:20 after the change: both are due, the earlier one too although its text is later.
        const QDateTime now = QDateTime(QDate(2026, 4, 4), QTime(16, 20), Qt::UTC).toLocalTime();
        // The staged ones, 11 and 12, are missing here because a submission awaiting online
        // confirmation is not up for sending. They have a list of their own, also oldest first.
        QCOMPARE(uuidsOf(f.queue.dueSubmissions(now)), (QStringList{uuidFor(1), uuidFor(2)}));
        QCOMPARE(uuidsOf(f.queue.unconfirmedOnlineSubmissions()), (QStringList{uuidFor(11), uuidFor(12)}));
        // Newest completion first, and among equal times the one stored later first: 12 was stored
        // after 2, and 11 after 1.
        QCOMPARE(uuidsOf(f.queue.completedSubmissions()), (QStringList{uuidFor(12), uuidFor(2), uuidFor(11), uuidFor(1)}));
        QCOMPARE(uuidsOf(f.queue.recentForAsset(3)).first(), uuidFor(12));
        // 02:05 after the change (16:05 UTC): only the first is due.
        QCOMPARE(uuidsOf(f.queue.dueSubmissions(QDateTime(QDate(2026, 4, 4), QTime(16, 5), Qt::UTC).toLocalTime())),
                 QStringList{uuidFor(1)});
        // Photos wait for their submission, so both are uploaded before the photos are asked for.
        // Their order must follow the instants as well.
        f.uploaded(uuidFor(1));
        f.uploaded(uuidFor(2));
        const std::vector<QueuedPhoto> photos = f.queue.duePhotos(now);
        QCOMPARE(photos.size(), size_t(2));
        QCOMPARE(photos[0].clientUuid, uuidFor(1));
        QCOMPARE(photos[1].clientUuid, uuidFor(2));
    }

    void aPhotoIsDueOnceItsSubmissionIsUploaded()
    {
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 2));
        // The hour shows that time is not what holds the photos back: their next attempt time has
        // long passed, and they still wait for the upload.
        f.clock.advance(std::chrono::hours(1));
        QVERIFY(f.queue.duePhotos(f.clock.now()).empty());
        f.uploaded(uuidFor(1));
        const std::vector<QueuedPhoto> due = f.queue.duePhotos(f.clock.now());
        QCOMPARE(due.size(), size_t(2));
        QCOMPARE(due[0].photoUuid, uuidFor(1) + QStringLiteral("-photo-0"));
        QCOMPARE(due[1].photoUuid, uuidFor(1) + QStringLiteral("-photo-1"));
    }

    void anInterruptedUploadIsPendingAgain()
    {
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 1));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now(), 1));
        // Gives the first submission one attempt and a wait of 15 seconds, so that the test can
        // see whether recovery keeps them.
        f.queue.recordSubmissionFailure(f.row(uuidFor(1)), QStringLiteral("HTTP 503"), f.clock.now(), UploadOutcome::retry);
        f.uploaded(uuidFor(2));
        f.queue.markSubmissionInFlight(uuidFor(1));
        f.queue.markPhotoInFlight(uuidFor(2) + QStringLiteral("-photo-0"));
        // Sixty seconds is past the 15-second wait, yet nothing is due: a submission in flight is
        // not offered again until it is recovered.
        QVERIFY(f.queue.dueSubmissions(f.clock.now().addSecs(60)).empty());
        // Counts submissions and photos together, here one of each.
        QCOMPARE(f.queue.recoverInterrupted(), 2);
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(row.state, QueueState::pending);
        // An interruption is not a failure. The attempt count stays at 1 and the earlier wait
        // still applies, so restarting neither uses up attempts nor sends sooner.
        QCOMPARE(row.attempts, 1);
        QCOMPARE(row.nextAttemptAt, f.clock.now().addSecs(15));
        QCOMPARE(f.queue.duePhotos(f.clock.now()).size(), size_t(1));
        QCOMPARE(f.queue.recoverInterrupted(), 0);
    }

    void failuresBackOff_data()
    {
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("waitSeconds");
        const int retry = int(UploadOutcome::retry);
        const int deadLetter = int(UploadOutcome::deadLetter);
        // The wait doubles from 15 seconds: 15 after the first failure, 30 after the second, 60
        // after the third. A refusal counts as an attempt and gets a time too, though its state
        // keeps it from being sent. Being asked to enrol again leaves the submission pending like
        // a retry.
        QTest::newRow("three retries") << QList<int>{retry, retry, retry} << int(QueueState::pending) << 3 << 60;
        QTest::newRow("refused at once") << QList<int>{deadLetter} << int(QueueState::deadLettered) << 1 << 15;
        QTest::newRow("a retry, then refused") << QList<int>{retry, deadLetter} << int(QueueState::deadLettered) << 2 << 30;
        QTest::newRow("asked to enrol again") << QList<int>{int(UploadOutcome::reEnrol)} << int(QueueState::pending) << 1
                                              << 15;
    }

    void failuresBackOff()
    {
        QFETCH(QList<int>, outcomes);
        QFETCH(int, state);
        QFETCH(int, attempts);
        QFETCH(int, waitSeconds);
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        for (int outcome : outcomes) {
            // Five minutes is longer than any wait in the table, so each attempt is made when the
            // submission is due.
            f.clock.advance(std::chrono::minutes(5));
            f.queue.markSubmissionInFlight(uuidFor(1));
            f.queue.recordSubmissionFailure(f.row(uuidFor(1)), QStringLiteral("HTTP 400"), f.clock.now(),
                                            UploadOutcome(outcome));
        }
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(int(row.state), state);
        QCOMPARE(row.attempts, attempts);
        QCOMPARE(row.lastError, std::optional<QString>(QStringLiteral("HTTP 400")));
        // The wait runs from the last failure, as the clock has not moved since. It does not add
        // to the earlier waits.
        QCOMPARE(row.nextAttemptAt, f.clock.now().addSecs(waitSeconds));
        const bool pending = QueueState(state) == QueueState::pending;
        // One second early nothing is due, and at the exact second it is, so the limit itself
        // counts as due. A refused submission is not due at either time.
        QVERIFY(f.queue.dueSubmissions(f.clock.now().addSecs(waitSeconds - 1)).empty());
        QCOMPARE(f.queue.dueSubmissions(f.clock.now().addSecs(waitSeconds)).size(), size_t(pending ? 1 : 0));
    }

    void anUnkeyedPhotoIsGivenUpAfterTwelveFailures_data()
    {
        QTest::addColumn<std::optional<qint64>>("questionKey");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("no question key") << std::optional<qint64>() << int(UploadOutcome::retry) << true;
        // -1 is the complement of position 0 and names an answer without a question id. It is
        // treated like having no key at all, while a real question id is retried without this
        // limit.
        QTest::newRow("an unnamed question's key") << std::optional<qint64>(-1) << int(UploadOutcome::retry) << true;
        QTest::newRow("a question id") << std::optional<qint64>(7) << int(UploadOutcome::retry) << false;
        // The attempts are counted here as well, up to the same limit, but this outcome does not
        // make the queue give the photo up.
        QTest::newRow("no key, asked to enrol again") << std::optional<qint64>() << int(UploadOutcome::reEnrol) << false;
    }

    void anUnkeyedPhotoIsGivenUpAfterTwelveFailures()
    {
        QFETCH(std::optional<qint64>, questionKey);
        QFETCH(int, outcome);
        QFETCH(bool, givenUp);
        Fixture f;
        SubmissionToStore completed = completedPrestart(uuidFor(1), f.clock.now());
        completed.photos.push_back(PendingPhoto{QStringLiteral("photo"), QStringLiteral("/photos/photo.jpg"), questionKey});
        f.queue.enqueueSubmission(completed);
        f.uploaded(uuidFor(1));
        for (int attempt = 1; attempt <= OutboundQueue::unkeyedPhotoAttemptLimit; ++attempt) {
            const std::vector<QueuedPhoto> due = f.queue.duePhotos(f.clock.now());
            QCOMPARE(due.size(), size_t(1));
            f.queue.recordPhotoFailure(due.front(), QStringLiteral("No answer_id for question null"), f.clock.now(),
                                       UploadOutcome(outcome));
            if (attempt < OutboundQueue::unkeyedPhotoAttemptLimit)
                QCOMPARE(f.photo(QStringLiteral("photo")).state, QueueState::pending);
            // Moves on by the wait that belongs to this number of failures, so the photo is due
            // again at the top of the loop. After the last failure it has also passed, which lets
            // the check below tell a given-up photo from one that is merely waiting.
            f.clock.advance(retryDelay(attempt));
        }
        const QueuedPhoto photo = f.photo(QStringLiteral("photo"));
        QCOMPARE(photo.attempts, OutboundQueue::unkeyedPhotoAttemptLimit);
        QCOMPARE(photo.state, givenUp ? QueueState::deadLettered : QueueState::pending);
        QCOMPARE(f.queue.duePhotos(f.clock.now()).size(), size_t(givenUp ? 0 : 1));
        // A photo given up no longer keeps a retiring credential from clearing.
        QCOMPARE(f.queue.hasUnsentWork(), !givenUp);
    }

    void aSubmissionThatCannotBeReadIsGivenUpAlone_data()
    {
        QTest::addColumn<QString>("payload");
        // Only a JSON object counts as a body. The other rows are valid JSON, even null, so being
        // able to parse the text is not enough.
        QTest::newRow("not JSON") << QStringLiteral("{\"answers\": [");
        QTest::newRow("a list") << QStringLiteral("[1, 2]");
        QTest::newRow("a text") << QStringLiteral("\"answers\"");
        QTest::newRow("null") << QStringLiteral("null");
    }

    void aSubmissionThatCannotBeReadIsGivenUpAlone()
    {
        QFETCH(QString, payload);
        Fixture f;
        const QDateTime now = f.clock.now();
        // Inserted directly, because enqueueSubmission() takes a body already held as JSON and
        // could not store broken text.
        f.db->insert(f.db->queuedSubmissions(),
                     QueuedSubmissionsCompanion::insert(uuidFor(1), 3, payload, now, now, now).columnValues(), false);
        for (int i = 2; i <= 4; ++i)
            f.queue.enqueueSubmission(completedPrestart(uuidFor(i), now));
        const std::vector<QueuedSubmission> due = f.queue.dueSubmissions(now);
        QCOMPARE(due.size(), size_t(4));
        // The broken row is still offered, and offered first. The caller has to notice that its
        // body cannot be read and give it up; otherwise it would stand at the head of the list
        // each time.
        QCOMPARE(due.front().clientUuid, uuidFor(1));
        QVERIFY(!OutboundQueue::readPayload(due.front()));
        QVERIFY(f.queue.deadLetterSubmission(uuidFor(1), OutboundQueue::unreadablePayloadSentence));
        const QueuedSubmission refused = f.row(uuidFor(1));
        QCOMPARE(refused.state, QueueState::deadLettered);
        QCOMPARE(refused.lastError, std::optional<QString>(OutboundQueue::unreadablePayloadSentence));
        QCOMPARE(uuidsOf(f.queue.dueSubmissions(now)), (QStringList{uuidFor(2), uuidFor(3), uuidFor(4)}));
        for (const QueuedSubmission& good : f.queue.dueSubmissions(now))
            QVERIFY(OutboundQueue::readPayload(good));
        QCOMPARE(f.queue.uiSummary(), (QueueUiSummary{3, 0, 1}));
        // An uploaded pre-start is never given up.
        f.uploaded(uuidFor(2));
        // The return value tells whether the row was given up. An uploaded one is refused, since
        // the server already has it, and it keeps its state.
        QVERIFY(!f.queue.deadLetterSubmission(uuidFor(2), OutboundQueue::unreadablePayloadSentence));
        QCOMPARE(f.row(uuidFor(2)).state, QueueState::uploaded);
    }

    // ---- answer ids ----

    void answerIdsOfPhotos_data()
    {
        // A null `questionKey` is a photo with no key. The map's keys are question ids, or the
        // complement of a position for an answer without one: position 0 is -1 and position 2 is
        // -3.
        QTest::addColumn<std::optional<qint64>>("questionKey");
        QTest::addColumn<QList<int>>("unnamedPositions");
        QTest::addColumn<QString>("map");
        QTest::addColumn<std::optional<qint64>>("answerId");
        const std::optional<qint64> none;
        QTest::newRow("a question id in the map") << std::optional<qint64>(7) << QList<int>{} << QStringLiteral("{\"7\":70}")
                                                  << std::optional<qint64>(70);
        QTest::newRow("a question id not in the map") << std::optional<qint64>(7) << QList<int>{}
                                                      << QStringLiteral("{\"8\":80}") << none;
        // With no key, the photo can only belong to an answer without a question id. There is just
        // one, at position 2, so its key is -3 and the answer id 30.
        QTest::newRow("no key, one unnamed answer") << none << QList<int>{2} << QStringLiteral("{\"-3\":30,\"102\":31}")
                                                    << std::optional<qint64>(30);
        // Two answers could be meant, so the photo gets none, although the map has an id for both.
        // Guessing could attach it to the wrong answer.
        QTest::newRow("no key, two unnamed answers") << none << QList<int>{0, 2}
                                                     << QStringLiteral("{\"-1\":10,\"-3\":30}") << none;
        // A null QString is stored as SQL NULL and the empty text in the next row as text, so the
        // two reach the queue as different values.
        QTest::newRow("no map") << std::optional<qint64>(7) << QList<int>{} << QString() << none;
        QTest::newRow("an empty map") << std::optional<qint64>(7) << QList<int>{} << QStringLiteral("") << none;
        QTest::newRow("a map that cannot be read") << std::optional<qint64>(7) << QList<int>{} << QStringLiteral("{\"7\":")
                                                   << none;
        // The id is a JSON string here. It is not converted to a number, so the photo has no
        // answer id.
        QTest::newRow("an answer id that is not an integer") << std::optional<qint64>(7) << QList<int>{}
                                                             << QStringLiteral("{\"7\":\"70\"}") << none;
    }

    void answerIdsOfPhotos()
    {
        QFETCH(std::optional<qint64>, questionKey);
        QFETCH(QList<int>, unnamedPositions);
        QFETCH(QString, map);
        QFETCH(std::optional<qint64>, answerId);
        Fixture f;
        SubmissionToStore completed = completedPrestart(uuidFor(1), f.clock.now());
        // Three answers, with ids 100 to 102 where they are named. The key 7 is none of these: a
        // photo with a question id is looked up in the map directly.
        completed.payload = payloadFor(uuidFor(1), 3, std::set<int>(unnamedPositions.begin(), unnamedPositions.end()));
        completed.photos.push_back(PendingPhoto{QStringLiteral("photo"), QStringLiteral("/photos/photo.jpg"), questionKey});
        f.queue.enqueueSubmission(completed);
        f.raw(QStringLiteral("UPDATE queued_submissions SET state = 2, answer_id_map_json = ?"),
              {map.isNull() ? QVariant() : QVariant(map)});
        QCOMPARE(f.queue.answerIdFor(f.photo(QStringLiteral("photo"))), answerId);
    }

    void storedAnswerIdsAreReadBack_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QList<qint64>>("keysAndIds");
        // The result is a std::map, so the pairs come back in number order, -3 before 7, whatever
        // their order in the text.
        QTest::newRow("question ids and complements") << QStringLiteral("{\"7\":70,\"-3\":30}") << QList<qint64>{-3, 30, 7, 70};
        QTest::newRow("a key that is not a number") << QStringLiteral("{\"seven\":70,\"8\":80}") << QList<qint64>{8, 80};
        // A key must be written as a plain whole number. Reading "+7" or "7.0" as 7 would let
        // several keys stand for one question.
        QTest::newRow("a key with a sign and a fraction") << QStringLiteral("{\"+7\":70,\"7.0\":71}") << QList<qint64>{};
        // One bad entry is left out without losing the others: "70" is a string and 8.5 a
        // fraction, while 9 keeps its id 90.
        QTest::newRow("an id that is not an integer") << QStringLiteral("{\"7\":\"70\",\"8\":8.5,\"9\":90}")
                                                      << QList<qint64>{9, 90};
        QTest::newRow("not an object") << QStringLiteral("[70]") << QList<qint64>{};
        QTest::newRow("not JSON") << QStringLiteral("{\"7\":") << QList<qint64>{};
        QTest::newRow("none stored") << QString() << QList<qint64>{};
    }

    void storedAnswerIdsAreReadBack()
    {
        QFETCH(QString, map);
        QFETCH(QList<qint64>, keysAndIds);
        // No database is needed: the function is static and the row is given nothing but the map.
        // With a null map the field stays unset.
        QueuedSubmission row;
        if (!map.isNull())
            row.answerIdMapJson = map;
        QList<qint64> read;
        for (const auto& [key, answerId] : OutboundQueue::storedAnswerIds(row))
            read << key << answerId;
        QCOMPARE(read, keysAndIds);
    }

    void anUnreadableBodyGivesAPhotoNoAnswerId()
    {
        Fixture f;
        const QDateTime now = f.clock.now();
        f.db->insert(f.db->queuedSubmissions(),
                     QueuedSubmissionsCompanion::insert(uuidFor(1), 3, QStringLiteral("[]"), now, now, now).columnValues(),
                     false);
        // The map does hold an id for position 0. The photo has no key, however, so the body is
        // needed to find out which answers are unnamed, and a list in place of an object cannot
        // tell.
        f.queue.markSubmissionUploaded(uuidFor(1), {{-1, 10}}, 5);
        QueuedPhotosCompanion photo;
        photo.photoUuid = QStringLiteral("photo");
        photo.clientUuid = uuidFor(1);
        photo.filePath = QStringLiteral("/photos/photo.jpg");
        photo.nextAttemptAt = now;
        photo.createdAt = now;
        f.db->insert(f.db->queuedPhotos(), photo.columnValues(), false);
        QCOMPARE(f.queue.answerIdFor(f.photo(QStringLiteral("photo"))), std::nullopt);
    }

    // ---- receipts ----

    void anUploadRecordsItsAnswerIdsAndTheServersOutcome()
    {
        Fixture f;
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        OnlinePrestartSubmission receipt;
        receipt.id = 812;
        receipt.clientUuid = uuidFor(1);
        receipt.outcome = QStringLiteral("success-no");
        // An answer is keyed by its question id if it has one, otherwise by the complement of its
        // position. 11 goes under 5, 12 at position 1 goes under -2, and 13 has neither and is
        // left out. 14 has both, so its question id 5 is used and it replaces 11.
        receipt.answers = {
            {11, 5, std::nullopt},
            {12, std::nullopt, 1},
            {13, std::nullopt, std::nullopt},
            {14, 5, 0},
        };
        storeOnlineReceipt(f.queue, receipt);
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(row.state, QueueState::uploaded);
        QCOMPARE(row.serverId, std::optional<qint64>(812));
        QVERIFY(decodeJson(row.answerIdMapJson->toUtf8()) == Json::parse(R"({"5": 14, "-2": 12})"));
        // The server's outcome is added under a name of its own. The outcome recorded on the
        // device stays as it was, so a difference between the two remains visible.
        const OrderedJson payload = *OutboundQueue::readPayload(row);
        QVERIFY(payload.at("server_outcome") == OrderedJson("success-no"));
        QVERIFY(payload.at("outcome") == OrderedJson("success"));
        // The body keeps its members in the order they were written.
        QCOMPARE(QString::fromStdString(payload.begin().key()), QStringLiteral("client_uuid"));
        QCOMPARE(f.queue.uiSummary(), (QueueUiSummary{0, 0, 0}));
        QCOMPARE(f.queue.pendingCount(), 0);
    }

    void aReceiptIsRecordedOverABodyThatCannotBeRead()
    {
        Fixture f;
        const QDateTime now = f.clock.now();
        // Broken on purpose: the body is a list, so there is no place to add the server's outcome.
        // The row awaits confirmation like one staged for an online send.
        f.db->insert(f.db->queuedSubmissions(),
                     QueuedSubmissionsCompanion::insert(uuidFor(1), 3, QStringLiteral("[]"), now, now, now, {}, {}, {},
                                                        QueueState::awaitingOnlineConfirmation)
                         .columnValues(),
                     false);
        OnlinePrestartSubmission receipt;
        receipt.id = 813;
        receipt.clientUuid = uuidFor(1);
        receipt.outcome = QStringLiteral("failed");
        receipt.answers = {{21, 4, std::nullopt}};
        storeOnlineReceipt(f.queue, receipt);
        const QueuedSubmission row = f.row(uuidFor(1));
        QCOMPARE(row.state, QueueState::uploaded);
        QCOMPARE(row.serverId, std::optional<qint64>(813));
        // The body stays as it was, but the upload, the server id and the answer ids are still
        // recorded. Failing here would leave a pre-start the server has accepted listed as
        // unconfirmed.
        QCOMPARE(row.payloadJson, QStringLiteral("[]"));
        QCOMPARE(OutboundQueue::storedAnswerIds(row), (std::map<qint64, qint64>{{4, 21}}));
        QVERIFY(f.queue.unconfirmedOnlineSubmissions().empty());
    }

    void anOnlineRefusalOnlyEndsAnUnconfirmedPrestart()
    {
        Fixture f;
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now()));
        // The same call is made for a staged pre-start and a pending one. Only the first may
        // change, since the second was not waiting for an online reply and still has to be sent.
        f.queue.markOnlineRejected(uuidFor(1), QStringLiteral("Refused online."));
        f.queue.markOnlineRejected(uuidFor(2), QStringLiteral("Refused online."));
        QCOMPARE(f.row(uuidFor(1)).state, QueueState::deadLettered);
        QCOMPARE(f.row(uuidFor(1)).lastError, std::optional<QString>(QStringLiteral("Refused online.")));
        QCOMPARE(f.row(uuidFor(2)).state, QueueState::pending);
    }

    // ---- what the screens ask ----

    void countsForTheScreens()
    {
        Fixture f;
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now()));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now()));
        f.queue.markSubmissionInFlight(uuidFor(2));
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(3), f.clock.now()));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(4), f.clock.now()));
        f.queue.recordSubmissionFailure(f.row(uuidFor(4)), QStringLiteral("Refused"), f.clock.now(),
                                        UploadOutcome::deadLetter);
        f.queue.enqueueSubmission(completedPrestart(uuidFor(5), f.clock.now()));
        f.uploaded(uuidFor(5));
        // Counts whatever is not uploaded, the refused one included. It is therefore not the
        // number of submissions still to be sent.
        QCOMPARE(f.queue.pendingCount(), 4);
        QCOMPARE(f.queue.uiSummary(), (QueueUiSummary{2, 1, 1}));
        // Only a refused pre-start can be acknowledged. One that is pending, one that is uploaded
        // and one that does not exist all give false, and so does a second acknowledgement below.
        QVERIFY(!f.queue.acknowledgeRejection(uuidFor(1)));
        QVERIFY(!f.queue.acknowledgeRejection(uuidFor(5)));
        QVERIFY(!f.queue.acknowledgeRejection(uuidFor(9)));
        QVERIFY(f.queue.acknowledgeRejection(uuidFor(4)));
        QVERIFY(!f.queue.acknowledgeRejection(uuidFor(4)));
        QCOMPARE(f.row(uuidFor(4)).rejectionAcknowledgedAt, std::optional<QDateTime>(f.clock.now()));
        // Read back as UTC, unlike the creation time, which comes back as local time.
        QCOMPARE(f.row(uuidFor(4)).rejectionAcknowledgedAt->timeSpec(), Qt::UTC);
        // Acknowledging takes the refusal out of the screen's third number. The row stays refused,
        // so pendingCount() is still 4.
        QCOMPARE(f.queue.uiSummary(), (QueueUiSummary{2, 1, 0}));
        QCOMPARE(f.queue.pendingCount(), 4);
    }

    void recentForAssetGivesTheFiveLatest()
    {
        Fixture f;
        // Odd numbers complete later than now and even ones earlier, so the order of storing
        // differs from the order of completion. Of the seven, 4 and 6 are the oldest and fall
        // outside the five.
        for (int i = 1; i <= 7; ++i)
            f.queue.enqueueSubmission(completedPrestart(uuidFor(i), f.clock.now().addSecs(i * (i % 2 ? 60 : -60)), 0, 8));
        // Completed last of all but for another asset, so it would come first if the asset were
        // not checked.
        f.queue.enqueueSubmission(completedPrestart(uuidFor(20), f.clock.now().addDays(1), 0, 9));
        // Completion times: 1 +60, 2 −120, 3 +180, 4 −240, 5 +300, 6 −360, 7 +420 seconds.
        QCOMPARE(uuidsOf(f.queue.recentForAsset(8)),
                 (QStringList{uuidFor(7), uuidFor(5), uuidFor(3), uuidFor(1), uuidFor(2)}));
        QVERIFY(f.queue.recentForAsset(10).empty());
    }

    void unsentWork_data()
    {
        // State and photo state are the stored numbers, with -1 standing for no row at all.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("photoState"); // -1: no photo
        QTest::addColumn<QVariant>("signOutState");
        QTest::addColumn<bool>("unsent");
        const QVariant none;
        QTest::newRow("nothing stored") << -1 << -1 << none << false;
        QTest::newRow("a pending pre-start") << 0 << -1 << none << true;
        QTest::newRow("one in flight") << 1 << -1 << none << true;
        QTest::newRow("one awaiting confirmation") << 4 << -1 << none << true;
        // The submission, its photo and its sign-out are all uploaded. The rows after it reopen
        // one part at a time, and each is enough to count as unsent.
        QTest::newRow("an uploaded one") << 2 << 2 << QVariant(2) << false;
        QTest::newRow("an uploaded one with a pending photo") << 2 << 0 << none << true;
        QTest::newRow("an uploaded one with a photo in flight") << 2 << 1 << none << true;
        QTest::newRow("an uploaded one with a pending sign-out") << 2 << -1 << QVariant(0) << true;
        // The photo of a refused submission will never become due, because its submission is not
        // uploaded. Counting it would leave unsent work that nothing could finish.
        QTest::newRow("a refused one with a pending photo") << 3 << 0 << none << false;
    }

    void unsentWork()
    {
        QFETCH(int, state);
        QFETCH(int, photoState);
        QFETCH(QVariant, signOutState);
        QFETCH(bool, unsent);
        Fixture f;
        if (state >= 0) {
            f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), photoState >= 0 ? 1 : 0));
            f.raw(QStringLiteral("UPDATE queued_submissions SET state = ?, sign_out_state = ?"), {state, signOutState});
            // With -1 no photo was stored, so this changes no row.
            f.raw(QStringLiteral("UPDATE queued_photos SET state = ?"), {photoState});
        }
        QCOMPARE(f.queue.hasUnsentWork(), unsent);
    }

    void abandoningGivesUpEverythingUnsent()
    {
        Fixture f;
        const QString message = QStringLiteral("This device's sign-in ended before these were sent.");
        // The four cover what can be left over: one pending with a photo, one in flight, one
        // awaiting confirmation, and one uploaded whose photo and sign-out have not been sent.
        f.queue.enqueueSubmission(completedPrestart(uuidFor(1), f.clock.now(), 1));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(2), f.clock.now()));
        f.queue.markSubmissionInFlight(uuidFor(2));
        f.queue.stageOnlineSubmission(completedPrestart(uuidFor(3), f.clock.now()));
        f.queue.enqueueSubmission(completedPrestart(uuidFor(4), f.clock.now(), 1));
        f.uploaded(uuidFor(4));
        f.raw(QStringLiteral("UPDATE queued_submissions SET sign_out_state = 0, sign_out_at = ? WHERE client_uuid = ?"),
              {QueueDatabase::timeText(f.clock.now()), uuidFor(4)});
        QVERIFY(f.queue.hasUnsentWork());
        f.queue.abandonUnsent(message);
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(f.row(uuidFor(i)).state, QueueState::deadLettered);
            QCOMPARE(f.row(uuidFor(i)).lastError, std::optional<QString>(message));
        }
        const QueuedSubmission sent = f.row(uuidFor(4));
        // What the server already has stays uploaded. Only its remaining parts, the sign-out and
        // the photo, are given up.
        QCOMPARE(sent.state, QueueState::uploaded);
        QCOMPARE(sent.signOutState, std::optional<QueueState>(QueueState::deadLettered));
        QCOMPARE(f.photo(uuidFor(4) + QStringLiteral("-photo-0")).state, QueueState::deadLettered);
        QCOMPARE(f.photo(uuidFor(1) + QStringLiteral("-photo-0")).lastError, std::optional<QString>(message));
        QVERIFY(!f.queue.hasUnsentWork());
        // Three refusals, one for each submission that was not sent. The uploaded one is not among
        // them, although parts of it were given up.
        QCOMPARE(f.queue.uiSummary(), (QueueUiSummary{0, 0, 3}));
    }

    void signOutsAreDueOnceTheirPrestartIsUploaded()
    {
        Fixture f;
        for (int i = 1; i <= 3; ++i)
            f.queue.enqueueSubmission(completedPrestart(uuidFor(i), f.clock.now()));
        f.uploaded(uuidFor(1));
        f.uploaded(uuidFor(2));
        // Summer time: the later sign-out has the earlier text.
        f.raw(QStringLiteral("UPDATE queued_submissions SET sign_out_state = 0, sign_out_at = ? WHERE client_uuid = ?"),
              {QStringLiteral("2026-04-05T02:10:00.000 +10:00"), uuidFor(1)});
        f.raw(QStringLiteral("UPDATE queued_submissions SET sign_out_state = 0, sign_out_at = ? WHERE client_uuid = ?"),
              {QStringLiteral("2026-04-05T02:30:00.000 +11:00"), uuidFor(2)});
        f.raw(QStringLiteral("UPDATE queued_submissions SET sign_out_state = 0, sign_out_at = ? WHERE client_uuid = ?"),
              {QStringLiteral("2026-04-05T01:00:00.000 +11:00"), uuidFor(3)});
        // In UTC the sign-outs are at 16:10 for 1, 15:30 for 2 and 14:00 for 3. So 2 comes before
        // 1 although its text sorts later, and 3, the earliest, is missing because its pre-start
        // has not been uploaded.
        QCOMPARE(uuidsOf(f.queue.dueSignOuts()), (QStringList{uuidFor(2), uuidFor(1)}));
        f.queue.markSignOutUploaded(uuidFor(2));
        f.queue.markSignOutDeadLettered(uuidFor(1), QStringLiteral("HTTP 400"));
        QVERIFY(f.queue.dueSignOuts().empty());
        QCOMPARE(f.row(uuidFor(2)).signOutState, std::optional<QueueState>(QueueState::uploaded));
        QCOMPARE(f.row(uuidFor(1)).signOutState, std::optional<QueueState>(QueueState::deadLettered));
        // A refused sign-out leaves its reason in the submission's last_error, the same field that
        // upload failures use.
        QCOMPARE(f.row(uuidFor(1)).lastError, std::optional<QString>(QStringLiteral("HTTP 400")));
    }
};

int main(int argc, char** argv)
{
    // Set before any time is converted, since the C library and Qt take the local zone from it.
    // The child process goes through the same line, so the writer and the tests agree on the zone.
    qputenv("TZ", queueTestZone);
    ::tzset();
    const QString writerFolder = qEnvironmentVariable(writerFolderVariable);
    QCoreApplication app(argc, argv);
    // The application object already exists at this point, which Qt needs to load its SQLite
    // driver, and the writer uses it as much as the tests do.
    if (!writerFolder.isEmpty())
        return runQueueWriter(writerFolder);
    TestPrestartQueue test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prestart_queue.moc"
