/*
 * Checks where the application's folders lie, both under a test redirect and at the platform's
 * standard places. The redirect and the environment variables are state of the whole process, so
 * each test sets what it needs and cleanup() or a scope guard undoes it.
 */
#include "platform_tests.h"

#include "platform/environment_storage.h"
#include "platform/standard_directories.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;

class TestDirectories : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, even a failed one, so no redirect into a
    // deleted temporary folder reaches the next test.
    void cleanup() { StandardDirectories::redirectForTesting(QString()); }

    void redirectPointsAllThreeIntoOneFolder()
    {
        QTemporaryDir root;
        StandardDirectories::redirectForTesting(root.path());

        const QStringList paths{StandardDirectories::documents(), StandardDirectories::applicationSupport(),
                                StandardDirectories::temporary()};
        // A set drops duplicates, so a size of 3 means that no two of the folders coincide.
        QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), 3);
        for (const QString& path : paths) {
            // With the slash, neither the root itself nor a sibling such as "/tmp/ab" for a root
            // "/tmp/a" would pass.
            QVERIFY2(path.startsWith(root.path() + QLatin1Char('/')), qPrintable(path));
            QVERIFY2(QDir(path).exists(), qPrintable(path));
        }
    }

    void environmentDirectoriesAreTheStandardOnes()
    {
        QTemporaryDir root;
        StandardDirectories::redirectForTesting(root.path());
        QCOMPARE(complete(environmentDocumentsDirectory()), StandardDirectories::documents());
        QCOMPARE(complete(environmentSupportDirectory()), StandardDirectories::applicationSupport());
    }

    void emptyRedirectReturnsToTheStandardLocations()
    {
        // The standard folders are made on use, so they go into a home of our own.
        QTemporaryDir home;
        // HOME has to stay first: the loop further down starts at index 1 to unset the other
        // three.
        const QList<QByteArray> variables{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
        QList<std::optional<QByteArray>> saved;
        // An empty optional records that a variable was not set, which differs from being set to
        // nothing. The guard then unsets it again instead of writing an empty value.
        for (const QByteArray& variable : variables)
            saved << (qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
        const auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < variables.size(); ++i)
                saved[i] ? qputenv(variables[i], *saved[i]) : qunsetenv(variables[i]);
        });
        qputenv("HOME", home.path().toUtf8());
        // These variables take precedence over HOME in QStandardPaths, so a value from the user's
        // session would lead out of the temporary home.
        for (qsizetype i = 1; i < variables.size(); ++i)
            qunsetenv(variables[i]);

        QTemporaryDir root;
        // Sets a redirect first, so that the empty one has something to clear.
        StandardDirectories::redirectForTesting(root.path());
        StandardDirectories::redirectForTesting(QString());
        QVERIFY(StandardDirectories::applicationSupport().startsWith(home.path()));
        QCOMPARE(StandardDirectories::applicationSupport(),
                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QCOMPARE(StandardDirectories::temporary(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        QCOMPARE(StandardDirectories::documents(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
};

REGISTER_PLATFORM_TEST(TestDirectories)

#include "test_directories.moc"
