// The offline file caches over real sockets against the platform simulator.
#include "auth/test_support.h"
#include "config.h"
#include "prestart/cache/document_cache.h"
#include "prestart/cache/question_image_cache.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"
#include "support/test_classes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

QCoro::Task<QString> documentsAt(QString path)
{
    co_return path;
}

const QString imagesPath = QStringLiteral("/media/prestart/images/");

void writeFile(const QString& path, const QByteArray& bytes, qint64 modifiedMs)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC), QFileDevice::FileModificationTime));
}

// A name of the cache's own kind, made from a number.
QString keyName(int n, const char* suffix)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex()) +
           QLatin1String(suffix);
}

// The platform simulator as this device's platform, its certificate trusted.
std::unique_ptr<SimulatorFixture> trustedSimulator()
{
    auto sim = std::make_unique<SimulatorFixture>();
    VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(sim->port()),
                                       QList<QSslCertificate>{sim->caCertificate()});
    return sim;
}

void dropSimulator(std::unique_ptr<SimulatorFixture>& sim)
{
    sim.reset();
    VantorelConfig::overrideForTesting(std::nullopt);
}

constexpr qint64 dayMs = 24LL * 3600 * 1000;

} // namespace

class TestQuestionImageCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = trustedSimulator(); }
    void cleanupTestCase() { dropSimulator(m_sim); }
    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<FakeClock>();
        m_cache = std::make_unique<QuestionImageCache>([path = m_documents->path()] { return documentsAt(path); },
                                                       m_network, *m_clock);
    }
    void cleanup()
    {
        m_cache.reset();
        m_clock.reset();
        m_documents.reset();
    }

    void anImageIsDownloadedAndKept_data()
    {
        QTest::addColumn<QString>("name");
        // Another name for the platform's server: question images may come from any https host.
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("png question image") << "question.png" << false;
        QTest::newRow("jpeg asset photo") << "asset.jpg" << false;
        QTest::newRow("octet stream") << "octet.png" << false;
        QTest::newRow("no content type") << "untyped.png" << false;
        QTest::newRow("another https host") << "question.png" << true;
    }
    void anImageIsDownloadedAndKept()
    {
        QFETCH(QString, name);
        QFETCH(bool, elsewhere);
        SimulatorFixture& server = *m_sim;
        QUrl address = server.url(imagesPath + name);
        if (elsewhere)
            address.setHost(QStringLiteral("localhost"));
        const int before = server.control().requestCount(imagesPath + name);
        const std::optional<QString> file = finish(m_cache->fetch(address));
        QVERIFY(file);
        QCOMPARE(*file, folder().filePath(QuestionImageCache::keyOf(address, std::nullopt) + QStringLiteral(".img")));
        QVERIFY(!QImage(*file).isNull());
        QCOMPARE(QFileInfo(*file).lastModified().toMSecsSinceEpoch(), m_clock->nowMs());
        QCOMPARE(folder().entryList(QDir::Files), QStringList{QFileInfo(*file).fileName()});
        QCOMPARE(server.control().requestCount(imagesPath + name), before + 1);
        QCOMPARE(server.control().lastRequest(imagesPath + name).header("accept"), QByteArray("image/*"));

        // Served again from the device, its use marked.
        m_clock->setNowMs(m_clock->nowMs() + 5000);
        QCOMPARE(finish(m_cache->fetch(address)), file);
        QCOMPARE(server.control().requestCount(imagesPath + name), before + 1);
        QCOMPARE(QFileInfo(*file).lastModified().toMSecsSinceEpoch(), m_clock->nowMs());
    }

    void aRefusedAnswerKeepsNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("html") << "mistyped.png";
        QTest::newRow("empty body") << "empty.png";
        QTest::newRow("301") << "moved.png";
        QTest::newRow("302") << "found.png";
        QTest::newRow("404") << "missing.png";
        QTest::newRow("announces one byte too many") << "oversized-declared.png";
        QTest::newRow("unannounced, one byte too many") << "oversized-undeclared.png";
    }
    void aRefusedAnswerKeepsNoFile()
    {
        QFETCH(QString, name);
        const int target = m_sim->control().requestCount(imagesPath + QStringLiteral("question.png"));
        QCOMPARE(finish(m_cache->fetch(m_sim->url(imagesPath + name))), std::nullopt);
        QCOMPARE(folder().entryList(QDir::Files), QStringList());
        // A redirect is never followed.
        QCOMPARE(m_sim->control().requestCount(imagesPath + QStringLiteral("question.png")), target);
    }

    void anImageOfExactlyTheLimitIsKept()
    {
        const std::optional<QString> file = finish(m_cache->fetch(m_sim->url(imagesPath + QStringLiteral("limit.png"))));
        QVERIFY(file);
        QCOMPARE(QFileInfo(*file).size(), QuestionImageCache::maxImageBytes);
    }

    void twoFetchesOfOneImageMakeOneRequest()
    {
        const QString path = imagesPath + QStringLiteral("slow.png");
        const int before = m_sim->control().requestCount(path);
        auto first = m_cache->fetch(m_sim->url(path), QStringLiteral("v1"));
        auto second = m_cache->fetch(m_sim->url(path), QStringLiteral("v1"));
        const std::optional<QString> a = finish(std::move(first));
        const std::optional<QString> b = finish(std::move(second));
        QVERIFY(a);
        QCOMPARE(b, a);
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
    }

    void theVersionNamesTheFile()
    {
        const QString path = imagesPath + QStringLiteral("question.png");
        const QUrl address = m_sim->url(path);
        const int before = m_sim->control().requestCount(path);
        const auto first = finish(m_cache->fetch(address, QStringLiteral("2024-03-01T10:00:00Z")));
        const auto changed = finish(m_cache->fetch(address, QStringLiteral("2024-03-02T10:00:00Z")));
        const auto unversioned = finish(m_cache->fetch(address));
        QVERIFY(first && changed && unversioned);
        QCOMPARE(QSet<QString>({*first, *changed, *unversioned}).size(), 3);
        QCOMPARE(m_sim->control().requestCount(path), before + 3);
        // The name is the digest of address, line feed and version, as earlier installs wrote it.
        const QByteArray text = address.toString(QUrl::FullyEncoded).toUtf8() + "\n2024-03-01T10:00:00Z";
        QCOMPARE(QFileInfo(*first).fileName(),
                 QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()) + ".img");

        QCOMPARE(finish(m_cache->fetch(address, QStringLiteral("2024-03-01T10:00:00Z"))), first);
        QCOMPARE(m_sim->control().requestCount(path), before + 3);
        QCOMPARE(finish(m_cache->fetch(address, QStringLiteral("2024-03-01T10:00:00Z"), true)), first);
        QCOMPARE(m_sim->control().requestCount(path), before + 4);
    }

    void aKeptFileOfNoUseIsFetchedAgain_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("empty") << qint64(0);
        QTest::newRow("over the limit") << QuestionImageCache::maxImageBytes + 1;
    }
    void aKeptFileOfNoUseIsFetchedAgain()
    {
        QFETCH(qint64, size);
        const QString path = imagesPath + QStringLiteral("question.png");
        const QUrl address = m_sim->url(path);
        QVERIFY(QDir().mkpath(folder().path()));
        const QString kept = folder().filePath(QuestionImageCache::keyOf(address, std::nullopt) + ".img");
        writeFile(kept, QByteArray(size, 'x'), m_clock->nowMs());
        const int before = m_sim->control().requestCount(path);
        QCOMPARE(finish(m_cache->fetch(address)), std::optional<QString>(kept));
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QVERIFY(!QImage(kept).isNull());
    }

    void pruningRunsAtMostOnceADay()
    {
        QVERIFY(QDir().mkpath(folder().path()));
        const qint64 now = m_clock->nowMs();
        struct Kept
        {
            QString name;
            qint64 ageMs;
            bool stays;
        };
        const QList<Kept> files{
            {keyName(1, ".img"), 61 * dayMs, false},
            {keyName(2, ".img"), 59 * dayMs, true},
            {keyName(3, ".img.part"), dayMs + 60000, false},
            {keyName(4, ".img.part"), dayMs / 2, true},
            {keyName(5, ".img").toUpper().replace(".IMG", ".img"), 90 * dayMs, true},
            {QStringLiteral("notes.txt"), 90 * dayMs, true},
            {keyName(6, ".img.bak"), 90 * dayMs, true},
        };
        for (const Kept& file : files)
            writeFile(folder().filePath(file.name), "x", now - file.ageMs);
        const QUrl address = m_sim->url(imagesPath + QStringLiteral("question.png"));
        QVERIFY(finish(m_cache->fetch(address)));
        for (const Kept& file : files)
            QVERIFY2(QFile::exists(folder().filePath(file.name)) == file.stays, qPrintable(file.name));

        // Within the day the folder is not listed again; once it has passed, it is.
        const QString late = folder().filePath(keyName(7, ".img"));
        writeFile(late, "x", now - 70 * dayMs);
        m_clock->setNowMs(now + dayMs - 60000);
        QVERIFY(finish(m_cache->fetch(address)));
        QVERIFY(QFile::exists(late));
        m_clock->setNowMs(now + dayMs);
        QVERIFY(finish(m_cache->fetch(address)));
        QVERIFY(!QFile::exists(late));
    }

    void anAddressThatIsNotAWebImageIsNotFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("qrc") << "qrc:/images/logo.png";
        QTest::newRow("ftp") << "ftp://127.0.0.1/image.png";
        QTest::newRow("user information") << "https://user:secret@127.0.0.1/image.png";
        QTest::newRow("no host") << "https:///image.png";
    }
    void anAddressThatIsNotAWebImageIsNotFetched()
    {
        QFETCH(QString, address);
        QCOMPARE(finish(m_cache->fetch(QUrl(address))), std::nullopt);
        QVERIFY(!QFileInfo::exists(folder().path()) || folder().entryList(QDir::Files).isEmpty());
    }

    void aClosedCacheFetchesAndKeepsNothing()
    {
        const QString path = imagesPath + QStringLiteral("slow.png");
        const int before = m_sim->control().requestCount(path);
        auto running = m_cache->fetch(m_sim->url(path));
        QTRY_COMPARE(m_sim->control().requestCount(path), before + 1);
        m_cache->close();
        QCOMPARE(finish(std::move(running)), std::nullopt);
        QCOMPARE(folder().entryList(QDir::Files), QStringList());
        QCOMPARE(finish(m_cache->fetch(m_sim->url(imagesPath + QStringLiteral("question.png")))), std::nullopt);
        QCOMPARE(folder().entryList(QDir::Files), QStringList());
    }

    void aSlowAnswerTimesOut()
    {
        const QString path = imagesPath + QStringLiteral("slow.png");
        const int before = m_sim->control().requestCount(path);
        auto running = m_cache->fetch(m_sim->url(path));
        QTRY_COMPARE(m_sim->control().requestCount(path), before + 1);
        m_clock->advance(QuestionImageCache::downloadTimeout);
        QCOMPARE(finish(std::move(running)), std::nullopt);
        QCOMPARE(folder().entryList(QDir::Files), QStringList());
    }

    void removeDeletesTheKeptImage()
    {
        const QUrl address = m_sim->url(imagesPath + QStringLiteral("question.png"));
        finish(m_cache->remove(address, QStringLiteral("v1")));
        const std::optional<QString> file = finish(m_cache->fetch(address, QStringLiteral("v1")));
        QVERIFY(file);
        const std::optional<QString> other = finish(m_cache->fetch(address));
        finish(m_cache->remove(address, QStringLiteral("v1")));
        QVERIFY(!QFile::exists(*file));
        QVERIFY(QFile::exists(*other));
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        const QString page = QStringLiteral("https://platform.example/prestart/checklist/7/");
        QTest::newRow("root-relative with blanks") << "  /media/q.png#top \n" << page << "https://platform.example/media/q.png";
        QTest::newRow("relative") << "q.png" << page << "https://platform.example/prestart/checklist/7/q.png";
        QTest::newRow("scheme-relative takes https") << "//cdn.example/q.png" << page << "https://cdn.example/q.png";
        QTest::newRow("https elsewhere") << "https://cdn.example/q.png?size=2" << page << "https://cdn.example/q.png?size=2";
        QTest::newRow("http from https") << "http://platform.example/q.png" << page << "";
        QTest::newRow("http same origin") << "http://site.example:8080/q.png" << "http://site.example:8080/c/" << "http://site.example:8080/q.png";
        QTest::newRow("http other port") << "http://site.example:8081/q.png" << "http://site.example:8080/c/" << "";
        QTest::newRow("http other host") << "http://other.example:8080/q.png" << "http://site.example:8080/c/" << "";
        QTest::newRow("http default port spelt out") << "http://site.example:80/q.png" << "http://site.example/c/" << "http://site.example:80/q.png";
        QTest::newRow("user information") << "https://me:pw@cdn.example/q.png" << page << "";
        QTest::newRow("empty") << "   " << page << "";
        QTest::newRow("file") << "file:///etc/passwd" << page << "";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << page << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << page << "";
        QTest::newRow("unparsable") << "https://[::1/q.png" << page << "";
    }
    void resolve()
    {
        QFETCH(QString, link);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const std::optional<QUrl> resolved = QuestionImageCache::resolve(link, QUrl(base));
        QCOMPARE(resolved ? resolved->toString() : QString(), expected);
    }

private:
    QDir folder() const { return QDir(QDir(m_documents->path()).filePath(QuestionImageCache::folderName)); }

    std::unique_ptr<SimulatorFixture> m_sim;
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QuestionImageCache> m_cache;
};

class TestDocumentCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = trustedSimulator(); }
    void cleanupTestCase() { dropSimulator(m_sim); }
    void init()
    {
        m_documents = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<DocumentCache>([path = m_documents->path()] { return documentsAt(path); }, m_network);
    }
    void cleanup()
    {
        m_cache.reset();
        m_documents.reset();
    }

    void aDocumentIsDownloadedOnceAndThenServedFromTheDevice()
    {
        const QString path = documentsPath + QStringLiteral("checklist.pdf");
        const int before = m_sim->control().requestCount(path);
        const QString place = finish(m_cache->fileFor(42));
        QCOMPARE(place, folder().filePath(QStringLiteral("42.pdf")));
        QVERIFY(!QFile::exists(place));
        QCOMPARE(finish(m_cache->download(42, m_sim->url(path))), std::optional<QString>(place));
        QVERIFY(readFile(place).startsWith("%PDF-"));
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QCOMPARE(finish(m_cache->download(42, m_sim->url(path))), std::optional<QString>(place));
        QCOMPARE(m_sim->control().requestCount(path), before + 1);
        QCOMPARE(folder().entryList(QDir::Files), QStringList({"42.pdf", "42.url"}));
    }

    void aLinkOrAnswerThatIsNoDocumentKeepsNoFile_data()
    {
        QTest::addColumn<QString>("address");
        const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(m_sim->port());
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("qrc") << "qrc:/docs/checklist.pdf";
        QTest::newRow("file of a whole pdf") << QUrl::fromLocalFile(localPdf()).toString();
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1").arg(m_sim->port()) + documentsPath + "checklist.pdf";
        QTest::newRow("user information") << QStringLiteral("https://me:pw@127.0.0.1:%1").arg(m_sim->port()) + documentsPath + "checklist.pdf";
        QTest::newRow("announces over 64 MiB") << origin + documentsPath + "oversized-declared.pdf";
        QTest::newRow("unannounced, over 64 MiB") << origin + documentsPath + "oversized-undeclared.pdf";
        QTest::newRow("empty body") << origin + documentsPath + "empty.pdf";
        QTest::newRow("not a pdf") << origin + documentsPath + "not-a.pdf";
        QTest::newRow("cut short") << origin + documentsPath + "cut-short.pdf";
        QTest::newRow("redirect") << origin + documentsPath + "moved.pdf";
        QTest::newRow("404") << origin + documentsPath + "missing.pdf";
    }
    void aLinkOrAnswerThatIsNoDocumentKeepsNoFile()
    {
        QFETCH(QString, address);
        const int target = m_sim->control().requestCount(documentsPath + QStringLiteral("checklist.pdf"));
        QCOMPARE(finish(m_cache->download(3, QUrl(address))), std::nullopt);
        QVERIFY(!QFileInfo::exists(folder().path()) || folder().entryList(QDir::Files).isEmpty());
        QCOMPARE(m_sim->control().requestCount(documentsPath + QStringLiteral("checklist.pdf")), target);
    }

    void aNewAddressReplacesTheDocumentOnlyWhenItIsWhole()
    {
        const QString place = finish(m_cache->fileFor(9));
        QCOMPARE(finish(m_cache->download(9, m_sim->url(documentsPath + "checklist.pdf"))), std::optional<QString>(place));
        const QByteArray first = readFile(place);
        QCOMPARE(finish(m_cache->download(9, m_sim->url(documentsPath + "checklist-revised.pdf"))),
                 std::optional<QString>(place));
        const QByteArray second = readFile(place);
        QVERIFY(second.startsWith("%PDF-"));
        QVERIFY(second != first);

        QCOMPARE(finish(m_cache->download(9, m_sim->url(documentsPath + "cut-short.pdf"))), std::nullopt);
        QCOMPARE(readFile(place), second);
        QCOMPARE(folder().entryList(QDir::Files), QStringList({"9.pdf", "9.url"}));
        // The revised address is still served from the device.
        const int before = m_sim->control().requestCount(documentsPath + "checklist-revised.pdf");
        QCOMPARE(finish(m_cache->download(9, m_sim->url(documentsPath + "checklist-revised.pdf"))),
                 std::optional<QString>(place));
        QCOMPARE(m_sim->control().requestCount(documentsPath + "checklist-revised.pdf"), before);
    }

private:
    // A document on this device that would be kept, were its link taken.
    QString localPdf()
    {
        m_local.emplace();
        const QString path = m_local->filePath(QStringLiteral("local.pdf"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QDir folder() const { return QDir(QDir(m_documents->path()).filePath(DocumentCache::folderName)); }

    const QString documentsPath = QStringLiteral("/media/prestart/documents/");
    std::unique_ptr<SimulatorFixture> m_sim;
    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_documents;
    std::unique_ptr<DocumentCache> m_cache;
    std::optional<QTemporaryDir> m_local;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runTestClasses({[] { return std::make_unique<TestQuestionImageCache>(); },
                           [] { return std::make_unique<TestDocumentCache>(); }},
                          argc, argv);
}

#include "tst_prestart_files.moc"
