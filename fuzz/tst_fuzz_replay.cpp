// Replays every file of corpus/<name>/ through harness <name>, in the normal build without
// libFuzzer: a harness that stops building, or a seed that a reader now crashes on or answers
// with an exception it should not throw, fails the suite. A harness's own check (std::abort)
// ends the run, which fails it too.
#include "fuzz/fuzz_target.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

namespace vantorel::fuzz {

namespace {

std::map<std::string, Target>& targets()
{
    static std::map<std::string, Target> registered;
    return registered;
}

} // namespace

bool registerTarget(const char* name, Target target)
{
    if (!targets().emplace(name, target).second) {
        std::fprintf(stderr, "two fuzz harnesses are called %s\n", name);
        std::abort();
    }
    return true;
}

} // namespace vantorel::fuzz

using namespace vantorel;

class FuzzReplayTest : public QObject
{
    Q_OBJECT

private:
    static QString corpusFolder() { return qEnvironmentVariable("VANTOREL_FUZZ_CORPUS"); }

    static QStringList corpusNames()
    {
        return QDir(corpusFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!corpusFolder().isEmpty() && QDir(corpusFolder()).exists(),
                 "VANTOREL_FUZZ_CORPUS names no corpus folder");
    }

    // A corpus without its harness is a harness left out of the build; a harness without a
    // corpus is never replayed.
    void everyHarnessHasACorpus()
    {
        QStringList harnesses;
        for (const auto& [name, target] : fuzz::targets())
            harnesses.append(QString::fromUtf8(name.c_str()));
        QCOMPARE(harnesses, corpusNames());
        for (const QString& name : harnesses)
            QVERIFY2(!QDir(corpusFolder() + u'/' + name).isEmpty(QDir::Files), qPrintable(name));
    }

    void replay_data()
    {
        QTest::addColumn<QString>("harness");
        QTest::addColumn<QString>("file");
        for (const QString& name : corpusNames()) {
            QDirIterator files(corpusFolder() + u'/' + name, QDir::Files);
            QStringList paths;
            while (files.hasNext())
                paths.append(files.next());
            paths.sort();
            for (const QString& path : paths)
                QTest::newRow(qPrintable(name + u'/' + QFileInfo(path).fileName())) << name << path;
        }
    }

    void replay()
    {
        QFETCH(QString, harness);
        QFETCH(QString, file);
        const auto found = fuzz::targets().find(harness.toStdString());
        if (found == fuzz::targets().end())
            QFAIL("no harness of this name is linked");
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray bytes = input.readAll();
        try {
            QCOMPARE(found->second(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
                     0);
        } catch (const std::exception& error) {
            QFAIL(qPrintable(QStringLiteral("the harness let an exception out: ") + QString::fromUtf8(error.what())));
        } catch (...) {
            QFAIL("the harness let an exception of an unknown type out");
        }
    }
};

QTEST_GUILESS_MAIN(FuzzReplayTest)
#include "tst_fuzz_replay.moc"
