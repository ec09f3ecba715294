/*
 * Tests the per-account JSON document store against real files: naming, the envelope around the
 * payload, refusals, size limits, ordering of writes and what a failed write leaves behind.
 * DocumentFixture gives a test its own folder, serial chain, store and account. Store operations
 * are tasks, which settle drives to the end on the event loop so that the test can look at the
 * value or the exception. Files are mostly compared byte for byte, so member order counts. Folder
 * syncs are watched through a process-wide log that CountedFolderSyncs switches on and off.
 */
#include "core_test_registry.h"
#include "settle.h"

#include "core/account_document.h"
#include "core/digest.h"
#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>

namespace vantorel {

using testing::settle;
using Kind = AccountDocumentError::Kind;
using Reason = AccountDocumentError::Reason;

namespace {

// A failure that only a test's write check raises.
class EngineClosed : public std::runtime_error
{
public:
    // A type of its own lets a test prove that an exception from a write check reaches the caller
    // unchanged and is not turned into a WriteFailed error.
    EngineClosed()
        : std::runtime_error("sync engine closed")
    { }
};

// Already in the only form DocumentAccount accepts: lower-case host, no trailing slash and no
// written default port. The expected digests and envelopes below depend on this exact text.
const QString platform = QStringLiteral("https://platform.example");

// The permission bits of a file or folder, or -1 when it is missing.
int modeOf(const QString& path)
{
    // The struct keyword is needed because the function stat has the same name; the empty braces
    // zero the buffer.
    struct stat status
    { };
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. For a
    // regular file st_mode 0100600 becomes 0600.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// JSON text written with ' for " to keep the literals readable.
QByteArray q(const char* text)
{
    // Every single quote is replaced, so the literals cannot contain an apostrophe as text.
    return QByteArray(text).replace('\'', '"');
}

// Holds what one test needs, with its own folder, so tests cannot see each other's documents. The
// helpers that read or write the file go around the store, which lets a test compare or plant
// exact bytes.
struct DocumentFixture
{
    // The store gets a function that captures this, so it asks for the folder when it works and
    // the fixture has to stay where it was built.
    explicit DocumentFixture(AccountDocumentKind kind = AccountDocumentKind::mapViews())
        : store(std::move(kind), chain, [this] { return base.path(); })
    { }

    // The order of these members matters: they are built from top to bottom, and the store's
    // constructor takes a reference to a chain that has to exist first.
    QTemporaryDir base;
    SerialChain chain;
    AccountDocumentStore store;
    DocumentAccount account{platform, 7};

    QString path() const { return store.filePath(account); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }

    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference also check whether the path exists.
    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes straight to the document's path without the store, to plant content the store would
    // not produce. The folder is created first because the store may not have run yet.
    void putFile(const QByteArray& bytes) const
    {
        QDir().mkpath(folder());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Matches both naming schemes, the one with a UUID and the fixed one, since both end in .tmp.
    QStringList temporaryFiles() const { return QDir(folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files); }

    // The payload must already be encoded, as it is inserted unchanged. For {} the result ends in
    // 'document':{}} with double quotes. It fits only kinds that store origin and numeric user id
    // and keep the payload under document.
    QByteArray envelope(const QByteArray& payload) const
    {
        return q("{'version':1,'origin':'https://platform.example','website_user_id':7,'document':") + payload + '}';
    }

    // Appends `item` to the "items" list of the document.
    QCoro::Task<std::optional<OrderedJson>> append(const AccountDocumentStore& on, const std::string& item) const
    {
        // A missing file arrives as nullopt and starts an empty list. The item is captured by
        // value because the change may run after this function has returned.
        return on.update(account, [item](const std::optional<OrderedJson>& current) {
            OrderedJson document = current.value_or(OrderedJson{{"items", OrderedJson::array()}});
            document["items"].push_back(item);
            return std::optional(document);
        });
    }
};

// Folder syncs asked of the file system, through its seam: each with its thread and what the
// watched file held at that moment.
struct FolderSyncLog
{
    struct Sync
    {
        QString folder;
        QThread* thread = nullptr;
        QByteArray watchedBytes;
    };

    // The record is written on the thread that syncs and read on the test's thread, so both take
    // this lock.
    std::mutex lock;
    QString watched;
    bool fail = false;
    QList<Sync> syncs;

    // One instance for the whole process, because the seam takes a plain function and cannot carry
    // a pointer to a particular log.
    static FolderSyncLog& instance()
    {
        static FolderSyncLog log;
        return log;
    }

    // Reads the watched file at the very moment of the sync, so a test can tell whether the rename
    // had already happened.
    static bool record(const QString& folder)
    {
        FolderSyncLog& log = instance();
        const std::lock_guard guard(log.lock);
        QFile file(log.watched);
        log.syncs.append(
            {folder, QThread::currentThread(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()});
        // With fail set the real sync is skipped and a failure reported; otherwise the real folder
        // is synced and its result passed on.
        return !log.fail && private_files::syncFolderOnDisk(folder);
    }
};

// Counts folder syncs while it lives; `watched` is the file whose bytes each sync notes.
struct CountedFolderSyncs
{
    // The log is reset under the lock before the recorder is installed, so a sync cannot be
    // recorded with an earlier test's settings. Only one such object may live at a time, since
    // they all share the log.
    CountedFolderSyncs(const QString& watched, bool fail)
    {
        FolderSyncLog& log = FolderSyncLog::instance();
        const std::lock_guard guard(log.lock);
        log.watched = watched;
        log.fail = fail;
        log.syncs.clear();
        private_files::setFolderSyncForTesting(&FolderSyncLog::record);
    }
    // Passing nullptr takes the recorder out again, also when a failed check leaves the test
    // early.
    ~CountedFolderSyncs() { private_files::setFolderSyncForTesting(nullptr); }

    // Returns a copy made under the lock, so the caller can go through it without holding the
    // lock.
    QList<FolderSyncLog::Sync> syncs() const
    {
        FolderSyncLog& log = FolderSyncLog::instance();
        const std::lock_guard guard(log.lock);
        return log.syncs;
    }
};

// Checks finished first, so a task that ran into settle's time limit is reported as that and not
// as a missing error. Exceptions of other types are swallowed and end in the QFAIL below. The
// enums are compared as integers so that a mismatch prints their values.
template <typename T>
void verifyDocumentError(const testing::Settled<T>& outcome, Kind kind, Reason reason)
{
    QVERIFY(outcome.finished);
    QVERIFY(outcome.error);
    try {
        outcome.rethrow();
    } catch (const AccountDocumentError& error) {
        QCOMPARE(int(error.kind()), int(kind));
        QCOMPARE(int(error.reason()), int(reason));
        return;
    } catch (...) {
    }
    QFAIL("the task did not fail with an AccountDocumentError");
}

} // namespace
} // namespace vantorel

// The macro has to stand at global scope and before the tests that use the type as a data column,
// which is why the namespace is closed and opened again around it.
Q_DECLARE_METATYPE(vantorel::AccountDocumentKind)

namespace vantorel {

class AccountDocumentTest : public QObject
{
    Q_OBJECT

private slots:
    // An origin is reduced to scheme, host and any port that is not the scheme's default. The rows
    // also fix that IPv6 brackets stay and that an international host takes its ASCII form.
    void origins_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("origin");
        QTest::newRow("path, query and fragment dropped, case folded, default port omitted")
            << "HTTPS://Platform.Example:443/map/?x=1#y"
            << "https://platform.example";
        QTest::newRow("other port kept") << "https://platform.example:8443/"
                                         << "https://platform.example:8443";
        QTest::newRow("http default port") << "http://platform.example:80"
                                           << "http://platform.example";
        QTest::newRow("wss default port") << "wss://platform.example:443/ws/"
                                          << "wss://platform.example";
        QTest::newRow("IPv6 host") << "https://[::1]:8443/x"
                                   << "https://[::1]:8443";
        QTest::newRow("international host as ASCII")
            << QString::fromUtf8("https://bücher.example/") << "https://xn--bcher-kva.example";
    }

    void origins()
    {
        QFETCH(QString, address);
        QFETCH(QString, origin);
        QCOMPARE(serialisedOrigin(QUrl(address)), origin);
    }

    // The constructor refuses an origin that is not in canonical form instead of repairing it. The
    // file name is a digest of this text, so a written :443 or an upper-case letter would
    // otherwise give the same account a second file.
    void accountRefusals_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<qint64>("userId");
        // The casts are needed because a data row's values must have exactly the column's type; a
        // plain 0 is an int.
        QTest::newRow("user id zero") << platform << qint64(0);
        QTest::newRow("negative user id") << platform << qint64(-7);
        QTest::newRow("trailing slash") << platform + '/' << qint64(7);
        QTest::newRow("path") << platform + "/map" << qint64(7);
        QTest::newRow("default port written out") << platform + ":443" << qint64(7);
        QTest::newRow("user info") << "https://someone@platform.example" << qint64(7);
        QTest::newRow("upper-case host") << "https://Platform.example" << qint64(7);
        QTest::newRow("no scheme") << "platform.example" << qint64(7);
        QTest::newRow("no host") << "file:///documents" << qint64(7);
        QTest::newRow("empty") << "" << qint64(7);
    }

    void accountRefusals()
    {
        QFETCH(QString, origin);
        QFETCH(qint64, userId);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, DocumentAccount(origin, userId));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("relativePath");
        // SHA-256 of "https://platform.example|7", computed independently.
        const QString digest = QStringLiteral("8e17420b95bee13245e6ae87c0faec1a6a73916e6da2edf23c5b79cb54563b5e");
        // The path is folder, digest, suffix and .json in that order; an empty folder puts the
        // file straight into the base directory.
        QTest::newRow("folder of its own") << "map_views"
                                           << ""
                                           << "map_views/" + digest + ".json";
        QTest::newRow("suffix for a second kind in the folder") << ""
                                                                << ".rules" << digest + ".rules.json";
    }

    void fileNames()
    {
        QFETCH(QString, folder);
        QFETCH(QString, suffix);
        QFETCH(QString, relativePath);
        AccountDocumentKind kind = AccountDocumentKind::mapViews();
        kind.folder = folder;
        kind.suffix = suffix;
        DocumentFixture f(kind);
        QCOMPARE(f.path(), QDir(f.base.path()).filePath(relativePath));
        // The host must not be readable from the path, since only the digest goes into the name.
        QVERIFY(!f.path().contains(QStringLiteral("platform")));
    }

    void accountsGetTheirOwnFiles()
    {
        DocumentFixture f;
        // The accounts differ in user id, host or port, and each difference alone must lead to
        // another file.
        const QStringList paths{
            f.store.filePath(DocumentAccount(platform, 7)),
            f.store.filePath(DocumentAccount(platform, 8)),
            f.store.filePath(DocumentAccount(QStringLiteral("https://other.example"), 7)),
            f.store.filePath(DocumentAccount(QStringLiteral("https://platform.example:8443"), 7)),
        };
        QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), paths.size());
        // fromAddress reduces a full address to its origin first, so this spelling with capitals,
        // port and path reaches the same file as the first account.
        QCOMPARE(f.store.filePath(DocumentAccount::fromAddress(QUrl("https://Platform.Example:443/map/"), 7)),
                 paths.first());

        QVERIFY(settle(f.append(f.store, "own")).value);
        const DocumentAccount neighbour(platform, 8);
        // Two optionals are nested here: the outer one says that the task gave a value, the inner
        // one whether a document was found.
        QVERIFY(!settle(f.store.read(neighbour)).value->has_value());
    }

    void missingFileReadsAsNothing()
    {
        DocumentFixture f;
        const auto outcome = settle(f.store.read(f.account));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        QVERIFY(!outcome.value->has_value());
        // Reading must not create anything: the folder appears only with the first write.
        QVERIFY(!QFileInfo::exists(f.folder()));
    }

    void envelopeForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("payloadMember");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("file");
        // Neither the outer members nor those of m are in alphabetical order, so a codec that
        // sorted names would fail the byte comparison.
        const QByteArray payload = q("{'z':1,'a':[true],'m':{'y':0,'b':1}}");
        QTest::newRow("origin and user id, payload under a member")
            << int(DocumentAccountMembers::OriginAndUserId) << "document" << payload
            << QByteArray(q("{'version':1,'origin':'https://platform.example','website_user_id':7,'document':"))
                + payload + '}';
        QTest::newRow("user id as text")
            << int(DocumentAccountMembers::OriginAndUserIdText) << "document" << payload
            << QByteArray(q("{'version':1,'origin':'https://platform.example','website_user_id':'7','document':"))
                + payload + '}';
        QTest::newRow("namespace") << int(DocumentAccountMembers::Namespace) << "workspace" << payload
                                   << QByteArray(q("{'version':1,'account':'https://platform.example|7','workspace':"))
                + payload + '}';
        QTest::newRow("namespace digest")
            << int(DocumentAccountMembers::NamespaceDigest) << "groups" << payload
            << QByteArray(q("{'version':1,'account':'8e17420b95bee13245e6ae87c0faec1a6a73916e6da2edf23c5b79cb54563b5e',"
                            "'groups':"))
                + payload + '}';
        // An empty payload member name puts the payload's own members straight into the envelope,
        // after the version and account members.
        QTest::newRow("payload members in the envelope")
            << int(DocumentAccountMembers::OriginAndUserId) << "" << payload
            << QByteArray(q("{'version':1,'origin':'https://"
                            "platform.example','website_user_id':7,'z':1,'a':[true],'m':{'y':0,'b':1}}"));
    }

    void envelopeForms()
    {
        QFETCH(int, form);
        QFETCH(QString, payloadMember);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, file);
        AccountDocumentKind kind = AccountDocumentKind::mapViews();
        kind.accountMembers = DocumentAccountMembers(form);
        kind.payloadMember = payloadMember;
        DocumentFixture f(kind);

        const auto written = settle(f.store.write(f.account, decodeOrderedJson(payload)));
        QVERIFY(written.finished);
        QVERIFY(!written.error);
        QCOMPARE(f.fileBytes(), file);
        QVERIFY(f.temporaryFiles().isEmpty());

        // Reading takes the envelope off again, so what comes back must encode to exactly the
        // payload that was written.
        const auto read = settle(f.store.read(f.account));
        QVERIFY(read.value && read.value->has_value());
        QCOMPARE(encodeJson(**read.value), payload);
    }

    void unreadableFilesAreRefusedAndKept_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("reason");
        const auto r = [](Reason reason) { return int(reason); };
        const QByteArray origin = q("'origin':'https://platform.example'");
        QTest::newRow("version 2") << QByteArray(q("{'version':2,") + origin + q(",'website_user_id':7,'document':{}}"))
                                   << r(Reason::WrongVersion);
        QTest::newRow("version missing") << QByteArray("{" + origin + q(",'website_user_id':7,'document':{}}"))
                                         << r(Reason::WrongVersion);
        // The version must be the number 1: the text '1' and the value true are refused even
        // though a loose comparison could accept them.
        QTest::newRow("version as text") << QByteArray(q("{'version':'1',") + origin
                                                       + q(",'website_user_id':7,'document':{}}"))
                                         << r(Reason::WrongVersion);
        QTest::newRow("version true") << QByteArray(q("{'version':true,") + origin
                                                    + q(",'website_user_id':7,'document':{}}"))
                                      << r(Reason::WrongVersion);
        QTest::newRow("top-level array") << QByteArray("[1,2]") << r(Reason::NotAnObject);
        QTest::newRow("empty file") << QByteArray() << r(Reason::NotJson);
        QTest::newRow("not JSON") << QByteArray("version=1") << r(Reason::NotJson);
        // A complete document with one more character behind it is not accepted as far as it goes,
        // but refused as a whole.
        QTest::newRow("trailing garbage")
            << QByteArray(q("{'version':1,") + origin + q(",'website_user_id':7,'document':{}}x"))
            << r(Reason::NotJson);
        // Both values agree, yet the name appears twice, and the decoder treats that as invalid
        // JSON.
        QTest::newRow("duplicate member")
            << QByteArray(q("{'version':1,'version':1,") + origin + q(",'website_user_id':7,'document':{}}"))
            << r(Reason::NotJson);
        QTest::newRow("another origin") << QByteArray(
            q("{'version':1,'origin':'https://other.example','website_user_id':7,'document':{}}"))
                                        << r(Reason::OtherAccount);
        QTest::newRow("another user id") << QByteArray(q("{'version':1,") + origin
                                                       + q(",'website_user_id':8,'document':{}}"))
                                         << r(Reason::OtherAccount);
        // The kind tested here stores the id as a number, so the text form counts as another
        // account, although a kind that stores ids as text writes exactly this.
        QTest::newRow("user id as text") << QByteArray(q("{'version':1,") + origin
                                                       + q(",'website_user_id':'7','document':{}}"))
                                         << r(Reason::OtherAccount);
        QTest::newRow("user id missing") << QByteArray(q("{'version':1,") + origin + q(",'document':{}}"))
                                         << r(Reason::OtherAccount);
        QTest::newRow("payload missing") << QByteArray(q("{'version':1,") + origin + q(",'website_user_id':7}"))
                                         << r(Reason::WrongPayload);
        QTest::newRow("payload of the wrong type")
            << QByteArray(q("{'version':1,") + origin + q(",'website_user_id':7,'document':[]}"))
            << r(Reason::WrongPayload);
    }

    void unreadableFilesAreRefusedAndKept()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, reason);
        DocumentFixture f;
        f.putFile(file);

        verifyDocumentError(settle(f.store.read(f.account)), Kind::Unreadable, Reason(reason));

        bool changeRan = false;
        // For this kind an update reads before it changes. A file that cannot be read must stop it
        // before the change function runs, or the user's unreadable data would be replaced by a
        // new document.
        const auto written = settle(f.store.update(f.account, [&](const std::optional<OrderedJson>&) {
            changeRan = true;
            return std::optional(OrderedJson::object());
        }));
        verifyDocumentError(written, Kind::Unreadable, Reason(reason));
        QVERIFY(!changeRan);
        QCOMPARE(f.fileBytes(), file);
        QVERIFY(f.temporaryFiles().isEmpty());
    }

    void userIdComparesAsANumber()
    {
        DocumentFixture f;
        // The values 1.0 and 7.0 equal 1 and 7 as numbers and are accepted, unlike the text '7' in
        // the refusals above.
        f.putFile(q("{'version':1.0,'origin':'https://platform.example','website_user_id':7.0,'document':{'k':1}}"));
        const auto read = settle(f.store.read(f.account));
        QVERIFY(!read.error);
        QCOMPARE(encodeJson(**read.value), QByteArray(q("{'k':1}")));
    }

    void anotherAccountsFileStaysUntilReplaced()
    {
        DocumentFixture f;
        const DocumentAccount other(platform, 8);
        QVERIFY(settle(f.store.write(other, OrderedJson{{"items", {"theirs"}}})).value);
        // Plants user 8's document under user 7's file name, so the name fits the account but the
        // envelope does not.
        QFile::copy(f.store.filePath(other), f.path());
        const QByteArray copied = f.fileBytes();

        verifyDocumentError(settle(f.append(f.store, "mine")), Kind::Unreadable, Reason::OtherAccount);
        // The second attempt shows that the first refusal did not make the store forget or replace
        // the foreign file.
        verifyDocumentError(settle(f.append(f.store, "mine again")), Kind::Unreadable, Reason::OtherAccount);
        QCOMPARE(f.fileBytes(), copied);

        // Only once the file is gone does the store start an empty document for this account.
        QFile::remove(f.path());
        QVERIFY(settle(f.append(f.store, "mine")).value);
        QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['mine']}")));
    }

    void readCapIsCheckedOnTheFileLength()
    {
        DocumentFixture f;
        const qint64 cap = f.store.kind().maxBytes;
        QCOMPARE(cap, qint64(524288));
        const QByteArray document = f.envelope("{}");
        // Spaces after the document are valid JSON, so padding reaches the length without spoiling
        // the content. The document has 83 bytes, so 524205 spaces bring it to the cap of 524288,
        // and one more below goes over it.
        f.putFile(document + QByteArray(cap - document.size(), ' '));
        const auto atCap = settle(f.store.read(f.account));
        QVERIFY(!atCap.error);
        QVERIFY(atCap.value->has_value());

        f.putFile(document + QByteArray(cap - document.size() + 1, ' '));
        verifyDocumentError(settle(f.store.read(f.account)), Kind::Unreadable, Reason::FileTooLarge);
        // Over the cap is refused before decoding: content that is not JSON gives the same reason.
        f.putFile(QByteArray(cap + 1, 'x'));
        verifyDocumentError(settle(f.store.read(f.account)), Kind::Unreadable, Reason::FileTooLarge);
    }

    void aSmallDocumentOfALargeKindCostsWhatItHolds()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves its memory up front; an address-space limit tells nothing");
#else
        DocumentFixture f(AccountDocumentKind::nativeMapSync());
        // This kind's cap is 32 MiB, four times the room left by the limit set below, so a buffer
        // of that size cannot be had.
        QCOMPARE(f.store.kind().maxBytes, qint64(33554432));
        QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"items", {"a"}}})).error);
        // Room for the read of a small file, far from room for a buffer of the kind's cap.
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first field of statm is the size of the whole address space in pages. Times the page
        // size it gives bytes, the measure that RLIMIT_AS uses.
        const rlim_t used = rlim_t(statm.readAll().split(' ').first().toULongLong()) * rlim_t(::sysconf(_SC_PAGESIZE));
        rlimit before{};
        QVERIFY(::getrlimit(RLIMIT_AS, &before) == 0);
        rlimit tight = before;
        // Only the soft limit is lowered, to 8 MiB above what is in use. The hard limit stays, so
        // the process may raise the soft one again afterwards.
        tight.rlim_cur = used + 8 * 1024 * 1024;
        QVERIFY(::setrlimit(RLIMIT_AS, &tight) == 0);
        bool read = false;
        try {
            // Reads directly on this thread, with no task or event loop between the two limit
            // changes.
            read = f.store.readNow(f.account).has_value();
        } catch (const std::bad_alloc&) {
        }
        // The old limit comes back before the result is checked, because a failing check returns
        // at once and would leave the later tests with little memory. That is also why bad_alloc
        // is caught above.
        QVERIFY(::setrlimit(RLIMIT_AS, &before) == 0);
        QVERIFY(read);
#endif
    }

    void writeCapIsCheckedOnTheEncoding()
    {
        AccountDocumentKind kind = AccountDocumentKind::mapViews();
        kind.maxBytes = 200;
        DocumentFixture f(kind);
        // Measures the file with an empty string, here 89 bytes, so 111 letters fill it to exactly
        // 200. The cap covers the envelope too, not just the payload.
        const qint64 empty = f.envelope(q("{'s':''}")).size();
        const std::string fits(std::size_t(kind.maxBytes - empty), 'x');
        QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"s", fits}})).error);
        const QByteArray kept = f.fileBytes();
        QCOMPARE(kept.size(), kind.maxBytes);

        // One letter more makes 201 bytes. The refusal has its own kind, TooLarge, and comes
        // without touching the old file or leaving a temporary one.
        verifyDocumentError(settle(f.store.write(f.account, OrderedJson{{"s", fits + "x"}})), Kind::TooLarge,
                            Reason::EncodingTooLarge);
        QCOMPARE(f.fileBytes(), kept);
        QVERIFY(f.temporaryFiles().isEmpty());
    }

    void backToBackWritesAreBothKept()
    {
        DocumentFixture f;
        // A second store of the same owner shares the chain, as two instances of one class do.
        const AccountDocumentStore second(AccountDocumentKind::mapViews(), f.chain, [&f] { return f.base.path(); });
        // The three updates are requested before settle drives any of them. The shared chain makes
        // each read what the one before wrote; run side by side, two could start from the same
        // document and one item would be lost.
        auto first = f.append(f.store, "a");
        auto other = f.append(second, "b");
        auto third = f.append(f.store, "c");
        QVERIFY(!settle(std::move(first)).error);
        QVERIFY(!settle(std::move(other)).error);
        QVERIFY(!settle(std::move(third)).error);
        QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['a','b','c']}")));
        // Finished steps must leave the chain, or it would grow with every write.
        QCOMPARE(f.chain.size(), 0);
    }

    void failedStepThenGoodStep()
    {
        DocumentFixture f;
        // The change function's own exception goes to the caller of this update alone. The next
        // step in the chain still runs and finds no file, since the refused one wrote nothing.
        auto refused = f.store.update(f.account, [](const std::optional<OrderedJson>&) -> std::optional<OrderedJson> {
            throw std::length_error("100 saved views exist already");
        });
        auto good = f.append(f.store, "good");
        const auto refusedOutcome = settle(std::move(refused));
        QVERIFY_THROWS_EXCEPTION(std::length_error, refusedOutcome.rethrow());
        QVERIFY(!settle(std::move(good)).error);
        QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['good']}")));
    }

    void changeGivingNothingLeavesTheFile()
    {
        DocumentFixture f;
        QVERIFY(settle(f.append(f.store, "a")).value);
        const QByteArray before = f.fileBytes();
        // Returning nullopt from the change means that nothing is to be written. The task then
        // gives the document as it stands.
        const auto outcome = settle(
            f.store.update(f.account, [](const std::optional<OrderedJson>&) { return std::optional<OrderedJson>(); }));
        QCOMPARE(encodeJson(**outcome.value), QByteArray(q("{'items':['a']}")));
        QCOMPARE(f.fileBytes(), before);
    }

    void leftoverTemporaryFileIsIgnored()
    {
        DocumentFixture f;
        QVERIFY(settle(f.append(f.store, "a")).value);
        // The leftover appears after the store has already opened this path, so the store neither
        // uses nor removes it. The next test covers a store that opens the path for the first
        // time.
        const QString leftover = f.path() + QStringLiteral(".123e4567-e89b-42d3-a456-426614174000.tmp");
        QFile file(leftover);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\":1, broken");
        file.close();

        QVERIFY(!settle(f.append(f.store, "b")).error);
        QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['a','b']}")));
        QCOMPARE(f.temporaryFiles(), QStringList{QFileInfo(leftover).fileName()});
    }

    void aKilledWritersSiblingIsRemovedOnTheNextOpen_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("next open reads") << false;
        QTest::newRow("next open writes") << true;
    }

    void aKilledWritersSiblingIsRemovedOnTheNextOpen()
    {
        QFETCH(bool, write);
        DocumentFixture f;
        QVERIFY(settle(f.append(f.store, "a")).value);
        const QByteArray document = f.fileBytes();
        const QString name = QFileInfo(f.path()).fileName();
        const QString killed = name + QStringLiteral(".123e4567-e89b-42d3-a456-426614174000.tmp");
        // Names of other patterns, and the siblings of another document, are not this file's.
        const QStringList others{
            name + QStringLiteral(".tmp"), name + QStringLiteral(".123E4567-E89B-42D3-A456-426614174000.tmp"),
            name + QStringLiteral(".not-a-uuid.tmp"),
            QStringLiteral("0") + name.mid(1) + QStringLiteral(".123e4567-e89b-42d3-a456-426614174000.tmp")};
        for (const QString& file : QStringList{killed} + others) {
            QFile sibling(QDir(f.folder()).filePath(file));
            QVERIFY(sibling.open(QIODevice::WriteOnly));
            sibling.write("{\"version\":1, cut");
        }

        // The next open is the next start of the app: a store that has not opened the path yet.
        SerialChain chain;
        const AccountDocumentStore next(AccountDocumentKind::mapViews(), chain, [&f] { return f.base.path(); });
        if (write) {
            QVERIFY(settle(f.append(next, "b")).value);
            QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['a','b']}")));
        } else {
            QCOMPARE(encodeJson(**settle(next.read(f.account)).value), QByteArray(q("{'items':['a']}")));
            QCOMPARE(f.fileBytes(), document);
        }
        // Both lists are sorted because the folder listing and the list above need not have the
        // same order.
        QStringList left = f.temporaryFiles();
        QStringList expected = others;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }

    void documentsAndFoldersAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("a new document") << false;
        QTest::newRow("an existing one open to others") << true;
    }

    void documentsAndFoldersAreTheOwnersAlone()
    {
        QFETCH(bool, existing);
        DocumentFixture f;
        // Opens the base folder to others first, so the check at the end proves that the store
        // tightened it and not that it was created that way.
        QVERIFY(::chmod(QFile::encodeName(f.base.path()).constData(), 0755) == 0);
        if (existing) {
            f.putFile(f.envelope(q("{'items':['a']}")));
            QVERIFY(::chmod(QFile::encodeName(f.folder()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(f.path()).constData(), 0644) == 0);
            // Reading alone must be enough to take the rights of others away from an existing
            // document and its folder.
            QVERIFY(settle(f.store.read(f.account)).value);
        } else {
            // Stays -1 if the check finds no single temporary file, so a missing observation
            // cannot pass for the right mode.
            int temporaryMode = -1;
            const auto inspect = [&](DocumentWriteStage stage) {
                if (stage == DocumentWriteStage::BeforeRename && f.temporaryFiles().size() == 1)
                    temporaryMode = modeOf(QDir(f.folder()).filePath(f.temporaryFiles().first()));
            };
            // The mode is taken before the rename, so the new document is closed to others before
            // it gets its final name, not only afterwards.
            QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"items", {"a"}}}, inspect)).error);
            QCOMPARE(temporaryMode, 0600);
        }
        QCOMPARE(modeOf(f.path()), 0600);
        QCOMPARE(modeOf(f.folder()), 0700);
        QCOMPARE(modeOf(f.base.path()), 0700);
    }

    // A power cut after the rename must not bring the old document back: the folder is synced
    // once the new file holds the name, on the thread that wrote it. A sync that fails fails the
    // write as any other step of it does.
    void aReplacingWriteSyncsItsFolder_data()
    {
        QTest::addColumn<AccountDocumentKind>("kind");
        QTest::addColumn<bool>("syncFails");
        QTest::newRow("a document") << AccountDocumentKind::mapViews() << false;
        QTest::newRow("the sync engine's state file") << AccountDocumentKind::nativeMapSync() << false;
        QTest::newRow("a fixed temporary name") << AccountDocumentKind::workspaces() << false;
        QTest::newRow("a folder that cannot be synced") << AccountDocumentKind::mapViews() << true;
    }

    void aReplacingWriteSyncsItsFolder()
    {
        QFETCH(AccountDocumentKind, kind);
        QFETCH(bool, syncFails);
        DocumentFixture f(kind);
        // The old document is written before the recorder is installed, so only the replacing
        // write is counted.
        QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"items", {"old"}}})).error);
        const QByteArray old = f.fileBytes();

        const CountedFolderSyncs counted(f.path(), syncFails);
        QThread* writer = nullptr;
        const auto written =
            settle(f.store.write(f.account, OrderedJson{{"items", {"new"}}}, [&writer](DocumentWriteStage stage) {
                // Notes the thread that does the write, to be compared with the thread of the
                // folder sync.
                if (stage == DocumentWriteStage::BeforeRename)
                    writer = QThread::currentThread();
            }));
        const QList<FolderSyncLog::Sync> syncs = counted.syncs();
        QCOMPARE(syncs.size(), 1);
        QCOMPARE(syncs.first().folder, f.folder());
        QVERIFY(writer);
        QCOMPARE(syncs.first().thread, writer);
        // Asked after the rename: the name already held the new document.
        QVERIFY(syncs.first().watchedBytes != old);
        // This holds in the failing row as well: the rename has happened by then, so the write
        // reports an error although the file already holds the new document.
        QCOMPARE(syncs.first().watchedBytes, f.fileBytes());
        if (syncFails)
            verifyDocumentError(written, Kind::WriteFailed, Reason::FileSystem);
        else
            QVERIFY(written.finished && !written.error);
        QVERIFY(f.temporaryFiles().isEmpty());
    }

    void failureBeforeTheRenameKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("fixedTemporaryName");
        QTest::newRow("unique temporary file is removed") << false;
        QTest::newRow("fixed temporary file is kept and reused") << true;
    }

    void failureBeforeTheRenameKeepsTheOldFile()
    {
        QFETCH(bool, fixedTemporaryName);
        AccountDocumentKind kind =
            fixedTemporaryName ? AccountDocumentKind::workspaces() : AccountDocumentKind::mapViews();
        // Gives both kinds the account and payload members that the fixture's envelope helper
        // writes, so one expected text serves both rows.
        kind.accountMembers = DocumentAccountMembers::OriginAndUserId;
        kind.payloadMember = QStringLiteral("document");
        DocumentFixture f(kind);
        QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"items", {"old"}}})).error);
        const QByteArray old = f.fileBytes();

        const auto closedEngine = [](DocumentWriteStage stage) {
            // Throws at the last stage before the rename, when the new content is already in the
            // temporary file but the document's name still belongs to the old one.
            if (stage == DocumentWriteStage::BeforeRename)
                throw EngineClosed();
        };
        const auto failed = settle(f.store.write(f.account, OrderedJson{{"items", {"new"}}}, closedEngine));
        QVERIFY(failed.finished);
        QVERIFY_THROWS_EXCEPTION(EngineClosed, failed.rethrow());
        QCOMPARE(f.fileBytes(), old);
        // A fixed temporary name stays behind as the document's name plus .tmp, while a unique one
        // is removed. The next write must cope with both, and its rename leaves no temporary file.
        const QStringList expectedLeft =
            fixedTemporaryName ? QStringList{QFileInfo(f.path()).fileName() + ".tmp"} : QStringList{};
        QCOMPARE(f.temporaryFiles(), expectedLeft);

        QVERIFY(!settle(f.store.write(f.account, OrderedJson{{"items", {"next"}}})).error);
        QCOMPARE(f.fileBytes(), f.envelope(q("{'items':['next']}")));
        QVERIFY(f.temporaryFiles().isEmpty());
    }

    void fileSystemFailureWhileWriting()
    {
        // This kind does not read before it writes, so the error comes from writing and not from a
        // failed read.
        DocumentFixture f(AccountDocumentKind::historyDataPreferences());
        // A directory where the file should be: the rename over it fails.
        QVERIFY(QDir().mkpath(f.path() + QStringLiteral("/occupied")));
        verifyDocumentError(settle(f.store.write(f.account, OrderedJson{{"columns", OrderedJson::array()}})),
                            Kind::WriteFailed, Reason::FileSystem);
        QVERIFY(f.temporaryFiles().isEmpty());
        QVERIFY(QFileInfo(f.path()).isDir());
    }

    void folderThatCannotBeCreated()
    {
        QTemporaryDir base;
        // A plain file takes the name that the map views folder needs, so creating the folder
        // fails whatever the user's rights are.
        QFile blocker(QDir(base.path()).filePath(QStringLiteral("map_views")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SerialChain chain;
        const AccountDocumentStore store(AccountDocumentKind::workspaces(), chain, [&] { return base.path(); });
        const AccountDocumentStore mapViews(AccountDocumentKind::mapViews(), chain, [&] { return base.path(); });
        const DocumentAccount account(platform, 7);
        verifyDocumentError(settle(mapViews.write(account, OrderedJson::object())), Kind::WriteFailed,
                            Reason::FileSystem);
        // Both stores share the chain, so this also shows that the failed write does not stop the
        // one after it.
        QVERIFY(!settle(store.write(account, OrderedJson::object())).error);
    }

    void anEnvelopeByNameWritesEveryMemberInNameOrder()
    {
        AccountDocumentKind kind = AccountDocumentKind::workspaces();
        kind.envelopeOrder = EnvelopeOrder::ByName;
        DocumentFixture f(kind);
        const auto written = settle(f.store.write(f.account, OrderedJson{{"tabs", OrderedJson::array()}}));
        QVERIFY(written.finished && !written.error);
        // Sorted by name, account comes before version and workspace. In the default order, seen
        // in the next test, the version comes first.
        QCOMPARE(f.fileBytes(),
                 QByteArray(q("{'account':'https://platform.example|7','version':1,'workspace':{'tabs':[]}}")));
        const auto read = settle(f.store.read(f.account));
        QVERIFY(read.finished && !read.error);
        QVERIFY(*read.value == std::optional<OrderedJson>(OrderedJson{{"tabs", OrderedJson::array()}}));
    }

    void kindsWithoutReadOverwriteAnUnreadableFile()
    {
        DocumentFixture f(AccountDocumentKind::workspaces());
        f.putFile("not json at all");
        // Starts with a value, so an empty optional afterwards proves that the change function ran
        // and was given nothing in place of the broken file.
        std::optional<OrderedJson> seen = OrderedJson("unset");
        const auto outcome = settle(f.store.update(f.account, [&](const std::optional<OrderedJson>& current) {
            seen = current;
            return std::optional(OrderedJson{{"tabs", OrderedJson::array()}});
        }));
        QVERIFY(!outcome.error);
        QVERIFY(!seen.has_value());
        QCOMPARE(f.fileBytes(),
                 QByteArray(q("{'version':1,'account':'https://platform.example|7','workspace':{'tabs':[]}}")));
        QVERIFY(f.temporaryFiles().isEmpty());
    }

    void writeChecksRunInOrder()
    {
        DocumentFixture f;
        QList<DocumentWriteStage> stages;
        QVERIFY(!settle(f.store.write(f.account, OrderedJson::object(), [&](DocumentWriteStage stage) {
                     stages << stage;
                 })).error);
        // The stages come in this order, once each: a check can stop the write before encoding,
        // after the folder exists or just before the rename.
        QCOMPARE(stages,
                 (QList<DocumentWriteStage>{DocumentWriteStage::BeforeEncoding, DocumentWriteStage::FolderReady,
                                            DocumentWriteStage::BeforeRename}));

        DocumentFixture early;
        const auto refused = settle(
            early.store.write(early.account, OrderedJson::object(), [](DocumentWriteStage) { throw EngineClosed(); }));
        QVERIFY_THROWS_EXCEPTION(EngineClosed, refused.rethrow());
        // The check throws at its first call, before encoding, so not even the folder may exist.
        QVERIFY(!QFileInfo::exists(early.folder()));
    }

    void payloadsThatBreakTheEnvelopeAreProgrammingErrors()
    {
        DocumentFixture members(AccountDocumentKind::nativeMapSync());
        // This kind puts the payload's members into the envelope itself, where a version of its
        // own would clash with the envelope's. An array has no members to put there and is refused
        // as well.
        const auto clash = settle(members.store.write(members.account, OrderedJson{{"cursor", "0"}, {"version", 2}}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, clash.rethrow());
        const auto notObject = settle(members.store.write(members.account, OrderedJson::array()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, notObject.rethrow());

        DocumentFixture f;
        // Here the payload has a member of its own, yet it must still be an object. These mistakes
        // give invalid_argument, not an AccountDocumentError, and nothing is written.
        const auto wrongType = settle(f.store.write(f.account, OrderedJson::array()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, wrongType.rethrow());
        QVERIFY(!QFileInfo::exists(f.path()));
    }

    void baseDirectoryIsAskedForEachOperation()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QString current = first.path();
        int asked = 0;
        SerialChain chain;
        const AccountDocumentStore store(AccountDocumentKind::savedTabs(), chain, [&] {
            ++asked;
            return current;
        });
        const DocumentAccount account(platform, 7);
        QVERIFY(!settle(store.write(account, OrderedJson::object())).error);
        // Changes the folder behind the store's back. The second write must land in the new
        // folder, which a path remembered from the first one would prevent.
        current = second.path();
        QVERIFY(!settle(store.write(account, OrderedJson::object())).error);
        QVERIFY(asked >= 2);
        const QString name = QStringLiteral("saved_tabs/") + account.namespaceDigest() + ".json";
        QVERIFY(QFileInfo::exists(QDir(first.path()).filePath(name)));
        QVERIFY(QFileInfo::exists(QDir(second.path()).filePath(name)));
    }

    void kindsOfTheApp_data()
    {
        QTest::addColumn<AccountDocumentKind>("kind");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("payloadMember");
        QTest::addColumn<bool>("readsFirst");
        // The caps decide which existing files can still be read, so a smaller one would make
        // stored documents unreadable. They range from 32 KiB for asset control views to 32 MiB
        // for the sync state.
        QTest::newRow("map views") << AccountDocumentKind::mapViews() << "map_views" << qint64(524288) << "document"
                                   << true;
        QTest::newRow("sync state") << AccountDocumentKind::nativeMapSync() << "native_map_sync" << qint64(33554432)
                                    << "" << true;
        QTest::newRow("saved tabs") << AccountDocumentKind::savedTabs() << "saved_tabs" << qint64(2097152) << "document"
                                    << true;
        QTest::newRow("workspaces") << AccountDocumentKind::workspaces() << "workspaces" << qint64(1048576)
                                    << "workspace" << false;
        QTest::newRow("history bookmarks")
            << AccountDocumentKind::historyBookmarks() << "history_bookmarks" << qint64(4194304) << "groups" << true;
        QTest::newRow("history data preferences")
            << AccountDocumentKind::historyDataPreferences() << "history_data_preferences" << qint64(1048576)
            << "preferences" << false;
        QTest::newRow("asset control views") << AccountDocumentKind::assetControlViews() << "asset_control_views"
                                             << qint64(32768) << "preferences" << true;
    }

    void kindsOfTheApp()
    {
        QFETCH(AccountDocumentKind, kind);
        QFETCH(QString, folder);
        QFETCH(qint64, cap);
        QFETCH(QString, payloadMember);
        QFETCH(bool, readsFirst);
        QCOMPARE(kind.folder, folder);
        QCOMPARE(kind.maxBytes, cap);
        QCOMPARE(kind.payloadMember, payloadMember);
        QCOMPARE(kind.readBeforeWrite, readsFirst);
        // Compares two truth values, so it demands the fixed temporary name for workspaces and
        // forbids it for the other kinds.
        QCOMPARE(kind.temporaryName == TemporaryFileName::FixedSibling, folder == u"workspaces");
    }
};

} // namespace vantorel

// Creates a static object whose constructor adds the factory to the shared list while the program
// starts, before main runs.
VN_REGISTER_CORE_TEST(vantorel::AccountDocumentTest);
#include "test_account_document.moc"
