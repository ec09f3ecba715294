#include "core_test_registry.h"

#include "core/json.h"
#include "core/wire_json.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <exception>
#include <map>
#include <string>

namespace vantorel {

namespace {

/// What one decoder made of a file: accepted, refused with its own error, or something else thrown.
struct SuiteOutcome
{
    enum Kind {
        Accepted,
        Refused,
        OtherException
    };
    Kind kind = Accepted;
    QString sentence;
};

template <typename Decode>
SuiteOutcome suiteOutcomeOf(Decode decode)
{
    try {
        decode();
        return {};
    } catch (const JsonDecodeError& error) {
        return {SuiteOutcome::Refused, QString::fromUtf8(error.what())};
    } catch (const std::exception& error) {
        return {SuiteOutcome::OtherException, QString::fromUtf8(error.what())};
    } catch (...) {
        return {SuiteOutcome::OtherException, QStringLiteral("a throw of no standard exception")};
    }
}

QString suiteFolder()
{
    return QStringLiteral(VANTOREL_JSON_SUITE_DIR);
}

QStringList suiteFiles()
{
    return QDir(suiteFolder()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

/// Files the suite accepts that our rules refuse on purpose, with the sentence they get.
const std::map<QString, QString>& refusedOnPurpose()
{
    static const std::map<QString, QString> files{
        {QStringLiteral("y_object_duplicated_key.json"), QStringLiteral("JSON object repeats a member name")},
        {QStringLiteral("y_object_duplicated_key_and_value.json"), QStringLiteral("JSON object repeats a member name")},
    };
    return files;
}

} // namespace

/// Every file of the public JSON parsing test suite through the strict decoders: what must be
/// accepted is, what must be refused is refused with the decoder's own error, and the rest
/// ends in one of the two, the same way in every decoder.
class JsonParsingSuiteTest : public QObject
{
    Q_OBJECT

private slots:
    // A folder that went missing or lost its files would otherwise leave no rows and pass.
    void theSuiteIsThere()
    {
        const QStringList files = suiteFiles();
        QVERIFY2(!files.isEmpty(), qPrintable(suiteFolder()));
        const auto withPrefix = [&](QLatin1String prefix) {
            return std::count_if(files.begin(), files.end(),
                                 [&](const QString& file) { return file.startsWith(prefix); });
        };
        QVERIFY(withPrefix(QLatin1String("n_")) >= 100);
        QVERIFY(withPrefix(QLatin1String("y_")) >= 50);
        QVERIFY(withPrefix(QLatin1String("i_")) >= 10);
        QVERIFY(QFile::exists(suiteFolder() + QStringLiteral("/LICENSE")));
        for (const auto& entry : refusedOnPurpose())
            QVERIFY2(files.contains(entry.first), qPrintable(entry.first));
    }

    void suiteFile_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : suiteFiles())
            QTest::newRow(qPrintable(name)) << name;
    }

    void suiteFile()
    {
        QFETCH(QString, name);
        QFile file(suiteFolder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        Json sorted;
        OrderedJson ordered;
        Json wire;
        const SuiteOutcome strict = suiteOutcomeOf([&] { sorted = decodeJson(bytes); });
        const SuiteOutcome inOrder = suiteOutcomeOf([&] { ordered = decodeOrderedJson(bytes); });
        const SuiteOutcome fromWire = suiteOutcomeOf([&] { wire = decodeWireJson(bytes); });

        for (const SuiteOutcome* outcome : {&strict, &inOrder, &fromWire})
            QVERIFY2(outcome->kind != SuiteOutcome::OtherException, qPrintable(outcome->sentence));
        // One set of rules: the decoders agree on every file, down to the sentence.
        QCOMPARE(inOrder.kind, strict.kind);
        QCOMPARE(inOrder.sentence, strict.sentence);
        QCOMPARE(fromWire.kind, strict.kind);
        QCOMPARE(fromWire.sentence, strict.sentence);

        const auto onPurpose = refusedOnPurpose().find(name);
        if (onPurpose != refusedOnPurpose().end()) {
            QCOMPARE(strict.kind, SuiteOutcome::Refused);
            QCOMPARE(strict.sentence, onPurpose->second);
        } else if (name.startsWith(QLatin1String("y_"))) {
            QVERIFY2(strict.kind == SuiteOutcome::Accepted, qPrintable(strict.sentence));
        } else if (name.startsWith(QLatin1String("n_"))) {
            QCOMPARE(strict.kind, SuiteOutcome::Refused);
            QVERIFY(!strict.sentence.isEmpty());
        } else {
            QVERIFY2(name.startsWith(QLatin1String("i_")), qPrintable(name));
        }

        if (strict.kind == SuiteOutcome::Accepted) {
            QVERIFY(wire == sorted);
            // The ordered value holds the same members; only their order may differ.
            QVERIFY(decodeJson(encodeJson(ordered)) == sorted);
        }
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::JsonParsingSuiteTest);
#include "test_json_parsing_suite.moc"
