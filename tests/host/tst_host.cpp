// The host's save dialog as a person meets it: made offscreen by a QML engine from the host's
// own QML text, shown over the app's window, and answered.

#include "engine/channel_exceptions.h"
#include "engine/encodable_value.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "host/linux/map_files_service.h"
#include "host/linux/qml_save_dialog.h"
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace vantorel::testing {

namespace {

const QByteArray appWindow("import QtQuick\nItem {}");

// The dialog's button with this text, among the items drawn in the window.
QQuickItem* visibleButton(QQuickItem* root, const QString& text)
{
    if (!root->isVisible())
        return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = visibleButton(child, text))
            return found;
    return nullptr;
}

// Clicks the visible button with this text; false when there is none.
bool press(QmlHarness& harness, const QString& text)
{
    QQuickItem* button = visibleButton(harness.window()->contentItem(), text);
    if (!button)
        return false;
    QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                      button->mapToScene(button->boundingRect().center()).toPoint());
    return true;
}

// The shown dialog's file name field, once it is on screen; nullptr when it never shows.
QQuickItem* shownFileNameField(QmlHarness& harness)
{
    const QString name = QStringLiteral("fileNameTextField");
    waitUntil([&] { return harness.findVisibleInWindow(name) != nullptr; }, 10000);
    return harness.findVisibleInWindow(name);
}

// Types `name` into the dialog's file name field, as a person replaces the suggested one.
void retype(QQuickWindow* window, QQuickItem* field, const QString& name)
{
    field->forceActiveFocus();
    QMetaObject::invokeMethod(field, "selectAll");
    for (const QChar c : name)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

class HostTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_documents;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The dialog opens in the documents folder; keep it inside the test's own folder.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(QStringLiteral("config")).toUtf8());
        m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(m_documents.startsWith(m_home.path() + u'/'));
        QVERIFY(QDir().mkpath(m_documents));
    }

    void saveDialogAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("chosenName");
        QTest::newRow("the suggested name saved") << QString() << "Save" << "trips.csv";
        QTest::newRow("another name typed and saved") << "march.csv" << "Save" << "march.csv";
        QTest::newRow("a typed name without an extension") << "march" << "Save" << "march.csv";
        QTest::newRow("a typed name with a blank, a hash and a percent")
            << "trips #2 100%.csv" << "Save" << "trips #2 100%.csv";
        QTest::newRow("cancelled") << "march.csv" << "Cancel" << QString();
    }

    void saveDialogAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, chosenName);
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(appWindow));
        const host::SaveChooser chooser = host::qmlSaveChooser(harness.engine(), [&] { return harness.window(); });

        int answers = 0;
        std::optional<QString> chosen;
        const bool shown = chooser(QStringLiteral("trips.csv"), [&](std::optional<QString> path) {
            ++answers;
            chosen = std::move(path);
        });
        // Qt makes the dialog's view when it opens; a module it needs that is missing shows here.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(u'\n')));
        QVERIFY(shown);
        QCOMPARE(answers, 0);
        QQuickItem* field = shownFileNameField(harness);
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("trips.csv"));
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("dialogTitleBarLabel"))->property("text").toString(),
                 QStringLiteral("Save Vantorel file"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("host-save-dialog"));

        if (!typed.isEmpty())
            retype(harness.window(), field, typed);
        QVERIFY(press(harness, button));
        QVERIFY(waitUntil([&] { return answers > 0; }, 10000));
        QCOMPARE(chosen, chosenName.isEmpty() ? std::nullopt : std::optional(QDir(m_documents).filePath(chosenName)));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("fileNameTextField")); }, 10000));
        QCOMPARE(answers, 1);
    }

    // Qt's own dialog replaces a file without asking; the host asks, and "No" goes back to it.
    void replacingAFileIsAsked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("replaced") << "existing.csv" << true << "existing.csv";
        QTest::newRow("not replaced, then cancelled") << "existing.csv" << false << "existing.csv";
        QTest::newRow("a name that reads as markup") << "<b>old.csv" << true << "&lt;b&gt;old.csv";
    }

    void replacingAFileIsAsked()
    {
        QFETCH(QString, name);
        QFETCH(bool, replace);
        QFETCH(QString, shownName);
        const QString existing = QDir(m_documents).filePath(name);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(appWindow));
        int answers = 0;
        std::optional<QString> chosen;
        host::qmlSaveChooser(harness.engine(), [&] { return harness.window(); })(
            name, [&](std::optional<QString> path) {
                ++answers;
                chosen = std::move(path);
            });
        QVERIFY(shownFileNameField(harness));
        QVERIFY(press(harness, QStringLiteral("Save")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("textLabel")); }, 10000));
        const QString question = harness.findVisibleInWindow(QStringLiteral("textLabel"))->property("text").toString();
        QVERIFY2(question.contains(QStringLiteral("\u201C%1\u201D already exists. Replace it?").arg(shownName)),
                 qPrintable(question));
        QCOMPARE(answers, 0);
        harness.saveScreenshot(QStringLiteral("host-save-dialog-replace"));

        QVERIFY(press(harness, replace ? QStringLiteral("Yes") : QStringLiteral("No")));
        if (!replace) {
            QVERIFY(shownFileNameField(harness));
            QCOMPARE(answers, 0);
            QVERIFY(press(harness, QStringLiteral("Cancel")));
        }
        QVERIFY(waitUntil([&] { return answers > 0; }, 10000));
        QCOMPARE(chosen, replace ? std::optional(existing) : std::nullopt);
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("textLabel"))
                                       && !harness.findVisibleInWindow(QStringLiteral("fileNameTextField")); },
                          10000));
        QCOMPARE(answers, 1);
    }

    // Without a window to show it over, Qt's own dialog stays hidden; the channel says so, and
    // the app saves the file its own way instead of waiting on a dialog nobody sees.
    void withoutADialogTheChannelSaysSo()
    {
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(appWindow));
        engine::InProcessMessenger messenger;
        const host::MapFilesService service(messenger.hostEnd(), [] { return nullptr; }, nullptr,
                                            host::qmlSaveChooser(harness.engine(), [] { return nullptr; }));
        engine::MethodChannel channel(QStringLiteral("vantorel/map_files"), &messenger.appEnd());
        const auto save = [&] {
            return channel.invokeMethod(QStringLiteral("save"),
                                        engine::EncodableValue(engine::EncodableMap{
                                            {"name", QStringLiteral("report.pdf")}, {"bytes", QByteArray("%PDF")}}));
        };
        // Twice: a dialog that never showed leaves the channel free for the next save.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Pending<engine::EncodableValue> call(save());
            QVERIFY_THROWS_NO_EXCEPTION(call.failure<engine::MissingPluginException>());
        }
        const QStringList problems = harness.takeProblems();
        QVERIFY2(problems.contains(QStringLiteral("[VN-HOST] The save dialog could not be shown.")),
                 qPrintable(problems.join(u'\n')));
    }

    // The file channel's "save" through the dialog: the bytes land where the person chose.
    void savedThroughTheFileChannel()
    {
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.loadInline(appWindow));
        engine::InProcessMessenger messenger;
        const host::MapFilesService service(messenger.hostEnd(), [&] { return harness.window(); }, nullptr,
                                            host::qmlSaveChooser(harness.engine(), [&] { return harness.window(); }));
        engine::MethodChannel channel(QStringLiteral("vantorel/map_files"), &messenger.appEnd());
        Pending<engine::EncodableValue> call(channel.invokeMethod(
            QStringLiteral("save"),
            engine::EncodableValue(engine::EncodableMap{{"name", QStringLiteral("report.pdf")},
                                                        {"bytes", QByteArray("%PDF-1.4 report")}})));
        QQuickItem* field = shownFileNameField(harness);
        QVERIFY(field);
        retype(harness.window(), field, QStringLiteral("april.pdf"));
        QVERIFY(press(harness, QStringLiteral("Save")));
        // The app is told the saved file's name, never the person's folder.
        QCOMPARE(call.get().asString(), QStringLiteral("april.pdf"));
        QFile saved(QDir(m_documents).filePath(QStringLiteral("april.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-1.4 report"));
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::HostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_host.moc"
