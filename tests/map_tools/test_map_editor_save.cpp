#include "map_tools_tests.h"

#include "core/one_shot.h"
#include "live_map/task_runner.h"
#include "live_map/tools/map_editor_save.h"

#include <QTest>

#include <memory>

namespace vantorel {

namespace {

/// An editor as the tools' editors hold their save.
struct HeldEditor : QObject
{
    MapEditorSave save;
};

QCoro::Task<bool> heldAnswer(OneShot<bool> answer)
{
    co_return co_await answer;
}

} // namespace

class MapEditorSaveTest : public QObject
{
    Q_OBJECT

private slots:
    // While its save runs an editor does not close; a save the platform took closes it, a
    // refused one leaves it open for another try, and an editor gone meanwhile hears nothing.
    void aSaveEndsOnceAndOnlyForAnEditorStillThere_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("changes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("taken") << "taken" << 2 << true;
        QTest::newRow("refused") << "refused" << 2 << false;
        QTest::newRow("editor gone meanwhile") << "gone" << 1 << false;
    }

    void aSaveEndsOnceAndOnlyForAnEditorStillThere()
    {
        QFETCH(QString, outcome);
        QFETCH(int, changes);
        QFETCH(bool, saved);
        auto editor = std::make_unique<HeldEditor>();
        OneShot<bool> answer;
        int readyAsked = 0;
        int changed = 0;
        int requests = 0;
        int savedCount = 0;
        const auto steps = [&] {
            return MapEditorSave::Steps{[&] {
                                            ++readyAsked;
                                            return true;
                                        },
                                        [&] { ++changed; },
                                        [&] {
                                            ++requests;
                                            return heldAnswer(answer);
                                        },
                                        [&] { ++savedCount; }};
        };
        editor->save.save(editor.get(), steps());
        QVERIFY(editor->save.saving());
        QCOMPARE(changed, 1);
        QVERIFY(!editor->save.close());
        QVERIFY(!editor->save.closed());

        if (outcome == QLatin1String("gone"))
            editor.reset();
        answer.set(outcome == QLatin1String("taken"));
        if (editor)
            QVERIFY(testing::waitUntil([&] { return !editor->save.saving(); }));
        // Nothing more comes later.
        QTest::qWait(20);
        QCOMPARE(changed, changes);
        QCOMPARE(savedCount, saved ? 1 : 0);
        QCOMPARE(requests, 1);
        if (!editor)
            return;
        QVERIFY(!editor->save.saving());
        QVERIFY(editor->save.close());
        // Closed, it neither asks whether it is ready nor saves.
        editor->save.save(editor.get(), steps());
        QCOMPARE(readyAsked, 1);
        QCOMPARE(requests, 1);
    }
};

std::unique_ptr<QObject> makeMapEditorSaveTest()
{
    return std::make_unique<MapEditorSaveTest>();
}

} // namespace vantorel

#include "test_map_editor_save.moc"
