// The checklist page offscreen over a real screen state: answers, notes, photos from a picker
// the test hands in, the meters, observer, documents and signature cards, the footer, and the
// kiosk lock gate; the screen check at every width in every theme, with screenshots.
#include "prestart_screens_views_tests.h"

#include "prestart_screens/prestart_stores_fixture.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "kiosk/kiosk_session.h"
#include "kiosk_views/scripted_pin_check.h"
#include "navigation/route_frame.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/checklist/prestart_screen_state.h"
#include "prestart_screens/signature/signature_controller.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

// Qt generates these registration functions with each QML module and gives no header for them, so
// they are declared by hand. They have to stay at global scope: inside the namespace the same
// lines would declare other functions, and the link would fail.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Kiosk();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartChecklist();
void qml_register_types_Vantorel_PrestartAnswers();
void qml_register_types_Vantorel_PrestartHistory();

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

// services() hands this origin to the screen and keepReferenceImage() resolves the image link
// against it, so both sides arrive at the same address. The helpers here share a long prefix
// because a unity batch merges the unnamed namespaces of several test files, where equal names
// would clash.
const QUrl checklistViewsOrigin(QStringLiteral("https://fleet.example"));
const QString checklistViewsImageLink = QStringLiteral("/media/questions/mirror.png");

// The path comes in by value, so the coroutine frame holds its own copy and does not depend on the
// string of the lambda that called it.
QCoro::Task<QString> checklistViewsFolder(QString path)
{
    co_return path;
}

// Stands for a picker in which something was chosen: the optional holds a value whatever the path
// is, even an empty one, so a cancelled pick cannot come from here.
QCoro::Task<std::optional<QString>> checklistViewsPicked(QString path)
{
    co_return path;
}

// Encodes in memory, so the same bytes can go to the picked file and to the image cache folder.
// The painter is ended before the save, since the image must not be read while it is still being
// painted on.
QByteArray checklistViewsPng(QColor colour, QSize size = QSize(240, 160))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // Half of 240 by 160 is 120 by 80, so the top left quarter is darker than the rest, and a
    // picture shown flipped or cropped can be told apart in a screenshot. darker(160) divides the
    // brightness by 1.6.
    painter.fillRect(QRect(QPoint(0, 0), size / 2), colour.darker(160));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True only if the file opened and took every byte. The result of mkpath is not looked at, because
// a folder that could not be made shows up as a failed open.
bool checklistViewsWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One eligible asset with one checklist, synced for account 7: a checklist on it keeps a draft.
constexpr const char* checklistViewsDraftFleet = R"({"server_time": "2024-03-04T22:00:00Z",
    "user": {"website_user_id": 7},
    "assets": [{"id": 1, "asset_reference": "LD-01", "asset_name": "Loader by the wash bay", "guide_ids": [10],
                "pre_start_status": "0"}],
    "guides": [{"id": 10, "title": "Daily check",
                "questions": [{"id": 101, "question_title": "Are the tyres sound?", "order": 1},
                              {"id": 102, "question_title": "Do the lights work?", "order": 2,
                               "no_still_operates": true}]}]})";

// Every question belongs to guide 3, the id guided() gives its guide. The rule flags stay at their
// defaults, and the caller sets just those its case is about.
CachedQuestion checklistViewsQuestion(qint64 id, const QString& title)
{
    CachedQuestion question;
    question.id = id;
    question.guideId = 3;
    question.title = title;
    return question;
}

// Whether an answer choice under `item` is still moving its colours after a tap.
bool checklistViewsChoiceMoving(QQuickItem* item)
{
    // Null counts as not moving, so the walk can start from a lookup that found nothing.
    if (!item)
        return false;
    // The property is read by name; an item without it yields an invalid variant, which converts
    // to false. Only items whose object name starts with the answer prefix count, so other
    // animations on the page do not hold up a sweep.
    if (item->objectName().startsWith(QLatin1String("prestart-answer-")) && item->property("moving").toBool())
        return true;
    // Depth first over the visual children, with the function itself as the predicate; any_of
    // stops at the first choice still moving.
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), checklistViewsChoiceMoving);
}

// A missing item gives an empty string, so comparing it with an expected text fails the check
// instead of dereferencing null.
QString checklistViewsText(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

// One checklist page on a navigator, as the opener pushes it.
struct ChecklistViewsScreen
{
    QTemporaryDir home;
    // Declared before the session and the PIN check, which are both built from it: members are
    // initialised in declaration order and destroyed in reverse.
    FakeClock clock;
    QNetworkAccessManager network;
    KioskSession session{clock};
    std::shared_ptr<testing::ScriptedPinCheck> pins = std::make_shared<testing::ScriptedPinCheck>(clock);
    // Filled in by open(). The picker lambda reads it at each pick, so a test may point it at
    // another file between two picks.
    QString pickedPhoto;
    std::unique_ptr<QmlHarness> view = std::make_unique<QmlHarness>(QSize(1100, 900));
    // Refers into the object held by `view`, so it dangles as soon as `view` is reset; the
    // destructor must not use it after that point.
    QmlHarness& harness = *view;
    // A QPointer turns null when its object is destroyed elsewhere, so the destructor cannot
    // delete the state a second time and a test can ask whether the route still exists.
    QPointer<PrestartScreenState> state;
    QPointer<Route> route;

    /// Set to keep the documents and support folders of an earlier screen: a restart.
    QString sharedHome;

    // Both service folders hang off this one path, so two screens given the same sharedHome see
    // the same files on disk. With none set, each screen starts from its own empty temporary
    // folder.
    QString base() const { return sharedHome.isEmpty() ? home.path() : sharedHome; }
    QString documents() const { return QDir(base()).filePath(QStringLiteral("documents")); }

    // Must be called after sharedHome is set, because the folder lambdas copy finished paths. The
    // picker lambda holds `this` instead, so the screen has to stay in place for as long as the
    // state may pick a photo.
    PrestartScreenServices services()
    {
        PrestartScreenServices made;
        made.clock = &clock;
        made.network = &network;
        const QString documentsPath = documents();
        const QString supportPath = QDir(base()).filePath(QStringLiteral("support"));
        made.documentsDirectory = [documentsPath] { return checklistViewsFolder(documentsPath); };
        made.supportDirectory = [supportPath] { return checklistViewsFolder(supportPath); };
        made.platformOrigin = checklistViewsOrigin;
        made.brandName = QStringLiteral("Vantorel");
        made.pickImage = [this] { return checklistViewsPicked(pickedPhoto); };
        return made;
    }

    // The common input of most tests here: three questions that each carry a different rule, one
    // required document, two observers and a required signature. Many checks below rest on these
    // values, so changing a flag, id or text here changes what they expect.
    static PrestartScreenInputs guided()
    {
        PrestartScreenInputs inputs;
        inputs.asset.id = 7;
        inputs.asset.reference = QStringLiteral("EX-07");
        // The tags are part of the name on purpose of the checks: the page has to carry them as
        // plain characters.
        inputs.asset.name = QStringLiteral("Excavator <b>north</b> pit");
        // The reading that the hours entered in a test are measured against: 1500 lies 20.5 below
        // it and brings up the warning.
        inputs.asset.hourMeter = 1520.5;
        inputs.asset.meters = 1234567;
        GuideBundle bundle;
        bundle.guide.id = 3;
        bundle.guide.name = QStringLiteral("Daily excavator check");
        bundle.guide.signatureRequired = true;
        bundle.guide.nominateObserver = true;
        bundle.guide.allowHoursUpdate = true;
        CachedQuestion brakes = checklistViewsQuestion(11, QStringLiteral("Do the brakes hold on a slope?"));
        brakes.context = QStringLiteral("Park on the ramp and release the pedal.");
        // Gives card 0 its critical mark. noStillOperates stays unset here, so this card offers no
        // "still operational" answer.
        brakes.requiredToBeYes = true;
        CachedQuestion mirrors = checklistViewsQuestion(12, QStringLiteral("Are the mirrors clean and undamaged?"));
        // Gives card 1 the third answer, "No, but still operational", and the next flag makes its
        // work order line appear after a No.
        mirrors.noStillOperates = true;
        mirrors.generateWorkOrderOnFailure = true;
        mirrors.imageUrl = checklistViewsImageLink;
        CachedQuestion beacon = checklistViewsQuestion(13, QStringLiteral("Does the beacon light turn on?"));
        // Makes card 2 offer the photo button before any answer is given, and call the photo
        // required later on.
        beacon.imageRequiredForYesResponse = true;
        bundle.questions = {brakes, mirrors, beacon};
        CachedDocument rules;
        rules.id = 41;
        rules.guideId = 3;
        rules.title = QStringLiteral("Site rules for the north pit");
        rules.url = QStringLiteral("/media/documents/rules.pdf");
        rules.requiredToBeYes = true;
        bundle.documents = {rules};
        inputs.guide = bundle;
        CachedObserver jo;
        jo.id = 21;
        jo.name = QStringLiteral("Jo Observer");
        CachedObserver blank;
        // Left without a name, so the observer list has to fall back to a label made from the id:
        // "Operator 22".
        blank.id = 22;
        inputs.observers = QList<CachedObserver>{jo, blank};
        return inputs;
    }

    // The reference image is on the device already, so it shows without the network.
    bool keepReferenceImage()
    {
        // The file name must be the key the cache works out itself, from the resolved address and
        // no second value. With any other key the lookup would miss and the page would turn to the
        // network.
        const QUrl address = checklistViewsOrigin.resolved(QUrl(checklistViewsImageLink));
        const QString file = QDir(QDir(documents()).filePath(QString::fromLatin1(QuestionImageCache::folderName)))
                                 .filePath(QuestionImageCache::keyOf(address, std::nullopt) + QStringLiteral(".img"));
        return checklistViewsWrite(file, checklistViewsPng(QColor(40, 120, 180), QSize(480, 240)));
    }

    // Brings the page up in a fixed order: files on disk, a navigator with a home route, the
    // state, its route, the push, and then the state's own open(). Returns false at the first step
    // that fails, so callers wrap it in QVERIFY. The inputs are taken by value and then moved, so
    // a caller's copy stays usable.
    bool open(PrestartScreenInputs inputs)
    {
        pickedPhoto = home.filePath(QStringLiteral("picked/mirror.png"));
        if (!checklistViewsWrite(pickedPhoto, checklistViewsPng(QColor(200, 80, 40))) || !keepReferenceImage())
            return false;
        if (!harness.loadInline("import QtQuick\nimport Vantorel.Navigation\n"
                                "Navigator { home: Item { objectName: \"checklist-views-home\" } }"))
            return false;
        // From here on `home` is the QML item and hides the temporary folder member of the same
        // name; the photo path above still uses the folder.
        QQuickItem* home = harness.findInWindow(QStringLiteral("checklist-views-home"));
        Route* homeRoute = home ? Navigation::routeOf(home) : nullptr;
        if (!homeRoute || !homeRoute->stack())
            return false;
        // Replaces whatever PIN check the inputs came with, so a test scripts operators through
        // `pins` and not through the inputs.
        inputs.pinCheck = pins;
        PrestartScreenHooks hooks;
        hooks.kioskSession = &session;
        // Created without a parent, so the destructor of this struct is what deletes it. The hook
        // passes a pointer to the session member, which therefore has to outlive the state.
        state = new PrestartScreenState(std::move(inputs), services(), hooks);
        // The page gets the state as an initial property, passed as a plain QObject pointer, so it
        // is there while the page's bindings are first evaluated.
        route = new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"),
                          QUrl(QStringLiteral("qrc:/Vantorel/PrestartChecklist/PrestartChecklistPage.qml")),
                          {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state.data())}});
        // Done before the push, so the state already knows its route when the page is built on top
        // of it.
        state->attachRoute(route);
        if (!homeRoute->stack()->push(route))
            return false;
        state->open();
        // A visible page is all this waits for. Input may still be blocked at that moment, which
        // is why tests that tap or type first wait for inputBlocked() to clear.
        return waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-checklist-page")); }, 5000);
    }

    // Also handles an open() that gave up early: the state is then null, dispose() is skipped and
    // deleting null does nothing. The view goes by an explicit reset because members would
    // otherwise be destroyed only after this body, and so after the state.
    ~ChecklistViewsScreen()
    {
        // The page goes before the state it reads.
        if (state)
            state->dispose();
        view.reset();
        delete state.data();
    }

    // The question's card, scrolled into view.
    QQuickItem* card(int index)
    {
        // Names count from 0, so index 1 is the second question. Each call may scroll the list, so
        // positions measured earlier no longer hold.
        const QString name = QStringLiteral("prestart-question-%1").arg(index);
        return reveal(name) ? harness.findVisibleInWindow(name) : nullptr;
    }
    // Null covers three cases: the card could not be reached, it has no such item, or the item is
    // hidden. The lookup is limited to the card because the same object names recur in all of
    // them.
    QQuickItem* inCard(int index, const QString& name)
    {
        QQuickItem* shown = card(index);
        QQuickItem* below = shown ? QmlHarness::findBelow(shown, name) : nullptr;
        return below && below->isVisible() ? below : nullptr;
    }
    bool clickInCard(int index, const QString& name) { return harness.tapItem(inCard(index, name)); }
    bool click(const QString& name) { return harness.tap(name); }
    // Reads the model and not the page, so it tells what the state holds even while the picture is
    // still being drawn. Each entry is a map with an "id".
    QVariantList photosOf(int row) const
    {
        return state->questions()->data(state->questions()->index(row), PrestartQuestionListModel::PhotosRole).toList();
    }
    // Scrolls the list so that the item named `name` is on screen.
    bool reveal(const QString& name)
    {
        auto* list = qobject_cast<QQuickItem*>(harness.findInWindow(QStringLiteral("prestart-checklist-list")));
        if (!list)
            return false;
        // The step limit ends the search for a name that never turns up: 60 steps of 200 cover
        // 12000 units of list.
        for (int step = 0; step < 60; ++step) {
            QQuickItem* item = harness.findInWindow(name);
            if (item && item->isVisible()) {
                // Measured in the list's own coordinates, where 0 is the upper edge of what is on
                // screen and a negative y lies above it.
                const QPointF top = item->mapToItem(list, QPointF(0, 0));
                // An item counts as shown when it fits completely, or when its top is in the upper
                // third. The second case is for cards taller than the list: with a list 600 high,
                // a card of 700 at y 40 ends at 740, but 40 is less than 200, so it is accepted.
                if (top.y() >= 0 && (top.y() + item->height() <= list->height() || top.y() < list->height() / 3))
                    return true;
                // Puts the item's top 40 below the upper edge. With contentY at 500 and the item
                // at y 700, the new contentY is 1160 and the item lands at 40.
                list->setProperty("contentY", list->property("contentY").toReal() + top.y() - 40);
            } else {
                // Nothing to measure yet, so move down and look again: a list may create an item
                // only when it comes near the view.
                list->setProperty("contentY", list->property("contentY").toReal() + 200);
            }
            // The new position takes effect in layout first; measuring again without a frame in
            // between could read the old place.
            harness.waitForFrame();
        }
        return false;
    }
    // Returns the findings as text, and an empty list means the page passed. Colours that never
    // settle come back as a finding too, so the test fails with that reason. `elided` is handed on
    // to the check's rules under the same screen name.
    QStringList sweep(const testing::ScreenThemes& themes, const QString& name, const QStringList& elided = {})
    {
        // The choices' colours move for a moment after a tap; the check reads the settled page.
        if (!waitUntil([&] { return !checklistViewsChoiceMoving(harness.window()->contentItem()); }, 2000))
            return {name + QStringLiteral(": an answer's colours still move")};
        const testing::ScreenCheckRules rules{name, elided, {}};
        // The check switches themes through the callback. The screenshots need a second pass over
        // the themes, with a frame after each switch so that the saved picture shows the new
        // colours.
        QStringList findings = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                           [&](const QString& theme) { themes.apply(theme); });
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            harness.waitForFrame();
            harness.saveScreenshot(name + u'-' + theme);
        }
        // Leaves a fixed theme behind whichever came last, so the rest of the test does not depend
        // on the order of the list.
        themes.apply(QStringLiteral("light"));
        return findings;
    }
};

} // namespace

// Every slot builds its own screen, so answers, drafts and sessions do not pass from one test to
// the next. Only the themes are shared, and sweep() puts them back to light.
class TestPrestartChecklistViews : public QObject
{
    Q_OBJECT

    testing::ScreenThemes m_themes;

private slots:
    // Qt Test runs this once before the other slots and skips them all if it fails. The modules
    // must be registered before the first QML text that imports them is loaded.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Kiosk();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartChecklist();
        qml_register_types_Vantorel_PrestartAnswers();
        qml_register_types_Vantorel_PrestartHistory();
        QVERIFY(m_themes.ready());
    }

    // Fills in the three cards in turn and checks the state after each tap as well as the page, so
    // a tap that only changes the look of a button fails. It ends with all questions answered but
    // the observer, document and signature still open.
    void answersNotesAndPhotos()
    {
        ChecklistViewsScreen screen;
        QVERIFY(screen.open(ChecklistViewsScreen::guided()));
        QVERIFY(waitUntil([&] { return !screen.state->inputBlocked(); }, 5000));
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-checklist-reference"))),
                 QStringLiteral("EX-07"));
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-checklist-asset-name"))),
                 QStringLiteral("Excavator <b>north</b> pit"));
        // Each mark is checked on a card that has the rule and on one that lacks it, so showing it
        // everywhere would fail as well.
        QVERIFY(screen.inCard(0, QStringLiteral("prestart-question-critical")));
        QVERIFY(!screen.inCard(1, QStringLiteral("prestart-question-critical")));
        QVERIFY(!screen.inCard(0, QStringLiteral("prestart-answer-still-operational")));
        QVERIFY(screen.inCard(1, QStringLiteral("prestart-answer-still-operational")));
        // Before any answer: no outcome, and the main button waits.
        QVERIFY(!screen.harness.findVisibleInWindow(QStringLiteral("prestart-outcome-row")));
        // The pointer is kept and asked again after the last answer, to show that answers alone do
        // not enable the button.
        auto* submit = screen.harness.findVisibleInWindow(QStringLiteral("prestart-submit"));
        QVERIFY(submit && !submit->isEnabled());
        // A photo is asked of the third question before its answer, and no notes yet.
        QVERIFY(screen.inCard(2, QStringLiteral("prestart-photo-add")));
        QVERIFY(!screen.inCard(2, QStringLiteral("prestart-question-notes")));

        // A person taps once the page stands still: the first card in the same place over three
        // frames running (on a loaded machine a layout can still be pending after one).
        QVERIFY(waitUntil([&] {
            // Looking the item up may scroll the list, so its place is read only afterwards. Any
            // movement or missed frame ends this round with false, and the outer wait starts a new
            // one with a fresh position.
            QQuickItem* yes = screen.inCard(0, QStringLiteral("prestart-answer-yes"));
            if (!yes)
                return false;
            const QRectF before = yes->mapRectToScene(yes->boundingRect());
            for (int frame = 0; frame < 3; ++frame)
                if (!screen.harness.waitForFrame() || yes->mapRectToScene(yes->boundingRect()) != before)
                    return false;
            return true;
        }, 5000));
        QVERIFY(screen.clickInCard(0, QStringLiteral("prestart-answer-yes")));
        // The answer is an optional: unanswered is empty, which is different from a No, stored as
        // false.
        QCOMPARE(screen.state->questions()->at(0).answer, std::optional<bool>(true));
        QVERIFY(screen.clickInCard(1, QStringLiteral("prestart-answer-no")));
        QCOMPARE(screen.state->questions()->at(1).answer, std::optional<bool>(false));
        QVERIFY(waitUntil([&] { return screen.inCard(1, QStringLiteral("prestart-question-notes")) != nullptr; }, 2000));
        // The field appears empty after the No, and a No needs notes, so the error is there from
        // the start and goes once the text has reached the question.
        QCOMPARE(checklistViewsText(screen.inCard(1, QStringLiteral("prestart-question-notes-error"))),
                 QStringLiteral("Required \u2014 say what is wrong"));
        QVERIFY(screen.inCard(1, QStringLiteral("prestart-work-order")));

        // Typed notes reach the question as typed.
        // The field just appeared: clicked once its place is drawn; the text goes in as typed.
        QVERIFY(screen.harness.waitForFrame());
        QVERIFY(screen.clickInCard(1, QStringLiteral("prestart-question-notes")));
        // Sets the whole text at once instead of sending keys; the wait after it proves that the
        // change travels from the field to the state.
        screen.inCard(1, QStringLiteral("prestart-question-notes"))->setProperty("text", QStringLiteral("Left mirror cracked"));
        QVERIFY(waitUntil([&] { return screen.state->questions()->at(1).description == u"Left mirror cracked"; }, 2000));
        QVERIFY(!screen.inCard(1, QStringLiteral("prestart-question-notes-error")));

        // A photo from the picker, then replaced; the copy is the store's, not the picked file.
        QVERIFY(screen.clickInCard(1, QStringLiteral("prestart-photo-add")));
        // Taking the photo over runs asynchronously, so the model is polled until the entry is
        // there.
        QVERIFY(waitUntil([&] { return screen.photosOf(1).size() == 1; }, 5000));
        QVERIFY(waitUntil([&] { return screen.inCard(1, QStringLiteral("prestart-photo-label")) != nullptr; }, 2000));
        QCOMPARE(checklistViewsText(screen.inCard(1, QStringLiteral("prestart-photo-label"))), QStringLiteral("Photo attached"));
        QCOMPARE(checklistViewsText(screen.inCard(1, QStringLiteral("prestart-photo-add"))), QStringLiteral("Add another photo"));
        QVERIFY(!screen.inCard(1, QStringLiteral("prestart-no-photo")));
        // Replacing leaves the count at 1, so the id is the only thing that tells the new photo
        // from the old one.
        const QString firstId = screen.photosOf(1).first().toMap().value(QStringLiteral("id")).toString();
        // "Replace" takes a press only once the first capture has ended and the row is drawn.
        QVERIFY(waitUntil([&] {
            QQuickItem* replace = screen.inCard(1, QStringLiteral("prestart-photo-replace"));
            return replace && replace->isEnabled() && !screen.state->capturingPhoto();
        }, 5000));
        QVERIFY(screen.harness.waitForFrame());
        QVERIFY(screen.clickInCard(1, QStringLiteral("prestart-photo-replace")));
        QVERIFY(waitUntil([&] {
            const QVariantList photos = screen.photosOf(1);
            // Both halves are needed: a count of 2 would mean the photo was added and not
            // replaced, and an unchanged id that nothing has happened yet.
            return photos.size() == 1 && photos.first().toMap().value(QStringLiteral("id")).toString() != firstId;
        }, 10000));
        // "No, but still operational" keeps the notes and the photo.
        QVERIFY(screen.clickInCard(1, QStringLiteral("prestart-answer-still-operational")));
        // This choice is a No with an extra flag, so notes and photo given for the No still apply
        // to it.
        QVERIFY(screen.state->questions()->at(1).stillOperational);
        QCOMPARE(screen.state->questions()->at(1).description, QStringLiteral("Left mirror cracked"));
        QCOMPARE(screen.photosOf(1).size(), 1);
        QVERIFY(waitUntil([&] { return screen.inCard(1, QStringLiteral("prestart-photo-image")) != nullptr; }, 5000));

        // The third question: a No without a photo, then the photo after all, then Yes keeps it.
        QVERIFY(screen.clickInCard(2, QStringLiteral("prestart-answer-no")));
        QVERIFY(waitUntil([&] { return screen.inCard(2, QStringLiteral("prestart-no-photo")) != nullptr; }, 2000));
        QVERIFY(screen.clickInCard(2, QStringLiteral("prestart-no-photo")));
        QVERIFY(waitUntil([&] { return screen.inCard(2, QStringLiteral("prestart-no-photo-notice")) != nullptr; }, 2000));
        // Having declared that there is no photo, the card takes the add button away; "add one"
        // withdraws that and brings it back.
        QVERIFY(!screen.inCard(2, QStringLiteral("prestart-photo-add")));
        QVERIFY(screen.clickInCard(2, QStringLiteral("prestart-add-one")));
        QVERIFY(waitUntil([&] { return screen.inCard(2, QStringLiteral("prestart-photo-add")) != nullptr; }, 2000));
        // The wording depends on the case: this question has no photo yet and needs one, while
        // card 1, which already had one, read "Add another photo".
        QCOMPARE(checklistViewsText(screen.inCard(2, QStringLiteral("prestart-photo-add"))),
                 QStringLiteral("Choose the required photo"));
        QVERIFY(screen.clickInCard(2, QStringLiteral("prestart-photo-add")));
        QVERIFY(waitUntil([&] { return screen.photosOf(2).size() == 1; }, 5000));
        // Going from No to Yes must not drop the photo, since this question asks for one with a
        // Yes.
        QVERIFY(screen.clickInCard(2, QStringLiteral("prestart-answer-yes")));
        QCOMPARE(screen.photosOf(2).size(), 1);
        QVERIFY(waitUntil([&] { return screen.inCard(2, QStringLiteral("prestart-photo-remove")) != nullptr; }, 2000));
        QCOMPARE(screen.inCard(2, QStringLiteral("prestart-photo-remove"))->property("tip").toString(),
                 QStringLiteral("Remove photo 1"));

        // Every question answered: the outcome shows, and the first thing missing is named.
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-outcome")); }, 2000));
        // Follows from the answers Yes, No but still operational, and Yes: the one defect does not
        // stop the machine, so the outcome is still a pass.
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-outcome"))),
                 QStringLiteral("Outcome: Pass with defect"));
        // The signature and the required document are missing as well; only one reason is shown,
        // and the observer comes first.
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-blocked-reason"))),
                 QStringLiteral("Observer required"));
        QVERIFY(!submit->isEnabled());

        QVERIFY(screen.reveal(QStringLiteral("prestart-meters-card")));
        QVERIFY(screen.state->showHours() && screen.state->showKilometres());
        const QStringList findings = screen.sweep(m_themes, QStringLiteral("prestart-checklist"));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    }

    void metersObserverAndDocuments()
    {
        ChecklistViewsScreen screen;
        QVERIFY(screen.open(ChecklistViewsScreen::guided()));
        QVERIFY(waitUntil([&] { return !screen.state->inputBlocked(); }, 5000));
        QVERIFY(screen.reveal(QStringLiteral("prestart-meter-hours")));
        // The input is looked up below the hours row because its own name does not say which meter
        // it belongs to.
        auto* hours = QmlHarness::findBelow(screen.harness.findVisibleInWindow(QStringLiteral("prestart-meter-hours")),
                                            QStringLiteral("prestart-meter-input"));
        QVERIFY(screen.harness.tapItem(hours));
        hours->setProperty("text", QStringLiteral("1500"));
        QVERIFY(waitUntil([&] { return screen.state->hoursText() == u"1500"; }, 2000));
        // Lower than the last reading: a warning, not a block.
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-meters-warning")); }, 2000));
        // The warning names the brand, which comes from brandName in services() and not from a
        // fixed text on the page.
        QVERIFY(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-meters-warning")))
                    .contains(QStringLiteral("Vantorel")));

        QVERIFY(screen.reveal(QStringLiteral("prestart-observer-choice")));
        QVERIFY(screen.click(QStringLiteral("prestart-observer-choice")));
        QObject* popup = screen.harness.openedPopup(QStringLiteral("prestart-observer-popup"));
        QVERIFY(popup);
        // The nameless observer from guided() has to be listed under its id. The one picked next
        // is the other, whose id 21 must reach the state.
        QVERIFY(QmlHarness::shownTexts(popup).contains(QStringLiteral("Operator 22")));
        QVERIFY(screen.harness.tapItem(QmlHarness::shownTextItem(popup, QStringLiteral("Jo Observer"))));
        QVERIFY(waitUntil([&] { return screen.state->observerId() == std::optional<qint64>(21); }, 2000));

        QVERIFY(screen.reveal(QStringLiteral("prestart-document-read")));
        auto* read = screen.harness.findVisibleInWindow(QStringLiteral("prestart-document-read"));
        // Confirming is off until the document has been opened, and the button's own text says so.
        QVERIFY(read && !read->isEnabled());
        QCOMPARE(read->property("text").toString(), QStringLiteral("Open it to confirm"));
        QVERIFY(screen.harness.findVisibleInWindow(QStringLiteral("prestart-document-required")));
        // Home and checklist make a depth of 2, so anything above that means a further page was
        // pushed.
        QVERIFY(screen.click(QStringLiteral("prestart-document-open")));
        // The viewer is pushed over the checklist; its own tests read it.
        QVERIFY(waitUntil([&] { return screen.route && screen.route->stack() && screen.route->stack()->depth() > 2; }, 5000));
    }

    // The app bar's history opens the asset's history over the checklist, titled with its
    // name, and is off while that is open; back from it turns it on again.
    void theHistoryButtonOpensTheAssetsHistory()
    {
        ChecklistViewsScreen screen;
        QVERIFY(screen.open(ChecklistViewsScreen::guided()));
        QQuickItem* button = screen.harness.findVisibleInWindow(QStringLiteral("prestart-checklist-history"));
        QVERIFY(button && button->isEnabled());
        QVERIFY(screen.click(QStringLiteral("prestart-checklist-history")));
        QQuickItem* page = nullptr;
        // The predicate also stores what it finds, so `page` points to the history page once the
        // wait has succeeded.
        QVERIFY(waitUntil(
            [&] { return (page = screen.harness.findVisibleInWindow(QStringLiteral("prestart-history-page"))); },
            5000));
        RouteStack* stack = screen.route->stack();
        QCOMPARE(stack->top()->name(), QStringLiteral("prestart-history"));
        QQuickItem* bar = QmlHarness::findBelow(page, QStringLiteral("prestart-history-app-bar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("title").toString(), screen.state->assetName());
        // Without this check two empty strings would count as a matching title.
        QVERIFY(!screen.state->assetName().isEmpty());
        QVERIFY(!button->isEnabled());
        QVERIFY(stack->top()->pop());
        // Waits for both, since the checklist being on top again and the button turning on need
        // not happen in the same moment.
        QVERIFY(waitUntil([&] { return stack->top() == screen.route && button->isEnabled(); }, 5000));
    }

    void signatureAndFooter()
    {
        ChecklistViewsScreen screen;
        QVERIFY(screen.open(ChecklistViewsScreen::guided()));
        QVERIFY(waitUntil([&] { return !screen.state->inputBlocked(); }, 5000));
        // With every question answered Yes, whatever still blocks the form comes from elsewhere:
        // the photo, observer, document or signature.
        for (int row = 0; row < 3; ++row)
            QVERIFY(screen.clickInCard(row, QStringLiteral("prestart-answer-yes")));
        QVERIFY(screen.reveal(QStringLiteral("prestart-signature-card")));
        auto* clear = screen.harness.findVisibleInWindow(QStringLiteral("prestart-signature-clear"));
        QVERIFY(clear && !clear->isEnabled());
        auto* pad = screen.harness.findVisibleInWindow(QStringLiteral("signature-pad-surface"));
        QVERIFY(pad);
        // Both ends are fractions of the pad's size, so the stroke stays inside it at any layout.
        // Mapping to the scene gives the window coordinates that the mouse events need.
        const QPoint from = pad->mapToScene(QPointF(pad->width() * 0.2, pad->height() * 0.6)).toPoint();
        const QPoint to = pad->mapToScene(QPointF(pad->width() * 0.7, pad->height() * 0.3)).toPoint();
        QTest::mousePress(screen.harness.window(), Qt::LeftButton, Qt::NoModifier, from);
        // Eight even steps, 5 ms apart, so the pad receives a path and not just a press and a
        // release. On a pad 400 by 200 the stroke runs from (80, 120) to (280, 60); step 4 is at
        // (180, 90) and step 8 is exactly the end point.
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(screen.harness.window(), from + (to - from) * i / 8, 5);
        QTest::mouseRelease(screen.harness.window(), Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(waitUntil([&] { return !screen.state->signature()->isEmpty(); }, 2000));
        QVERIFY(waitUntil([&] { return clear->isEnabled(); }, 2000));
        // Other things are still missing, so the form stays blocked; the check is only that the
        // signature is no longer the reason given.
        QVERIFY(screen.state->blockedReason() != u"Signature required");
        const QStringList findings = screen.sweep(m_themes, QStringLiteral("prestart-signature"));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
        QVERIFY(screen.harness.tapItem(clear));
        QVERIFY(waitUntil([&] { return screen.state->signature()->isEmpty(); }, 2000));
        QVERIFY(waitUntil([&] { return !clear->isEnabled(); }, 2000));
        // The main button is pressed once the rest is done; what it starts is the submission's.
        auto* submit = screen.harness.findVisibleInWindow(QStringLiteral("prestart-submit"));
        QVERIFY(submit && !submit->isEnabled());
        // Pressing the button while it is off must not start a submission.
        QVERIFY(screen.harness.tapItem(submit));
        QVERIFY(!screen.state->submitting());
    }

    void savedDraftNotice()
    {
        // Declared before the screens and so destroyed after them: the inputs hold plain pointers
        // to its cache and queue.
        testing::PrestartStoresFixture stores;
        QVERIFY(stores.importSnapshot(checklistViewsDraftFleet, stores.clock.now()));
        // Builds new inputs for each screen, reading asset 1 and guide 10 back from the imported
        // snapshot. finish() runs each lookup to its end so that its value can be used directly.
        const auto inputs = [&] {
            PrestartScreenInputs made;
            made.asset = *testing::finish(stores.cache.assetById(1));
            made.guide = *testing::finish(stores.cache.guide(10));
            made.cache = &stores.cache;
            made.queue = &stores.queue;
            return made;
        };
        // Kept outside the first screen, whose own temporary folder is removed with it; the draft
        // has to survive the end of the block below.
        QTemporaryDir home;
        {
            ChecklistViewsScreen first;
            first.sharedHome = home.path();
            QVERIFY(first.open(inputs()));
            QVERIFY(waitUntil([&] { return !first.state->inputBlocked(); }, 5000));
            QVERIFY(first.state->draftScope());
            // Row 1 with No and still operational: the same two values are read back from the
            // second screen after Resume.
            first.state->chooseAnswer(1, false, true);
            // The draft is written asynchronously. Leaving the block before the write has ended
            // could close the screen with nothing on disk to resume.
            testing::finish(first.state->waitForDraftWrite());
            QVERIFY(first.state->draftSavedAt());
        }
        // Reopened over the same folders: the draft waits for Resume or Discard.
        ChecklistViewsScreen second;
        // Has to be set before open(), which fixes the folder paths in the services.
        second.sharedHome = home.path();
        QVERIFY(second.open(inputs()));
        QVERIFY(waitUntil([&] { return second.state->draftPending(); }, 5000));
        QVERIFY(second.state->draftPendingLine().startsWith(QStringLiteral("Saved draft · ")));
        // Until the user decides, the checklist takes no answers, so a new answer cannot mix with
        // the draft.
        QVERIFY(second.state->inputBlocked());
        QVERIFY(waitUntil([&] { return second.harness.findVisibleInWindow(QStringLiteral("prestart-draft-resume")) != nullptr; }, 5000));
        QVERIFY(second.harness.findVisibleInWindow(QStringLiteral("prestart-draft-discard")));
        const QStringList findings = second.sweep(m_themes, QStringLiteral("prestart-draft-notice"));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
        // Resume takes the drafted answer back and the checklist takes input again.
        QVERIFY(second.click(QStringLiteral("prestart-draft-resume")));
        QVERIFY(waitUntil([&] { return second.state->resumed() && !second.state->inputBlocked(); }, 5000));
        // Resume fills the model again from disk: this screen was never given an answer itself.
        QCOMPARE(second.state->questions()->at(1).answer, std::optional<bool>(false));
        QVERIFY(second.state->questions()->at(1).stillOperational);
    }

    void lockGate()
    {
        ChecklistViewsScreen screen;
        PrestartScreenInputs inputs = ChecklistViewsScreen::guided();
        // The checklist belongs to operator 5, but nobody has signed in to the session, so the
        // page starts out locked.
        inputs.kioskOperator = KioskOperator{5, QStringLiteral("Sam <i>Operator</i>")};
        // The scripted entry carries the same id and name as the operator above.
        screen.pins->operators = {testing::scriptedPinEntry(5, 4, QStringLiteral("Sam <i>Operator</i>"))};
        // Passed as a copy, so the operator can still be read from `inputs` for the sign-in
        // further down.
        QVERIFY(screen.open(inputs));
        QVERIFY(screen.state->locked());
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-locked")); }, 5000));
        // While locked, the gate takes the place of the questions: the list must not be visible.
        QVERIFY(!screen.harness.findVisibleInWindow(QStringLiteral("prestart-checklist-list")));
        // The operator's name goes into the button with its tags as plain characters.
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-locked-discard"))),
                 QStringLiteral("Discard Sam <i>Operator</i>'s pre-start"));
        QVERIFY(screen.harness.findVisibleInWindow(QStringLiteral("prestart-locked-panel")));
        const QStringList findings = screen.sweep(m_themes, QStringLiteral("prestart-checklist-locked"));
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));

        // "Discard …'s pre-start" asks first; "Keep it" keeps the gate.
        QVERIFY(screen.click(QStringLiteral("prestart-locked-discard")));
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-discard-keep")); }, 5000));
        QCOMPARE(checklistViewsText(screen.harness.findVisibleInWindow(QStringLiteral("prestart-discard-title"))),
                 screen.state->discardTitle());
        QVERIFY(screen.click(QStringLiteral("prestart-discard-keep")));
        // The dialog closing is waited for first; only then does an unchanged state show that
        // "Keep it" ended nothing.
        QVERIFY(waitUntil([&] { return !screen.state->discardConfirmationOpen(); }, 5000));
        QVERIFY(screen.state->isMounted());
        QVERIFY(screen.harness.findVisibleInWindow(QStringLiteral("prestart-locked")));

        // The operator signing back in opens the checklist again.
        screen.session.signIn(*inputs.kioskOperator);
        // Signing in on the session is enough: the state follows it without a call from the test,
        // and the list comes back.
        QVERIFY(waitUntil([&] { return !screen.state->locked(); }, 5000));
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-checklist-list")); }, 5000));

        // Locked again, "Discard" ends the checklist.
        screen.session.lock();
        QVERIFY(waitUntil([&] { return screen.state->locked(); }, 5000));
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-locked-discard")); }, 5000));
        QVERIFY(screen.click(QStringLiteral("prestart-locked-discard")));
        QVERIFY(waitUntil([&] { return screen.harness.findVisibleInWindow(QStringLiteral("prestart-discard-confirm")); }, 5000));
        QVERIFY(screen.click(QStringLiteral("prestart-discard-confirm")));
        // The state object itself is still there after the discard, only no longer mounted; the
        // screen's destructor deletes it.
        QVERIFY(waitUntil([&] { return !screen.state->isMounted(); }, 5000));
    }
};

} // namespace vantorel

// Defined with its qualified name outside the namespace, so the compiler rejects it if it stops
// matching the declaration in the header.
std::unique_ptr<QObject> vantorel::makePrestartChecklistViewsTest()
{
    return std::make_unique<TestPrestartChecklistViews>();
}

#include "test_prestart_checklist_views.moc"
