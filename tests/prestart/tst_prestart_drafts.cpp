/*
 * Saves, loads, claims and discards pre-start drafts in a temporary folder, checking both what the
 * store returns and what lies on disk. init() makes a new folder and store for each test row, so
 * no files carry over. scopeOf() says which draft a call means, and guideFolder() works out where
 * that draft is kept, so that tests can look at its files or rewrite draft.json before loading it
 * again. Refusals arrive as exceptions whose sentences are compared word for word, so changing one
 * in the store means changing it here.
 */
#include "core/digest.h"
#include "core/json.h"
#include "core/task_wait.h"
#include "prestart/prestart_draft_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

using namespace vantorel;

namespace {

// Sixty-four lower-case letters have the length and case the scope asks of a checklist version;
// scopes() shows which near misses it refuses.
const QString guideA = QString(64, QLatin1Char('a'));
// A second version, for tests that need two drafts of the same asset.
const QString guideB = QString(64, QLatin1Char('b'));
// A version 4 UUID: the third group starts with 4, and the fourth with 9, one of the usual variant
// digits. The rows of limits_data() change one of these at a time.
const QString submission = QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301");
const QString photoId = QStringLiteral("9b2c1d4e-5f60-4a7b-8c9d-0e1f2a3b4c5d");

// The defaults are account 1, operator 2, asset 7 and no kiosk. Tests change one argument at a
// time, so a different result can only come from that part of the scope.
PrestartDraftScope scopeOf(qint64 operatorId = 2, bool kiosk = false, const QString& guide = guideA)
{
    return PrestartDraftScope(QStringLiteral("https://fleet.example"), guide, 1, operatorId, 7, kiosk);
}

// Pads the number to the twelve digits of the last group, so photoUuid(2) ends in 000000000002.
// The fixed 4 and 8 in the middle make the text a well-formed version 4 UUID.
QString photoUuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Answers get the keys q0, q1 and so on, because keys must differ within a draft. The members in
// the braces are key, description, answer, still operates, image unavailable and photos.
PrestartDraft draftOf(int answers)
{
    PrestartDraft draft;
    // A fixed time keeps the stored text independent of when the test runs.
    draft.savedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    draft.submissionUuid = submission;
    for (int i = 0; i < answers; ++i)
        draft.answers.append({QStringLiteral("q%1").arg(i), QString(), true, false, false, {}});
    return draft;
}

// The sentence of a refused call, or an empty text when it went through.
template <typename T>
QString refusal(QCoro::Task<T> task)
{
    // Only format errors become text. A PrestartDraftTypeError is a separate type and passes
    // through, which is why documents() catches both by itself.
    try {
        waitForTask(std::move(task));
    } catch (const PrestartDraftFormatError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Makes the parent folders first and replaces a file that is already there. QVERIFY returns from
// this helper only: the test is marked as failed, but its caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    // The destructor closes the file, so the bytes have been handed to the system by the time the
    // helper returns.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike to
// the caller.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPrestartDrafts : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrestartDraftStore> m_store;

    // Drafts lie two levels down: a folder for the asset key, and in it one for each checklist
    // version. All versions of an asset's draft thus share a parent, which is what discard()
    // removes.
    QString guideFolder(const PrestartDraftScope& scope) const
    {
        return m_dir->filePath(QStringLiteral("prestart_drafts/") + scope.assetKey() + QLatin1Char('/')
                               + scope.guideVersion());
    }
    // Sources are kept in a folder outside prestart_drafts, so a path or content found in the
    // store's folder can only be the store's own copy.
    QString source(const QString& name, const QByteArray& bytes = "photo")
    {
        const QString path = m_dir->filePath(QStringLiteral("camera/") + name);
        writeFile(path, bytes);
        return path;
    }
    QStringList guideFiles(const PrestartDraftScope& scope) const
    {
        // Hidden files are listed too, so that strays cannot go unnoticed. Sorted by name, the
        // test photos come before draft.json because their ids start with a digit.
        return QDir(guideFolder(scope)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // Qt Test calls this before each row of a data-driven test, not just once for each function.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The path is captured by value, so the closure does not depend on m_dir. The coroutine
        // reads it through the closure, which therefore has to live until the task is done.
        m_store = std::make_unique<PrestartDraftStore>([path = m_dir->path()]() -> QCoro::Task<QString> {
            co_return path;
        });
    }

    // Each refused row differs from the first row in a single column, so it is clear which part
    // was turned down.
    void scopes_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<qint64>("account");
        QTest::addColumn<qint64>("operatorId");
        QTest::addColumn<qint64>("asset");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https origin") << "https://fleet.example" << guideA << qint64(1) << qint64(1) << qint64(1) << true;
        QTest::newRow("http with a port") << "http://10.0.0.2:8080" << guideA << qint64(1) << qint64(1) << qint64(1) << true;
        // The origin must be in its one plain spelling. Its text goes into the asset key, so a
        // slash, the default port or a capital letter would otherwise give the same platform a
        // second set of folders.
        QTest::newRow("trailing slash") << "https://fleet.example/" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("user name") << "https://ann@fleet.example" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("a path") << "https://fleet.example/app" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("default port written") << "https://fleet.example:443" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("upper-case host") << "https://Fleet.example" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("other scheme") << "ftp://fleet.example" << guideA << qint64(1) << qint64(1) << qint64(1) << false;
        // Account, operator and asset ids must be above 0; each of the three is tried in turn.
        QTest::newRow("account 0") << "https://fleet.example" << guideA << qint64(0) << qint64(1) << qint64(1) << false;
        QTest::newRow("operator 0") << "https://fleet.example" << guideA << qint64(1) << qint64(0) << qint64(1) << false;
        QTest::newRow("asset 0") << "https://fleet.example" << guideA << qint64(1) << qint64(1) << qint64(0) << false;
        QTest::newRow("upper-case version") << "https://fleet.example" << QString(64, QLatin1Char('A')) << qint64(1) << qint64(1) << qint64(1) << false;
        QTest::newRow("short version") << "https://fleet.example" << QString(63, QLatin1Char('a')) << qint64(1) << qint64(1) << qint64(1) << false;
        // Sixty-three letters and a line feed make 64 characters, so checking the length alone
        // would let this through.
        QTest::newRow("version with a line feed") << "https://fleet.example" << guideA.left(63) + QLatin1Char('\n') << qint64(1) << qint64(1) << qint64(1) << false;
        // The version is used as a folder name, and this one would climb out of the asset's
        // folder.
        QTest::newRow("version leaving its folder") << "https://fleet.example" << QStringLiteral("../") + guideA << qint64(1) << qint64(1) << qint64(1) << false;
    }
    void scopes()
    {
        QFETCH(QString, origin);
        QFETCH(QString, guide);
        QFETCH(qint64, account);
        QFETCH(qint64, operatorId);
        QFETCH(qint64, asset);
        QFETCH(bool, valid);
        QString message;
        // The constructor does the checking, so no store is involved and an invalid scope never
        // comes into being. All refused parts give the same sentence.
        try {
            PrestartDraftScope(origin, guide, account, operatorId, asset, false);
        } catch (const PrestartDraftFormatError& error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message, valid ? QString() : QStringLiteral("Invalid pre-start draft scope."));
    }

    void scopeTexts()
    {
        const PrestartDraftScope scope(QStringLiteral("https://fleet.example"), guideA, 1, 2, 3, true);
        // The key is the hash of a compact JSON list holding origin, account, operator, kiosk and
        // asset, in that order. Another order or an added space would change the folder name, and
        // drafts already stored would not be found. The checklist version is left out, so all
        // versions share the key.
        QCOMPARE(scope.assetKey(), sha256Hex(QByteArrayView("[\"https://fleet.example\",1,2,true,3]")));
        // The scope's JSON has an order of its own, with the asset before the kiosk flag. It is
        // stored in draft.json, and loading refuses the same members in another order.
        QCOMPARE(encodeJson(scope.toJson()),
                 QByteArray("{\"origin\":\"https://fleet.example\",\"account_id\":1,\"operator_id\":2,\"asset_id\":3,"
                            "\"kiosk\":true,\"guide_version\":\"")
                     + guideA.toUtf8() + "\"}");
        // The checklist's own key order counts: the same map in another order is another version.
        const OrderedJson map = decodeOrderedJson("{\"b\":[1,2],\"a\":\"x\"}");
        // The expected hash is taken over the text with b still before a, so encoding must neither
        // sort the keys nor add spaces.
        QCOMPARE(prestartDraftGuideVersion(map), sha256Hex(QByteArrayView("{\"b\":[1,2],\"a\":\"x\"}")));
    }

    void roundTrip()
    {
        PrestartDraft draft = draftOf(0);
        // Six minutes past three in the afternoon at UTC+10 is 05:06:07 UTC, the time expected
        // after loading.
        draft.savedAt = QDateTime(QDate(2026, 3, 4), QTime(15, 6, 7), QTimeZone(10 * 3600));
        // The three answers cover the states a question can be in: "no" with all its extras,
        // "yes", and not answered yet.
        draft.answers.append({QStringLiteral("brakes"), QStringLiteral("Soft pedal"), false, true, true,
                              {{photoId, source(QStringLiteral("b.png"), "png bytes")}}});
        draft.answers.append({QStringLiteral("lights"), QString(), true, true, false, {}});
        draft.answers.append({QStringLiteral("horn"), QString(), std::nullopt, false, false, {}});
        // Both readings are kept as typed. Neither text is a plain number, so a store that parsed
        // them would lose what the operator entered.
        draft.hours = QStringLiteral("1 204,5");
        draft.kilometres = QStringLiteral("abc");
        draft.observerId = 42;
        // The ids are out of order and of different lengths, to tell sorting by number from
        // sorting as text, which would put 1000003 before 42 and 7.
        draft.openedDocuments = {1000003, 7, 250, 99999, 42, 8};
        draft.signedDocuments = {3};
        waitForTask(m_store->save(scopeOf(), draft));

        const std::optional<PrestartDraft> loaded = waitForTask(m_store->load(scopeOf()));
        QVERIFY(loaded);
        QCOMPARE(loaded->savedAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        // Comparing two QDateTime values compares the instant only, so the time zone needs a check
        // of its own.
        QCOMPARE(loaded->savedAt.timeSpec(), Qt::UTC);
        QCOMPARE(loaded->submissionUuid, submission);
        QCOMPARE(loaded->answers.size(), 3);
        // The loaded path leads to the store's copy, named after the photo's id, not to the camera
        // file it was saved from.
        QCOMPARE(loaded->answers[0].photos,
                 QList<PrestartDraftPhoto>({{photoId, guideFolder(scopeOf()) + QLatin1Char('/') + photoId + ".png"}}));
        QCOMPARE(readFile(loaded->answers[0].photos[0].path), QByteArray("png bytes"));
        QVERIFY(loaded->answers[0].stillOperates);
        QVERIFY(loaded->answers[0].imageUnavailable);
        // A "yes" answer cannot still operate: only a "no" carries that flag.
        QVERIFY(!loaded->answers[1].stillOperates);
        QCOMPARE(loaded->answers[2].answer, std::nullopt);
        QCOMPARE(loaded->hours, draft.hours);
        QCOMPARE(loaded->kilometres, draft.kilometres);
        QCOMPARE(loaded->observerId, std::optional<qint64>(42));
        QCOMPARE(loaded->openedDocuments, draft.openedDocuments);
        QCOMPARE(loaded->signedDocuments, QSet<qint64>({3}));

        const QByteArray text = readFile(guideFolder(scopeOf()) + QStringLiteral("/draft.json"));
        // The order of the members is part of the format, so a new or moved member has to be
        // entered here as well.
        QCOMPARE(objectKeysInOrder(text),
                 std::vector<std::string>({"version", "scope", "pre_start_status", "submission_uuid", "saved_at",
                                           "answers", "hours", "kilometres", "observer_id", "opened_documents",
                                           "signed_documents"}));
        // Documents are a set in memory; sorting them by number gives the same text whatever the
        // set's order.
        QVERIFY(text.contains("\"opened_documents\":[7,8,42,250,99999,1000003]"));
        QVERIFY(text.contains("\"saved_at\":\"2026-03-04T05:06:07.000Z\""));
        // The exact list also shows that saving leaves no temporary file behind.
        QCOMPARE(guideFiles(scopeOf()), QStringList({photoId + ".png", QStringLiteral("draft.json")}));
    }

    void privateFiles()
    {
        PrestartDraft draft = draftOf(1);
        draft.answers[0].photos = {{photoId, source(QStringLiteral("a.jpg"))}};
        waitForTask(m_store->save(scopeOf(), draft));
        const QString guide = guideFolder(scopeOf());
        // Group and others get nothing (QFileDevice's bits 0x0077); the owner keeps what it needs.
        const auto groupOrOthers = QFileDevice::Permissions(0x0077);
        // The owner needs the execute bit on a folder to enter it, so taking away too much would
        // be as wrong as too little.
        const auto ownerFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        // Covers the three folder levels the store makes: the root of all drafts, the asset's
        // folder and the version's folder.
        for (const QString& folder : {m_dir->filePath(QStringLiteral("prestart_drafts")), QFileInfo(guide).path(), guide}) {
            QCOMPARE(QFileInfo(folder).permissions() & groupOrOthers, QFileDevice::Permissions());
            QCOMPARE(QFileInfo(folder).permissions() & ownerFolder, ownerFolder);
        }
        const QStringList files = guideFiles(scopeOf());
        // The photo and draft.json. Without the count, the loop below would pass on an empty
        // folder.
        QCOMPARE(files.size(), 2);
        for (const QString& file : files)
            QCOMPARE(QFileInfo(guide + QLatin1Char('/') + file).permissions() & groupOrOthers, QFileDevice::Permissions());
    }

    // The limits are tried at their edges: for answers, photos, keys, descriptions and hours, the
    // largest accepted size stands next to the first refused one.
    void limits_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("photos");
        QTest::addColumn<int>("keyChars");
        QTest::addColumn<int>("descriptionChars");
        QTest::addColumn<int>("hoursChars");
        QTest::addColumn<int>("kilometresChars");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1000 answers") << 1000 << 0 << 1 << 0 << 0 << 0 << submission << true;
        QTest::newRow("1001 answers") << 1001 << 0 << 1 << 0 << 0 << 0 << submission << false;
        QTest::newRow("1000 photos") << 1 << 1000 << 1 << 0 << 0 << 0 << submission << true;
        QTest::newRow("1001 photos") << 1 << 1001 << 1 << 0 << 0 << 0 << submission << false;
        QTest::newRow("key of 100") << 1 << 0 << 100 << 0 << 0 << 0 << submission << true;
        QTest::newRow("key of 101") << 1 << 0 << 101 << 0 << 0 << 0 << submission << false;
        QTest::newRow("description of 65536") << 1 << 0 << 1 << 65536 << 0 << 0 << submission << true;
        QTest::newRow("description of 65537") << 1 << 0 << 1 << 65537 << 0 << 0 << submission << false;
        QTest::newRow("hours of 100") << 1 << 0 << 1 << 0 << 100 << 0 << submission << true;
        QTest::newRow("hours of 101") << 1 << 0 << 1 << 0 << 101 << 0 << submission << false;
        QTest::newRow("kilometres of 101") << 1 << 0 << 1 << 0 << 0 << 101 << submission << false;
        // The nil and the all-F UUID are accepted although their version and variant digits fit
        // none of the numbered kinds.
        QTest::newRow("nil submission") << 1 << 0 << 1 << 0 << 0 << 0 << QString(QStringLiteral("00000000-0000-0000-0000-000000000000")) << true;
        QTest::newRow("max submission") << 1 << 0 << 1 << 0 << 0 << 0 << QString(QStringLiteral("FFFFFFFF-ffff-ffff-ffff-ffffffffffff")) << true;
        QTest::newRow("upper-case submission") << 1 << 0 << 1 << 0 << 0 << 0 << submission.toUpper() << true;
        // The fourth group starts with c, outside the usual 8, 9, a and b; the next row has 9 as
        // its version digit.
        QTest::newRow("variant c submission") << 1 << 0 << 1 << 0 << 0 << 0 << QString(QStringLiteral("3f2504e0-4f89-41d3-ca0c-0305e82c3301")) << false;
        QTest::newRow("version 9 submission") << 1 << 0 << 1 << 0 << 0 << 0 << QString(QStringLiteral("3f2504e0-4f89-91d3-9a0c-0305e82c3301")) << false;
        // In many pattern languages a closing $ also matches just before a final line feed, so
        // this row checks that the whole text is matched.
        QTest::newRow("submission with a line feed") << 1 << 0 << 1 << 0 << 0 << 0 << submission + QLatin1Char('\n') << false;
    }
    void limits()
    {
        QFETCH(int, answers);
        QFETCH(int, photos);
        QFETCH(int, keyChars);
        QFETCH(int, descriptionChars);
        QFETCH(int, hoursChars);
        QFETCH(int, kilometresChars);
        QFETCH(QString, uuid);
        QFETCH(bool, accepted);
        // An earlier draft is saved first, so that a refused save can be shown to leave it as it
        // was.
        PrestartDraft previous = draftOf(1);
        previous.hours = QStringLiteral("previous");
        waitForTask(m_store->save(scopeOf(), previous));

        PrestartDraft draft = draftOf(answers);
        draft.submissionUuid = uuid;
        // Each row has at least one answer, so the first can be changed. A key of k's cannot
        // collide with q1, q2 and the rest.
        draft.answers[0].key = QString(keyChars, QLatin1Char('k'));
        draft.answers[0].description = QString(descriptionChars, QLatin1Char('d'));
        const QString camera = source(QStringLiteral("p.jpg"));
        // One camera file serves all the photos. Only the ids differ, and each id has its own copy
        // in the store.
        for (int i = 0; i < photos; ++i)
            draft.answers[0].photos.append({photoUuid(i), camera});
        draft.hours = QString(hoursChars, QLatin1Char('1'));
        draft.kilometres = QString(kilometresChars, QLatin1Char('2'));
        // A malformed submission UUID is refused with the same sentence as a draft that is too
        // large.
        QCOMPARE(refusal(m_store->save(scopeOf(), draft)),
                 accepted ? QString() : QStringLiteral("Pre-start draft is too large."));

        const std::optional<PrestartDraft> loaded = waitForTask(m_store->load(scopeOf()));
        QVERIFY(loaded);
        // After a refusal the earlier hours and its single answer must come back. The file list
        // then shows that no photo of the refused draft was left behind, even in the row with 1001
        // of them.
        QCOMPARE(loaded->hours, accepted ? draft.hours : previous.hours);
        QCOMPARE(loaded->answers.size(), accepted ? answers : 1);
        if (!accepted)
            QCOMPARE(guideFiles(scopeOf()), QStringList({QStringLiteral("draft.json")}));
    }

    void documentOverTwoMiB()
    {
        // A description so long that the document passes 2 MiB only by its answers' count.
        PrestartDraft draft = draftOf(40);
        // Each description stays below its own limit of 65536, but 40 times 60000 makes 2,400,000
        // bytes, more than the 2,097,152 of 2 MiB.
        for (PrestartDraftAnswer& answer : draft.answers)
            answer.description = QString(60000, QLatin1Char('d'));
        QCOMPARE(refusal(m_store->save(scopeOf(), draft)), QStringLiteral("Pre-start draft is too large."));
        // Nothing was saved here before, so a refused first save must not leave a document at all.
        QVERIFY(!QFileInfo::exists(guideFolder(scopeOf()) + QStringLiteral("/draft.json")));
    }

    // A copy is named after the photo's id plus the source's extension in lower case, so
    // IMG_1.JPEG is stored as .jpeg. The part after the last dot counts, if it is one to eight
    // letters or digits; anything else becomes .jpg.
    void photoExtensions_data()
    {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("stored");
        QTest::newRow("png") << "a.png" << ".png";
        QTest::newRow("four upper-case letters") << "IMG_1.JPEG" << ".jpeg";
        QTest::newRow("eight characters") << "a.abcdef12" << ".abcdef12";
        QTest::newRow("nine characters") << "a.abcdefghi" << ".jpg";
        QTest::newRow("no extension") << "photo" << ".jpg";
        QTest::newRow("last of two") << "a.tar.GZ" << ".gz";
        QTest::newRow("dash in the extension") << "a.jp-g" << ".jpg";
        QTest::newRow("dot at the end") << "a." << ".jpg";
    }
    void photoExtensions()
    {
        QFETCH(QString, sourceName);
        QFETCH(QString, stored);
        PrestartDraft draft = draftOf(1);
        draft.answers[0].photos = {{photoId, source(sourceName)}};
        waitForTask(m_store->save(scopeOf(), draft));
        QCOMPARE(guideFiles(scopeOf()), QStringList({photoId + stored, QStringLiteral("draft.json")}));
        const std::optional<PrestartDraft> loaded = waitForTask(m_store->load(scopeOf()));
        QVERIFY(loaded);
        // Loading must give back the name with the stored extension, not one rebuilt from the
        // source.
        QCOMPARE(QFileInfo(loaded->answers[0].photos[0].path).fileName(), photoId + stored);
    }

    void photoRefusals_data()
    {
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<QString>("secondId");
        QTest::addColumn<bool>("secondMissing");
        QTest::addColumn<QString>("message");
        QTest::newRow("repeated id") << photoId << photoId << false << "Invalid draft photo identity.";
        // Ids are compared as written, so the same UUID in capitals counts as a second photo and
        // the save goes through.
        QTest::newRow("upper-case repeat") << photoId << photoId.toUpper() << false << "";
        QTest::newRow("not a uuid") << photoId << "not-a-uuid" << false << "Invalid draft photo identity.";
        // The id becomes part of a file name, so it must be a UUID and nothing more; the two
        // folder steps in front are refused.
        QTest::newRow("id leaving the folder") << photoId << "../../" + photoId << false << "Invalid draft photo identity.";
        QTest::newRow("missing source") << photoId << photoUuid(1) << true << "A draft photo could not be saved.";
    }
    void photoRefusals()
    {
        QFETCH(QString, firstId);
        QFETCH(QString, secondId);
        QFETCH(bool, secondMissing);
        QFETCH(QString, message);
        // The first draft has one answer and the second has two, so the count after loading tells
        // which of them is on disk.
        waitForTask(m_store->save(scopeOf(), draftOf(1)));
        PrestartDraft draft = draftOf(2);
        draft.answers[0].photos = {{firstId, source(QStringLiteral("a.jpg"))}};
        // In the row with a missing source the first photo is good and only the second fails, so a
        // save that breaks off halfway must still leave the earlier draft in force.
        draft.answers[1].photos = {{secondId, secondMissing ? m_dir->filePath(QStringLiteral("gone.jpg")) : source(QStringLiteral("b.jpg"))}};
        QCOMPARE(refusal(m_store->save(scopeOf(), draft)), message);
        const std::optional<PrestartDraft> loaded = waitForTask(m_store->load(scopeOf()));
        QVERIFY(loaded);
        QCOMPARE(loaded->answers.size(), message.isEmpty() ? 2 : 1);
        QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*") + photoId.right(12) + QStringLiteral("*")},
                                              QDir::Files).isEmpty());
    }

    void photoCopiedOnceAndSwept()
    {
        const QString camera = source(QStringLiteral("a.jpg"), "first");
        PrestartDraft draft = draftOf(1);
        draft.answers[0].photos = {{photoId, camera}, {photoUuid(2), source(QStringLiteral("b.jpg"), "second")}};
        waitForTask(m_store->save(scopeOf(), draft));
        const QString copy = guideFolder(scopeOf()) + QLatin1Char('/') + photoId + ".jpg";
        // The camera file changes between two saves of the same photo id. The copy must still read
        // "first" afterwards: a photo already stored under its id is not copied again.
        writeFile(camera, "changed");
        // Two strays, one looking like an interrupted write and one hidden. The saves that follow
        // have to clear both away.
        writeFile(guideFolder(scopeOf()) + QStringLiteral("/draft.json.left.tmp"), "left by a crash");
        writeFile(guideFolder(scopeOf()) + QStringLiteral("/.hidden"), "stray");
        waitForTask(m_store->save(scopeOf(), draft));
        QCOMPARE(readFile(copy), QByteArray("first"));

        // Dropping a photo from the draft removes its copy at the next save. The exact file list
        // below covers the strays too.
        draft.answers[0].photos.removeLast();
        waitForTask(m_store->save(scopeOf(), draft));
        QCOMPARE(guideFiles(scopeOf()), QStringList({photoId + ".jpg", QStringLiteral("draft.json")}));
    }

    void otherScopesFindNothing_data()
    {
        QTest::addColumn<qint64>("operatorId");
        QTest::addColumn<bool>("kiosk");
        QTest::addColumn<QString>("guide");
        QTest::newRow("another operator of the account") << qint64(3) << false << guideA;
        QTest::newRow("the account itself, not its kiosk") << qint64(2) << true << guideA;
        QTest::newRow("another checklist version") << qint64(2) << false << guideB;
    }
    void otherScopesFindNothing()
    {
        QFETCH(qint64, operatorId);
        QFETCH(bool, kiosk);
        QFETCH(QString, guide);
        waitForTask(m_store->save(scopeOf(), draftOf(1)));
        // Loading with the right scope first proves that a draft is there, so the empty result
        // after it comes from the changed scope.
        QVERIFY(waitForTask(m_store->load(scopeOf())));
        QVERIFY(!waitForTask(m_store->load(scopeOf(operatorId, kiosk, guide))));
    }

    // The overrides replace top-level members of a freshly saved draft. An empty message means
    // that the draft must load, and photos is then the count expected on its first answer.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("overrides");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("photos");
        const QByteArray photo = "{\"id\":\"" + photoId.toUtf8() + "\",\"file\":\"" + photoId.toUtf8() + ".jpg\"}";
        // The two prefixes stop right after the photo member's colon, so a row adds the value and
        // the closing brackets. Version 1 holds one photo or null under "photo"; version 2 has a
        // list under "photos".
        const QByteArray v1 = "{\"version\":1,\"answers\":[{\"key\":\"a\",\"answer\":false,\"still_operates\":true,"
                              "\"description\":\"\",\"image_unavailable\":false,\"photo\":";
        const QByteArray v2 = "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":";
        // No overrides at all: the draft loads as it was saved, with its one photo.
        QTest::newRow("version 2") << QByteArray("{}") << "" << 1;
        QTest::newRow("version 1, photo null") << v1 + "null}]}" << "" << 0;
        // Version 1 may leave out the photo, and the two flags as well; version 2 below must have
        // its photo list.
        QTest::newRow("version 1, no photo key") << QByteArray("{\"version\":1,\"answers\":[{\"key\":\"a\",\"answer\":null,\"description\":\"\"}]}") << "" << 0;
        QTest::newRow("version 1, one photo") << v1 + photo + "}]}" << "" << 1;
        QTest::newRow("version 2, photos null") << v2 + "null}]}" << "Saved draft photos are invalid." << 0;
        QTest::newRow("version 2, no photos key") << QByteArray("{\"answers\":[{\"key\":\"a\",\"answer\":null,\"description\":\"\"}]}") << "Saved draft photos are invalid." << 0;
        QTest::newRow("version 3") << QByteArray("{\"version\":3}") << "Saved pre-start draft could not be verified." << 0;
        // Equal in value to 2 but not an integer in JSON, so the type of the version counts as
        // well as its value.
        QTest::newRow("version 2.0") << QByteArray("{\"version\":2.0}") << "Saved pre-start draft could not be verified." << 0;
        QTest::newRow("status 1") << QByteArray("{\"pre_start_status\":\"1\"}") << "Saved pre-start draft could not be verified." << 0;
        QTest::newRow("status number 0") << QByteArray("{\"pre_start_status\":0}") << "Saved pre-start draft could not be verified." << 0;
        // The values are those of scopeOf(), with only the first two members swapped. The stored
        // scope has to match in its order too, not just member by member.
        QTest::newRow("scope in another key order")
            << "{\"scope\":{\"account_id\":1,\"origin\":\"https://fleet.example\",\"operator_id\":2,\"asset_id\":7,"
               "\"kiosk\":false,\"guide_version\":\"" + guideA.toUtf8() + "\"}}"
            << "Saved pre-start draft could not be verified." << 0;
        // The document lies in the folder of asset 7 but says 8, so being found at the right path
        // is not enough.
        QTest::newRow("scope of another asset")
            << "{\"scope\":{\"origin\":\"https://fleet.example\",\"account_id\":1,\"operator_id\":2,\"asset_id\":8,"
               "\"kiosk\":false,\"guide_version\":\"" + guideA.toUtf8() + "\"}}"
            << "Saved pre-start draft could not be verified." << 0;
        QTest::newRow("answers not a list") << QByteArray("{\"answers\":{}}") << "Saved pre-start draft could not be verified." << 0;
        QTest::newRow("bad submission") << QByteArray("{\"submission_uuid\":\"x\"}") << "Saved draft identity is invalid." << 0;
        QTest::newRow("submission a number") << QByteArray("{\"submission_uuid\":1}") << "Saved draft identity is invalid." << 0;
        QTest::newRow("repeated key")
            << QByteArray("{\"answers\":[{\"key\":\"a\",\"answer\":null,\"description\":\"\",\"photos\":[]},"
                          "{\"key\":\"a\",\"answer\":true,\"description\":\"\",\"photos\":[]}]}")
            << "Saved draft answers are invalid." << 0;
        // The only "false" in the prefix is the answer itself, so the replacement touches nothing
        // else.
        QTest::newRow("answer a text") << QByteArray(v2).replace("false", "\"no\"") + "[]}]}" << "Saved draft answers are invalid." << 0;
        // A question without an answer must say so with null; leaving the member out is refused.
        QTest::newRow("answer missing")
            << QByteArray("{\"answers\":[{\"key\":\"a\",\"description\":\"\",\"photos\":[]}]}") << "Saved draft answers are invalid." << 0;
        QTest::newRow("answer not an object") << QByteArray("{\"answers\":[1]}") << "Saved draft answers are invalid." << 0;
        QTest::newRow("file in a parent folder")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[{\"id\":\"" + photoId.toUtf8()
                   + "\",\"file\":\"../" + photoId.toUtf8() + ".jpg\"}]}]}"
            << "Saved draft photo is invalid." << 0;
        // The name starts with the id and a dot and ends in .jpg, so testing only its start and
        // end would accept it. What follows the dot has to be a plain extension.
        QTest::newRow("parent folder after the id")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[{\"id\":\"" + photoId.toUtf8()
                   + "\",\"file\":\"" + photoId.toUtf8() + "./../" + photoId.toUtf8() + ".jpg\"}]}]}"
            << "Saved draft photo is invalid." << 0;
        QTest::newRow("file of another id")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[{\"id\":\"" + photoId.toUtf8()
                   + "\",\"file\":\"x" + photoId.toUtf8() + ".jpg\"}]}]}"
            << "Saved draft photo is invalid." << 0;
        QTest::newRow("file without a dot after the id")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[{\"id\":\"" + photoId.toUtf8()
                   + "\",\"file\":\"" + photoId.toUtf8() + "\"}]}]}"
            << "Saved draft photo is invalid." << 0;
        QTest::newRow("photo id repeated")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[" + photo + "," + photo + "]}]}"
            << "Saved draft photo is invalid." << 0;
        // The name is well formed, but the copy was saved as .jpg. A missing file has its own
        // sentence, apart from that for a bad name.
        QTest::newRow("file gone")
            << "{\"answers\":[{\"key\":\"a\",\"answer\":false,\"description\":\"\",\"photos\":[{\"id\":\"" + photoId.toUtf8()
                   + "\",\"file\":\"" + photoId.toUtf8() + ".png\"}]}]}"
            << "A saved draft photo is missing." << 0;
        // These rows raise PrestartDraftTypeError, for which documents() puts in the words "wrong
        // type"; they are not a sentence of the store.
        QTest::newRow("hours a number") << QByteArray("{\"hours\":12}") << "wrong type" << 0;
        QTest::newRow("observer a text") << QByteArray("{\"observer_id\":\"4\"}") << "wrong type" << 0;
        QTest::newRow("observer 4.0") << QByteArray("{\"observer_id\":4.0}") << "wrong type" << 0;
        QTest::newRow("document id 1.5") << QByteArray("{\"signed_documents\":[1.5]}") << "wrong type" << 0;
        QTest::newRow("saved_at not a time") << QByteArray("{\"saved_at\":\"yesterday\"}") << "wrong type" << 0;
        QTest::newRow("saved_at a number") << QByteArray("{\"saved_at\":0}") << "wrong type" << 0;
        // A list cannot be merged into the draft, so it replaces the whole document.
        QTest::newRow("not an object") << QByteArray("[]") << "Saved pre-start draft could not be verified." << 0;
    }
    void documents()
    {
        QFETCH(QByteArray, overrides);
        QFETCH(QString, message);
        QFETCH(int, photos);
        // A draft as a release writes it, with the row's members put in its place.
        PrestartDraft draft = draftOf(1);
        draft.answers[0].photos = {{photoId, source(QStringLiteral("a.jpg"))}};
        waitForTask(m_store->save(scopeOf(), draft));
        const QString path = guideFolder(scopeOf()) + QStringLiteral("/draft.json");
        // Decoded with the order kept, because loading compares the scope's members in order.
        // Sorted keys would make each row fail for the wrong reason.
        OrderedJson document = decodeOrderedJson(readFile(path));
        const OrderedJson changes = decodeOrderedJson(overrides);
        if (changes.is_object()) {
            // Members named by the row are replaced or added, and the others stay as the store
            // wrote them.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                document[it.key()] = it.value();
        } else {
            document = changes;
        }
        writeFile(path, encodeJson(document));

        std::optional<PrestartDraft> loaded;
        QString refused;
        // The two error types are caught separately, so a row also fixes which kind of error the
        // store raises.
        try {
            loaded = waitForTask(m_store->load(scopeOf()));
        } catch (const PrestartDraftFormatError& error) {
            refused = QString::fromUtf8(error.what());
        } catch (const PrestartDraftTypeError&) {
            refused = QStringLiteral("wrong type");
        }
        QCOMPARE(refused, message);
        if (message.isEmpty()) {
            QVERIFY(loaded);
            // value(0) gives a default answer when the list is empty, so a lost answer fails the
            // comparison instead of reading past the end.
            QCOMPARE(loaded->answers.value(0).photos.size(), photos);
        }
        // A refused draft is left as it was.
        QVERIFY(QFileInfo::exists(path));
    }

    void tooManyAnswersOrPhotosStored_data()
    {
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("photosEach");
        QTest::addColumn<QString>("message");
        QTest::newRow("1000 answers") << 1000 << 0 << "";
        QTest::newRow("1001 answers") << 1001 << 0 << "Saved pre-start draft could not be verified.";
        // Two answers of 500 photos reach 1000 together, which still loads; 1001 on a single
        // answer do not.
        QTest::newRow("1000 photos") << 2 << 500 << "";
        QTest::newRow("1001 photos") << 1 << 1001 << "Saved draft has too many photos.";
    }
    void tooManyAnswersOrPhotosStored()
    {
        QFETCH(int, answers);
        QFETCH(int, photosEach);
        QFETCH(QString, message);
        waitForTask(m_store->save(scopeOf(), draftOf(1)));
        const QString guide = guideFolder(scopeOf());
        OrderedJson document = decodeOrderedJson(readFile(guide + QStringLiteral("/draft.json")));
        OrderedJson list = OrderedJson::array();
        // Runs on across the answers, so no photo id comes twice. A repeated id would be refused
        // with another sentence before the count mattered.
        int next = 0;
        for (int i = 0; i < answers; ++i) {
            // A default OrderedJson is null, and version 2 refuses null photos. Starting from an
            // empty list keeps the rows without photos valid.
            OrderedJson photos = OrderedJson::array();
            for (int p = 0; p < photosEach; ++p) {
                const QString id = photoUuid(next++);
                // The file has to exist, or the load would report a missing photo. Its content is
                // of no concern.
                writeFile(guide + QLatin1Char('/') + id + ".jpg", "x");
                photos.push_back(OrderedJson{{"id", id.toStdString()}, {"file", (id + ".jpg").toStdString()}});
            }
            list.push_back(OrderedJson{{"key", "q" + std::to_string(i)}, {"answer", nullptr}, {"description", ""},
                                       {"photos", photos}});
        }
        document["answers"] = list;
        writeFile(guide + QStringLiteral("/draft.json"), encodeJson(document));
        QCOMPARE(refusal(m_store->load(scopeOf())), message);
    }

    void storedDocumentSize_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("exactly 2 MiB") << 0 << "";
        QTest::newRow("one byte more") << 1 << "Saved pre-start draft is too large.";
    }
    void storedDocumentSize()
    {
        QFETCH(int, extra);
        QFETCH(QString, message);
        waitForTask(m_store->save(scopeOf(), draftOf(1)));
        const QString path = guideFolder(scopeOf()) + QStringLiteral("/draft.json");
        QByteArray text = readFile(path);
        // Spaces after the closing brace leave the JSON valid, so only its size changes. A text of
        // 500 bytes gets 2,096,652 spaces to reach 2 MiB exactly, plus one more in the second row.
        text.append(QByteArray(PrestartDraftStore::maxDocumentBytes - text.size() + extra, ' '));
        writeFile(path, text);
        QCOMPARE(refusal(m_store->load(scopeOf())), message);
    }

    void claims()
    {
        // The two integers stand for two owners, told apart by their addresses; the values play no
        // part here.
        int first = 0;
        int second = 0;
        QVERIFY(waitForTask(m_store->claim(scopeOf(), &first)));
        // The owner that already holds a draft may claim it again.
        QVERIFY(waitForTask(m_store->claim(scopeOf(), &first)));
        QVERIFY(!waitForTask(m_store->claim(scopeOf(), &second)));
        // Another store of the same process sees the same claims.
        PrestartDraftStore other([path = m_dir->path()]() -> QCoro::Task<QString> { co_return path; });
        QVERIFY(!waitForTask(other.claim(scopeOf(), &second)));
        // Releasing a claim that somebody else holds changes nothing, as the next line shows.
        waitForTask(m_store->release(scopeOf(), &second));
        QVERIFY(!waitForTask(m_store->claim(scopeOf(), &second)));
        // Another checklist version of the same asset is another draft.
        QVERIFY(waitForTask(m_store->claim(scopeOf(2, false, guideB), &second)));
        // The first owner claimed twice, yet one release frees the draft: claims are not counted.
        waitForTask(m_store->release(scopeOf(), &first));
        QVERIFY(waitForTask(m_store->claim(scopeOf(), &second)));
        QVERIFY(!waitForTask(m_store->claim(scopeOf(), &first)));
        // Claims reach beyond a single store object, so both are given back instead of being left
        // to later tests.
        waitForTask(m_store->release(scopeOf(), &second));
        waitForTask(m_store->release(scopeOf(2, false, guideB), &second));
    }

    void discardTakesEveryVersion()
    {
        waitForTask(m_store->save(scopeOf(), draftOf(1)));
        // The first two drafts are of the same operator and asset, in different checklist
        // versions; the third belongs to operator 3 and has another asset key.
        waitForTask(m_store->save(scopeOf(2, false, guideB), draftOf(2)));
        waitForTask(m_store->save(scopeOf(3), draftOf(3)));
        waitForTask(m_store->discard(scopeOf()));
        QVERIFY(!waitForTask(m_store->load(scopeOf())));
        QVERIFY(!waitForTask(m_store->load(scopeOf(2, false, guideB))));
        // The folder for the asset itself must be gone, not only the versions inside it.
        QVERIFY(!QFileInfo::exists(QFileInfo(guideFolder(scopeOf())).path()));
        QCOMPARE(waitForTask(m_store->load(scopeOf(3)))->answers.size(), 3);
        // Discarding when nothing is stored must go through without an error.
        waitForTask(m_store->discard(scopeOf()));
    }

    void callsRunInOrder()
    {
        // Queued without waiting: each one sees the one before it finished.
        PrestartDraft draft = draftOf(1);
        draft.answers[0].photos = {{photoId, source(QStringLiteral("a.jpg"))}};
        // QCoro tasks start when they are called, not when they are awaited, so all four calls are
        // under way before the first wait.
        auto saving = m_store->save(scopeOf(), draft);
        auto loading = m_store->load(scopeOf());
        auto discarding = m_store->discard(scopeOf());
        auto reloading = m_store->load(scopeOf());
        waitForTask(std::move(saving));
        // Finding the draft with its photo shows that this load ran after the save had finished
        // and before the discard.
        const std::optional<PrestartDraft> loaded = waitForTask(std::move(loading));
        QVERIFY(loaded);
        QCOMPARE(loaded->answers[0].photos.size(), 1);
        waitForTask(std::move(discarding));
        QVERIFY(!waitForTask(std::move(reloading)));
    }
};

// Needs no display: the photos are arbitrary bytes that are copied and compared, never decoded as
// images.
QTEST_GUILESS_MAIN(TestPrestartDrafts)
#include "tst_prestart_drafts.moc"
