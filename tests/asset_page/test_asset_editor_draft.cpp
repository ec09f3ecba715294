// The asset editor's draft driven headless over calls the test answers: the identity and site
// rules, what a save sends for an existing and for a new asset, the choice and site entries, the
// category picker and its limit, the failures that hold saving until a reload, and the draft
// hidden, shown again after an account check, and thrown away.
#include "../live_map/task_runner.h"

#include "support/settle_posted_work.h"
#include "support/test_classes.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_editor_session.h"
#include "core/one_shot.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace vantorel {

using testing::Pending;
using Visibility = AssetControlEditorVisibility;

namespace {

// One bound in milliseconds for every wait in these tests, both on a condition and on a pending
// task.
constexpr int editorDraftWaitMs = 5000;

// The flags are set on their own and never derived from `status`: a 409 counts as an edit conflict
// here only when the caller also passes `conflict`. An empty `status` makes a failure that carries
// no status at all.
AssetControlException editorDraftFailure(const char* text, std::optional<int> status, bool conflict = false,
                                         bool lost = false)
{
    AssetControlFailureFlags flags;
    flags.editConflict = conflict;
    flags.sessionLost = lost;
    return AssetControlException(QString::fromUtf8(text), flags, status);
}

/// Editor data of asset 7 on site 3, or of a new asset when `assetId` is empty.
Json editorDraftData(const QString& assetId = QStringLiteral("7"))
{
    // Several values are outside the choices below: meter_source is "gps" while only "can" is
    // offered, the pre-start status is "off" while only "on" is offered, and hour_source is null
    // with no choices at all. The entry tests depend on these gaps. The category ids are stored as
    // 2, 1, so a comparison that minded the order would see a change where there is none.
    Json fields{{"reference", "EX-014"},    {"name", "Excavator"},
                {"site_id", "3"},           {"category_ids", Json::array({"2", "1"})},
                {"installed", true},        {"mobility", "mobile"},
                {"meter_source", "gps"},    {"hour_source", nullptr},
                {"use_server_time", false}, {"pre_start_system_status", "off"}};
    // The order of the categories matters: id 10 comes before id 9 and has no name, and the picker
    // test expects it in the third row under a made-up label. Site 4 has no customer or client
    // name, so its entry is expected to be the bare site name.
    Json data{{"fields", fields},
              {"editable_fields",
               Json::array({"reference", "name", "site_id", "category_ids", "installed", "mobility", "meter_source",
                            "hour_source", "use_server_time", "pre_start_system_status"})},
              {"choices",
               {{"mobility",
                 Json::array({{{"value", "mobile"}, {"label", "Mobile"}}, {{"value", "fixed"}, {"label", "Fixed"}}})},
                {"meter_source", Json::array({{{"value", "can"}, {"label", "CAN bus"}}})},
                {"pre_start_system_status", Json::array({{{"value", "on"}, {"label", "On"}}})}}},
              {"categories",
               Json::array({{{"id", "1"}, {"name", "Heavy"}},
                            {{"id", "2"}, {"name", "Yellow Fleet"}},
                            {{"id", "10"}, {"name", ""}},
                            {{"id", "9"}, {"name", "Hired"}}})},
              {"sites",
               Json::array({{{"id", "3"}, {"name", "Depot"}, {"customer_name", "Acme"}, {"client_name", "Client"}},
                            {{"id", "4"}, {"name", "Quarry"}}})},
              {"capabilities", Json::object()}};
    if (assetId.isEmpty()) {
        // A new asset starts with just these six fields, and no "asset_id" key is added. `open()`
        // looks for that key to tell the two kinds of data apart.
        data["fields"] = {{"reference", ""},    {"name", ""},
                          {"site_id", nullptr}, {"category_ids", Json::array()},
                          {"installed", false}, {"mobility", nullptr}};
        data["editable_fields"] =
            Json::array({"reference", "name", "site_id", "category_ids", "installed", "mobility"});
        data["revision"] = "";
    } else {
        data["asset_id"] = assetId.toStdString();
        // The same revision whatever `assetId` is; whatASaveSends expects exactly this text to
        // come back with the save of an existing asset.
        data["revision"] = "7:1";
    }
    return data;
}

/// Gives `data` categories 1 to `count`, all of them on the asset.
void editorDraftManyCategories(Json& data, int count)
{
    // Ids and names count up together, so entry i of the list has id i+1: with a count of 101,
    // index 99 is id "100", named "C100". Both lists are replaced whole, so nothing of the default
    // categories stays behind.
    Json categories = Json::array();
    Json ids = Json::array();
    for (int i = 1; i <= count; ++i) {
        categories.push_back({{"id", std::to_string(i)}, {"name", "C" + std::to_string(i)}});
        ids.push_back(std::to_string(i));
    }
    data["categories"] = categories;
    data["fields"]["category_ids"] = ids;
}

/// The platform as the editor sees it: every call counted, each answer the test's to choose.
struct EditorDraftPlatform
{
    // Read afresh by each load and by the answer to an edit's save, so a test can change it
    // between two calls and the next answer follows.
    Json data = editorDraftData();
    // Counted before the check can fail, so failed checks are included.
    int verifies = 0;
    int loads = 0;
    /// Thrown by the next account checks while set.
    std::exception_ptr verifyError;
    // The fields of each save that reached the platform, failed ones included. A call refused
    // before sending adds nothing, which is how the tests tell the two kinds of failure apart.
    QList<Json> sent;
    // Written by saveEditor alone; creating an asset passes no revision. `sentSite` is its
    // counterpart and is written by createAsset alone.
    QString sentRevision;
    QString sentSite;
    /// Thrown by the save (after sending) or, with `refuseBeforeSending`, by the call itself.
    std::exception_ptr saveError;
    bool refuseBeforeSending = false;
    /// Set: the save waits for it.
    std::optional<OneShot<>> saveHeld;

    // The coroutines are static and take the platform as a pointer, so the pointer is copied into
    // the coroutine frame and doesn't depend on the lambda that made the call. The platform itself
    // must outlive every task it has handed out.
    static QCoro::Task<> verify(EditorDraftPlatform* p)
    {
        ++p->verifies;
        if (p->verifyError)
            std::rethrow_exception(p->verifyError);
        co_return;
    }
    static QCoro::Task<AssetControlEditorData> read(EditorDraftPlatform* p)
    {
        ++p->loads;
        co_return AssetControlEditorData::fromJson(p->data);
    }
    /// Takes the fields, waits while the save is held, then fails when told to.
    static QCoro::Task<> receive(EditorDraftPlatform* p, Json fields)
    {
        // Recorded before the wait and before the failure, so a test can count a save that is
        // still held or that later fails.
        p->sent.append(fields);
        if (p->saveHeld) {
            // The coroutine waits on its own copy, so changing `saveHeld` meanwhile doesn't
            // disturb the wait. Copies share one signal: the test keeps `reply`, and its
            // `reply.set()` releases this copy.
            OneShot<> held = *p->saveHeld;
            co_await held;
        }
        // Looked at only after the hold ends, so an error set while the save is waiting still
        // takes effect.
        if (p->saveError)
            std::rethrow_exception(p->saveError);
    }
    static QCoro::Task<AssetControlEditorData> store(EditorDraftPlatform* p, Json fields)
    {
        QCoro::Task<> taking = receive(p, std::move(fields));
        co_await taking;
        // The answer is built from `data` as it stands; the fields just sent are not merged into
        // it.
        co_return AssetControlEditorData::fromJson(p->data);
    }
    static QCoro::Task<AssetControlDetail> made(EditorDraftPlatform* p, Json fields)
    {
        QCoro::Task<> taking = receive(p, std::move(fields));
        co_await taking;
        // Only the id is filled in. "501" appears nowhere else in the answers, so a result of
        // "501" can only have come from the create call.
        AssetControlDetail detail;
        detail.item.id = QStringLiteral("501");
        co_return detail;
    }

    // Each lambda keeps a raw `this`, so the platform has to live longer than the session that
    // receives these calls. The load calls ignore their arguments and answer with `data`, whatever
    // asset or site was asked for.
    AssetControlEditorCalls calls()
    {
        AssetControlEditorCalls calls;
        calls.verifyAccount = [this] { return verify(this); };
        calls.loadEditor = [this](QString) { return read(this); };
        calls.loadNewEditor = [this](std::optional<QString>) { return read(this); };
        calls.saveEditor = [this](QString, QString revision, Json fields) {
            // This lambda is no coroutine, so the exception leaves the call itself, before a task
            // exists and before anything is recorded. An error from `receive()` travels inside the
            // task instead and appears when the task is awaited. The editor has to cope with both
            // ways.
            if (refuseBeforeSending)
                throw std::invalid_argument("Unsupported new asset fields.");
            sentRevision = revision;
            return store(this, std::move(fields));
        };
        calls.createAsset = [this](Json fields, QString site) {
            if (refuseBeforeSending)
                throw std::invalid_argument("Unsupported new asset fields.");
            sentSite = site;
            return made(this, std::move(fields));
        };
        return calls;
    }
};

} // namespace

// Qt Test runs the private slots as tests, so the helpers above them stay in the plain private
// section. A slot ending in `_data` supplies the rows for the slot of the same name. Q_OBJECT in a
// source file needs the moc include at the end, after the class is complete.
class TestAssetEditorDraft : public QObject
{
    Q_OBJECT
    std::unique_ptr<EditorDraftPlatform> m_platform;
    // Declared after the platform and therefore destroyed before it, since the calls the editor
    // holds point into the platform.
    std::unique_ptr<AssetControlEditorSession> m_editor;
    // Set by `open()` only. Tests that build the editor themselves leave it null and must not read
    // it.
    std::unique_ptr<QSignalSpy> m_finished;
    // Filled through the handler that `open()` installs; an editor built directly in a test
    // reports nothing here.
    QList<std::exception_ptr> m_sessionErrors;

    EditorDraftPlatform& platform() { return *m_platform; }
    AssetControlEditorSession& editor() { return *m_editor; }

    /// An editor of asset 7 (none: a new asset), shown with its form.
    bool open(const std::optional<QString>& assetId = QStringLiteral("7"))
    {
        // The data is swapped only while it still describes an existing asset. A test that has
        // prepared its own new-asset data, such as the one with 101 categories, keeps it.
        if (!assetId && m_platform->data.contains("asset_id"))
            m_platform->data = editorDraftData(QString());
        m_editor = std::make_unique<AssetControlEditorSession>(m_platform->calls(), assetId, std::nullopt);
        // The handler and the spy are in place before `start()`, so nothing reported during the
        // start is missed.
        m_editor->setSessionError([this](std::exception_ptr error) { m_sessionErrors.append(error); });
        m_finished = std::make_unique<QSignalSpy>(m_editor.get(), &AssetControlEditorSession::finished);
        m_editor->start(Visibility::active);
        // True once the form is up, so callers wrap `open()` in QVERIFY, which ends the test
        // function when the form never appears.
        return shown();
    }
    bool shown()
    {
        // Both conditions are needed: the body has to be the form, and its content must not be
        // hidden. A locked draft meets neither.
        return testing::waitUntil([&] { return editor().bodyKind() == u"form" && editor().contentShown(); },
                                  editorDraftWaitMs);
    }
    bool ended()
    {
        return testing::waitUntil([&] { return editor().ended(); }, editorDraftWaitMs);
    }
    // Runs one save to its end, whether or not anything was sent. The outcome is then read from
    // the editor's messages and from `platform().sent`.
    void saveNow()
    {
        Pending<void> saving(editor().save());
        saving.get(editorDraftWaitMs);
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so counters,
    // errors and data changed by one row never reach the next.
    void init()
    {
        m_platform = std::make_unique<EditorDraftPlatform>();
        m_sessionErrors.clear();
    }
    // The spy goes before the object it watches. Work still posted after the editor is gone is run
    // here, while the platform still exists; it is replaced only in the next `init()`.
    void cleanup()
    {
        m_finished.reset();
        m_editor.reset();
        testing::settlePostedWork();
    }

    // Empty message columns mean that the save must go out. A new asset needs a reference or a
    // name, one being enough, and spaces alone count as empty; when both are missing, both fields
    // get the message.
    void theIdentityRulesStopASave_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("referenceMessage");
        QTest::addColumn<QString>("nameMessage");
        const QString missing = QString::fromUtf8(AssetControlEditorSession::identityMissing);
        const QString control = QString::fromUtf8(AssetControlEditorSession::controlCharacters);
        QTest::newRow("new, both empty") << true << QString() << QString() << missing << missing;
        QTest::newRow("new, spaces and empty") << true << QStringLiteral("   ") << QString() << missing << missing;
        QTest::newRow("new, name only") << true << QString() << QStringLiteral("Loader") << QString() << QString();
        QTest::newRow("tab in reference")
            << false << QStringLiteral("EX\t14") << QStringLiteral("Loader") << control << QString();
        QTest::newRow("tab in name") << false << QStringLiteral("EX-14") << QStringLiteral("Load\ter") << QString()
                                     << control;
        // \x7F is the delete character. It lies above the printable ASCII range, so a check for
        // codes below the space alone would let it through.
        QTest::newRow("delete in name") << true << QStringLiteral("EX-14") << QStringLiteral("L\x7F") << QString()
                                        << control;
        // The rule that one of the two must be given holds for new assets only: an existing asset
        // may lose both, and the save is sent.
        QTest::newRow("existing, both emptied") << false << QString() << QString() << QString() << QString();
    }
    void theIdentityRulesStopASave()
    {
        QFETCH(bool, creating);
        QFETCH(QString, reference);
        QFETCH(QString, name);
        QFETCH(QString, referenceMessage);
        QFETCH(QString, nameMessage);
        QVERIFY(open(creating ? std::nullopt : std::optional<QString>(QStringLiteral("7"))));
        // With a site chosen, a missing site can't be what stops the save, so the result depends
        // on the identity rules alone.
        if (creating)
            editor().chooseSiteAt(1);
        editor().setReference(reference);
        editor().setName(name);
        // Nothing is said before a save is tried.
        QCOMPARE(editor().referenceMessage(), QString());
        saveNow();
        QCOMPARE(editor().referenceMessage(), referenceMessage);
        QCOMPARE(editor().nameMessage(), nameMessage);
        // For "tab in reference" the reference message is set, so `valid` is false and nothing may
        // be sent. For "new, name only" both are empty and exactly one save is expected.
        const bool valid = referenceMessage.isEmpty() && nameMessage.isEmpty();
        QCOMPARE(platform().sent.size(), valid ? 1 : 0);
    }

    void aNewAssetNeedsASite()
    {
        QVERIFY(open(std::nullopt));
        editor().setReference(QStringLiteral("EX-20"));
        saveNow();
        QCOMPARE(editor().siteMessage(), QString::fromUtf8(AssetControlEditorSession::siteMissing));
        QVERIFY(platform().sent.isEmpty());
        // An entry joins client, customer and site name with " / " and leaves out the parts that
        // are absent, so the second site is just "Quarry".
        QCOMPARE(editor().siteEntries(),
                 (QStringList{QStringLiteral("Client / Acme / Depot"), QStringLiteral("Quarry")}));
        // The index counts the entries above, so 1 is Quarry, whose id "4" must arrive as the site
        // of the create call.
        editor().chooseSiteAt(1);
        saveNow();
        QCOMPARE(editor().siteMessage(), QString());
        QCOMPARE(platform().sent.size(), 1);
        QCOMPARE(platform().sentSite, QStringLiteral("4"));
    }

    void whatASaveSends_data()
    {
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QStringList>("categories");
        // The expected text is the compact dump of the sent fields. Object keys come out in
        // alphabetical order, so the rows must list them that way.
        QTest::addColumn<QString>("sent");
        QTest::newRow("edit keeps the spaces")
            << false << QStringLiteral("  EX-15 ") << QStringList() << QStringLiteral(R"({"reference":"  EX-15 "})");
        // The asset holds categories 2, 1 and the picker ends with 1 and 2. The same set is no
        // change, so only the reference is sent.
        QTest::newRow("edit, the same categories in another order is no change")
            << false << QStringLiteral("EX-15") << QStringList{QStringLiteral("1"), QStringLiteral("2")}
            << QStringLiteral(R"({"reference":"EX-15"})");
        // The reference equals the loaded one and is left out. The ids are sent in text order, not
        // by number: "10" comes before "9" because '1' sorts before '9'.
        QTest::newRow("edit, categories changed")
            << false << QStringLiteral("EX-014") << QStringList{QStringLiteral("9"), QStringLiteral("10")}
            << QStringLiteral(R"({"category_ids":["10","9"]})");
        // An edit keeps the outer spaces while a create drops them. The empty name is still sent,
        // but `installed` and `mobility` are not, although both are editable fields of a new
        // asset.
        QTest::newRow("create trims and sends only what the create call takes")
            << true << QStringLiteral("  EX-15 ") << QStringList{QStringLiteral("9")}
            << QStringLiteral(R"({"category_ids":["9"],"name":"","reference":"EX-15","site_id":"3"})");
    }
    void whatASaveSends()
    {
        QFETCH(bool, creating);
        QFETCH(QString, reference);
        QFETCH(QStringList, categories);
        QFETCH(QString, sent);
        QVERIFY(open(creating ? std::nullopt : std::optional<QString>(QStringLiteral("7"))));
        if (creating)
            editor().chooseSiteAt(0);
        editor().setReference(reference);
        // An empty list leaves the picker closed and the categories untouched; it doesn't mean
        // that all of them are removed.
        if (!categories.isEmpty()) {
            editor().openPicker();
            for (const QVariant& row : editor().pickerRows()) {
                const QString id = row.toMap().value(QStringLiteral("id")).toString();
                // Every row is set on or off, so the selection ends as exactly the wanted list.
                // For 9 and 10, the loaded 1 and 2 are cleared on the way.
                editor().tickPicker(id, categories.contains(id));
            }
            editor().applyPicker();
        }
        QVERIFY(editor().saveEnabled());
        saveNow();
        QCOMPARE(platform().sent.size(), 1);
        QCOMPARE(QString::fromStdString(platform().sent.first().dump()), sent);
        if (!creating)
            QCOMPARE(platform().sentRevision, QStringLiteral("7:1"));
        QVERIFY(ended());
        // A new asset reports the id the platform gave it, an existing one the id it was opened
        // with.
        QCOMPARE(editor().result(), std::optional<QString>(creating ? QStringLiteral("501") : QStringLiteral("7")));
    }

    void anUnchangedEditClosesWithoutAQuestion()
    {
        QVERIFY(open());
        QVERIFY(!editor().saveEnabled());
        // Touched and put back is no change either.
        editor().setName(QStringLiteral("Excavator 2"));
        QVERIFY(editor().saveEnabled());
        editor().setName(QStringLiteral("Excavator"));
        QVERIFY(!editor().saveEnabled());
        // With nothing changed the guard must agree by itself. No answer is given here, so a
        // question would leave it waiting.
        Pending<bool> guard(editor().confirmDiscard());
        QVERIFY(guard.get(editorDraftWaitMs));
        QVERIFY(!editor().discardOpen());
        editor().requestClose();
        QVERIFY(ended());
        // An empty result tells the caller that the dialog closed without a save.
        QCOMPARE(editor().result(), std::nullopt);
    }

    void unsavedChangesAreAskedAbout()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        // Held as a pending task because the guard can't finish until the question is answered
        // further down.
        Pending<bool> guard(editor().confirmDiscard());
        QVERIFY(testing::waitUntil([&] { return editor().discardOpen(); }, editorDraftWaitMs));
        // The tab and the cancel button share the one question.
        editor().requestClose();
        // One answer settles both callers: the guard returns false, and the close asked for
        // meanwhile must not happen either.
        editor().answerDiscard(false);
        QVERIFY(!guard.get(editorDraftWaitMs));
        // A close posted for later would not show in `ended()` yet, so posted work is run before
        // the check.
        testing::settlePostedWork();
        QVERIFY(!editor().ended());
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
        editor().requestClose();
        QVERIFY(testing::waitUntil([&] { return editor().discardOpen(); }, editorDraftWaitMs));
        editor().answerDiscard(true);
        QVERIFY(ended());
        QCOMPARE(editor().result(), std::nullopt);
        QVERIFY(platform().sent.isEmpty());
    }

    void thePickerOnMoreThanAHundredIds()
    {
        // Changed before `open()`, because the editor takes its data at load. All 101 categories
        // start on the asset, one above the limit.
        editorDraftManyCategories(platform().data, 101);
        QVERIFY(open());
        editor().openPicker();
        QCOMPARE(editor().pickerSelection().size(), 101);
        // Over the limit only ticked rows change, until fewer than 100 are ticked.
        editor().tickPicker(QStringLiteral("101"), false);
        editor().tickPicker(QStringLiteral("100"), false);
        QCOMPARE(editor().pickerSelection().size(), 99);
        // Index 99 is the row of id 100, just unticked. With 99 ticked there is room for one more,
        // so the row can be ticked.
        QVERIFY(editor().pickerRows().at(99).toMap().value(QStringLiteral("enabled")).toBool());
        // Brings the count from 99 to exactly 100, so the one row left unticked, id 100, becomes
        // disabled.
        editor().tickPicker(QStringLiteral("101"), true);
        QCOMPARE(editor().pickerSelection().size(), 100);
        const QVariantMap unticked = editor().pickerRows().at(99).toMap();
        QCOMPARE(unticked.value(QStringLiteral("id")).toString(), QStringLiteral("100"));
        QVERIFY(!unticked.value(QStringLiteral("enabled")).toBool());
        // Ticking a disabled row through the call must have no effect either, so the count stays
        // at 100.
        editor().tickPicker(QStringLiteral("100"), true);
        QCOMPARE(editor().pickerSelection().size(), 100);
        QCOMPARE(editor().pickerApplyText(), QStringLiteral("Apply (100)"));
        editor().applyPicker();
        saveNow();
        QCOMPARE(platform().sent.size(), 1);
        // The limit includes 100 itself: a save with exactly that many ids goes out.
        QCOMPARE(platform().sent.first()["category_ids"].size(), 100u);
    }

    void aHundredAndOneIdsToSendAreRefused()
    {
        // New-asset data is put in first and has no "asset_id", so `open()` keeps it with the 101
        // categories. The ids arrive with the load and the picker is never opened, which means the
        // save itself has to enforce the limit.
        platform().data = editorDraftData(QString());
        editorDraftManyCategories(platform().data, 101);
        QVERIFY(open(std::nullopt));
        editor().setReference(QStringLiteral("EX-20"));
        editor().chooseSiteAt(0);
        saveNow();
        QCOMPARE(editor().errorText(), QString::fromUtf8(AssetControlEditorSession::tooManyCategories));
        QVERIFY(platform().sent.isEmpty());
        // Nothing was sent, so the platform's state isn't in doubt and the user can go on without
        // a reload.
        QVERIFY(!editor().needsReload());
        QVERIFY(!editor().saving());
    }

    void theCategoryPickerSearchesAndSorts()
    {
        QVERIFY(open());
        editor().openPicker();
        QVERIFY(editor().pickerOpen());
        QCOMPARE(editor().pickerApplyText(), QStringLiteral("Apply (2)"));
        // The search ignores letter case and outer spaces and matches part of a name: "yellow f"
        // finds "Yellow Fleet" alone.
        editor().setPickerSearch(QStringLiteral("  yELLOW f "));
        QCOMPARE(editor().pickerRows().size(), 1);
        QCOMPARE(editor().pickerRows().first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("2"));
        editor().setPickerSearch(QString());
        QCOMPARE(editor().pickerRows().size(), 4);
        // Rows follow the order of the loaded categories, so index 2 is id 10. Its empty name is
        // replaced by a label made from the id.
        QCOMPARE(editor().pickerRows().at(2).toMap().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Category #10"));
        editor().tickPicker(QStringLiteral("10"), true);
        editor().tickPicker(QStringLiteral("9"), true);
        editor().tickPicker(QStringLiteral("1"), false);
        // Cancel leaves the draft as it was.
        editor().cancelPicker();
        QCOMPARE(editor().categoryChips().size(), 2);
        // Opening again starts from the draft and not from the cancelled ticks: category 1,
        // unticked before the cancel, is back, as the "Heavy" chip below shows.
        editor().openPicker();
        editor().tickPicker(QStringLiteral("10"), true);
        editor().tickPicker(QStringLiteral("9"), true);
        editor().applyPicker();
        QStringList chips;
        for (const QVariant& chip : editor().categoryChips())
            chips.append(chip.toMap().value(QStringLiteral("name")).toString());
        // Chips follow the text order of the ids, 1, 10, 2, 9, and not the order of the picker
        // rows or of the names.
        QCOMPARE(chips,
                 (QStringList{QStringLiteral("Heavy"), QStringLiteral("Category #10"), QStringLiteral("Yellow Fleet"),
                              QStringLiteral("Hired")}));
    }

    void theSiteAndChoiceEntries()
    {
        // Site 99 isn't among the offered sites, and an empty pre-start status isn't among the
        // choices. Both must be set before the editor loads.
        platform().data["fields"]["site_id"] = "99";
        platform().data["fields"]["pre_start_system_status"] = "";
        QVERIFY(open());
        // The unlisted current site gets an entry of its own in front, which moves the others down
        // by one: 0 is #99, 1 is Depot, 2 is Quarry. Showing it must not count as a change.
        QCOMPARE(editor().siteEntries().first(), QStringLiteral("Current site (#99)"));
        QCOMPARE(editor().siteIndex(), 0);
        QVERIFY(!editor().dirty());
        editor().chooseSiteAt(2);
        QCOMPARE(editor().changes().dump(), std::string(R"({"site_id":"4"})"));
        // Once an offered site is chosen the entry of the other one goes.
        QCOMPARE(editor().siteEntries().size(), 2);
        // Quarry was chosen at index 2. With the front entry gone the same site is now at index 1,
        // so an index must not be kept across a choice.
        QCOMPARE(editor().siteIndex(), 1);

        // Collected by key into a sorted map, so the comparison doesn't depend on the order of the
        // rows. The pre-start status is absent here because `prestart()` lists it separately.
        QVariantMap rows;
        for (const QVariant& row : editor().configuration())
            rows.insert(row.toMap().value(QStringLiteral("key")).toString(), row);
        QCOMPARE(
            rows.keys(),
            (QStringList{QStringLiteral("hour_source"), QStringLiteral("installed"), QStringLiteral("meter_source"),
                         QStringLiteral("mobility"), QStringLiteral("use_server_time")}));
        const QVariantMap mobility = rows.value(QStringLiteral("mobility")).toMap();
        QCOMPARE(mobility.value(QStringLiteral("entries")).toStringList(),
                 (QStringList{QStringLiteral("Mobile"), QStringLiteral("Fixed")}));
        QVERIFY(!mobility.value(QStringLiteral("firstDisabled")).toBool());
        // "gps" isn't offered, so it stands first as a disabled entry that shows the current value
        // without letting it be chosen. Mobility holds an offered value and has no such entry.
        const QVariantMap meter = rows.value(QStringLiteral("meter_source")).toMap();
        QCOMPARE(meter.value(QStringLiteral("entries")).toStringList(),
                 (QStringList{QStringLiteral("Current value: gps"), QStringLiteral("CAN bus")}));
        QVERIFY(meter.value(QStringLiteral("firstDisabled")).toBool());
        const QVariantMap hour = rows.value(QStringLiteral("hour_source")).toMap();
        QCOMPARE(hour.value(QStringLiteral("entries")).toStringList(),
                 QStringList{QStringLiteral("Current value: unset")});
        QVERIFY(!hour.value(QStringLiteral("changeable")).toBool());
        // An empty text reads "unset", just as the null hour source does.
        QCOMPARE(editor().prestart().first().toMap().value(QStringLiteral("entries")).toStringList(),
                 (QStringList{QStringLiteral("Current value: unset"), QStringLiteral("On")}));

        // The disabled entry and a choiceless field change nothing.
        editor().chooseSettingAt(QStringLiteral("meter_source"), 0);
        editor().chooseSettingAt(QStringLiteral("hour_source"), 0);
        QCOMPARE(editor().changes().dump(), std::string(R"({"site_id":"4"})"));
        // Index 1 is the first real choice, because the current value takes index 0; the change
        // carries its value "can" and not its label.
        editor().chooseSettingAt(QStringLiteral("meter_source"), 1);
        editor().switchSetting(QStringLiteral("installed"), false);
        QCOMPARE(editor().changes().dump(), std::string(R"({"installed":false,"meter_source":"can","site_id":"4"})"));
    }

    void aFailedSaveKeepsTheDraft_data()
    {
        // The columns are plain integers, so a status of 0 stands for no status and is turned into
        // an empty optional in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reload");
        QTest::addColumn<QString>("sentence");
        // kind 0: an asset-control failure of that status (0: none); 1: another failure; 2: a
        // refusal before sending.
        QTest::newRow("409 conflict") << 0 << 409 << true << QStringLiteral("These asset details changed.");
        // After a 400 or a 403 the draft can be saved again at once. A conflict, a 500, a missing
        // status and an unknown failure all need a reload first.
        QTest::newRow("400") << 0 << 400 << false << QStringLiteral("Check the asset details.");
        QTest::newRow("403") << 0 << 403 << false << QStringLiteral("No permission.");
        QTest::newRow("500") << 0 << 500 << true << QStringLiteral("Server fault.");
        QTest::newRow("no status") << 0 << 0 << true << QStringLiteral("Timed out.");
        // The text of an unknown exception, "broken" in this test, is not shown; the editor puts
        // its own sentence in its place.
        QTest::newRow("another failure") << 1 << 0 << true << QString::fromUtf8(AssetControlEditorSession::unconfirmed);
        QTest::newRow("refused before sending")
            << 2 << 0 << false << QString::fromUtf8(AssetControlEditorSession::refused);
    }
    void aFailedSaveKeepsTheDraft()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, reload);
        QFETCH(QString, sentence);
        // Kept in a variable so that the bytes behind `constData()` stay valid while the exception
        // is built.
        const QByteArray text = sentence.toUtf8();
        if (kind == 0)
            platform().saveError = std::make_exception_ptr(editorDraftFailure(
                text.constData(), status ? std::optional<int>(status) : std::nullopt, status == 409));
        else if (kind == 1)
            platform().saveError = std::make_exception_ptr(std::runtime_error("broken"));
        else
            platform().refuseBeforeSending = true;
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        saveNow();
        QVERIFY(!editor().saving());
        QCOMPARE(editor().errorText(), sentence);
        QCOMPARE(editor().needsReload(), reload);
        // The name is still changed in every row, so a disabled save can only come from the
        // pending reload.
        QCOMPARE(editor().saveEnabled(), !reload);
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
        QCOMPARE(editor().saveText(), QStringLiteral("Save changes"));
        if (!reload)
            return;
        // Reloading asks before it drops the changed name, then takes the fresh data.
        const int loads = platform().loads;
        editor().requestReload();
        QVERIFY(testing::waitUntil([&] { return editor().discardOpen(); }, editorDraftWaitMs));
        editor().answerDiscard(true);
        // The load count is checked first, because the old form could satisfy `shown()` before the
        // fresh data has arrived.
        QVERIFY(testing::waitUntil([&] { return platform().loads == loads + 1 && shown(); }, editorDraftWaitMs));
        QVERIFY(!editor().needsReload());
        QCOMPARE(editor().errorText(), QString());
        QCOMPARE(editor().name(), QStringLiteral("Excavator"));
    }

    void aHiddenDraftKeepsItsValues()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        // A baseline, since opening may already have run checks. Hiding must add none, and coming
        // back exactly one.
        const int verifies = platform().verifies;
        editor().setVisibility(Visibility::hidden);
        QCOMPARE(editor().bodyKind(), QStringLiteral("locked"));
        QCOMPARE(editor().lockText(), QStringLiteral("Your draft is hidden while the app is inactive."));
        QVERIFY(!editor().contentShown());
        QVERIFY(!editor().nameUsable());
        QVERIFY(!editor().saveEnabled());
        // Hiding blocks the fields but leaves the values in the draft, so what was typed can be
        // shown again after the check.
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
        QCOMPARE(platform().verifies, verifies);
        editor().setVisibility(Visibility::active);
        QVERIFY(shown());
        QCOMPARE(platform().verifies, verifies + 1);
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
        QVERIFY(editor().saveEnabled());
    }

    void aFailedCheckOnReturnKeepsTheDraft()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        editor().setVisibility(Visibility::hidden);
        // An ordinary failure without the lost-session flag: the draft stays locked and can be
        // retried. aLostSessionOnReturnEndsTheDraft covers the flag, where the draft ends instead.
        platform().verifyError = std::make_exception_ptr(std::runtime_error("store"));
        editor().setVisibility(Visibility::active);
        QVERIFY(testing::waitUntil([&] { return !editor().verifying(); }, editorDraftWaitMs));
        QCOMPARE(editor().bodyKind(), QStringLiteral("locked"));
        QCOMPARE(editor().lockText(), QString::fromUtf8(AssetControlEditorSession::verifyFailed));
        QVERIFY(editor().revealRetryShown());
        // An empty exception pointer tests false, so the next check succeeds.
        platform().verifyError = {};
        editor().retryReveal();
        QVERIFY(shown());
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
    }

    void aSaveConfirmedWhileHiddenClosesOnReturn()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        OneShot<> reply;
        platform().saveHeld = reply;
        // The save starts at once and stops inside `receive()` at the held reply, so `saving()` is
        // already true on the next line.
        Pending<void> saving(editor().save());
        QVERIFY(editor().saving());
        editor().setVisibility(Visibility::hidden);
        reply.set();
        saving.get(editorDraftWaitMs);
        testing::settlePostedWork();
        // Saved while hidden: the dialog stays until the account is checked on return.
        QVERIFY(!editor().ended());
        // The save's success is remembered while hidden, and the result on return comes from it
        // without a second save.
        QCOMPARE(editor().savedId(), std::optional<QString>(QStringLiteral("7")));
        const int verifies = platform().verifies;
        editor().setVisibility(Visibility::active);
        QVERIFY(ended());
        QCOMPARE(platform().verifies, verifies + 1);
        QCOMPARE(editor().result(), std::optional<QString>(QStringLiteral("7")));
    }

    void aSavedDraftWhoseCheckFailsStillCloses()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        OneShot<> reply;
        platform().saveHeld = reply;
        Pending<void> saving(editor().save());
        editor().setVisibility(Visibility::hidden);
        reply.set();
        saving.get(editorDraftWaitMs);
        // Set after the save has succeeded, so only the check on return fails.
        platform().verifyError = std::make_exception_ptr(std::runtime_error("store"));
        editor().setVisibility(Visibility::active);
        QVERIFY(testing::waitUntil([&] { return !editor().verifying(); }, editorDraftWaitMs));
        QVERIFY(!editor().saving());
        QVERIFY(editor().closeEnabled());
        // The button keeps its saving text and stays disabled although `saving()` is false. The
        // asset is already stored, and a second press must not send it again.
        QCOMPARE(editor().saveText(), QStringLiteral("Saving…"));
        QVERIFY(!editor().saveEnabled());
        // The name differs from the loaded one, yet the guard agrees without a question, since the
        // changes are already saved.
        Pending<bool> guard(editor().confirmDiscard());
        QVERIFY(guard.get(editorDraftWaitMs));
        editor().requestClose();
        QVERIFY(ended());
        QCOMPARE(editor().result(), std::optional<QString>(QStringLiteral("7")));
        // One save, never repeated.
        QCOMPARE(platform().sent.size(), 1);
    }

    void theGuardSaysNoWhileSaving()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        OneShot<> reply;
        platform().saveHeld = reply;
        Pending<void> saving(editor().save());
        QVERIFY(!editor().closeEnabled());
        // Nothing answers a question here, so the guard has to refuse by itself while the save is
        // still held.
        Pending<bool> guard(editor().confirmDiscard());
        QVERIFY(!guard.get(editorDraftWaitMs));
        reply.set();
        saving.get(editorDraftWaitMs);
        // The refusal doesn't disturb the save: once the reply is released, the dialog closes with
        // the saved id.
        QVERIFY(ended());
        QCOMPARE(editor().result(), std::optional<QString>(QStringLiteral("7")));
    }

    void closedThrowsTheDraftAway()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        editor().openPicker();
        // Closed with an unsaved name and the picker open. Unlike hiding, this drops data, draft
        // and picker at once and asks nothing.
        editor().setVisibility(Visibility::closed);
        QVERIFY(editor().closed());
        QVERIFY(!editor().data());
        QVERIFY(editor().draft().isEmpty());
        QVERIFY(!editor().dirty());
        QVERIFY(ended());
        QVERIFY(!editor().pickerOpen());
        QCOMPARE(editor().name(), QString());
        QCOMPARE(editor().result(), std::nullopt);
        // The end is announced once, although several parts were open when it came.
        QCOMPARE(m_finished->size(), 1);
        // Nothing reopens it.
        editor().setVisibility(Visibility::active);
        testing::settlePostedWork();
        QCOMPARE(editor().bodyKind(), QStringLiteral("closed"));
    }

    void aLostSessionOnReturnEndsTheDraft()
    {
        QVERIFY(open());
        editor().setName(QStringLiteral("Loader"));
        editor().setVisibility(Visibility::hidden);
        // Only the last argument, the lost session, is true; there is no status and no edit
        // conflict.
        platform().verifyError =
            std::make_exception_ptr(editorDraftFailure("Your session changed or expired.", std::nullopt, false, true));
        editor().setVisibility(Visibility::active);
        QVERIFY(ended());
        QCOMPARE(editor().result(), std::nullopt);
        // The session error is handed on exactly once, to the handler installed by `open()`.
        QCOMPARE(m_sessionErrors.size(), 1);
        QVERIFY(!editor().data());
    }

    void theTabsCloseGuardAsksAsCancelDoes()
    {
        NativeCloseGuard guard;
        NativeReadinessCheck readiness;
        int registered = 0;
        // Built here and not through `open()`, because the registrar has to be set before
        // `start()`.
        m_editor = std::make_unique<AssetControlEditorSession>(platform().calls(), QStringLiteral("7"), std::nullopt);
        m_editor->setRegistrar([&](const NativeCloseGuard& g, const NativeReadinessCheck& r) {
            ++registered;
            guard = g;
            readiness = r;
        });
        m_editor->start(Visibility::active);
        QVERIFY(shown());
        QCOMPARE(registered, 1);
        QVERIFY(guard && readiness);
        // Readiness answers at once with a plain bool and is false as soon as there are unsaved
        // changes. The guard returns a task, since it may have to wait for the user.
        QVERIFY((*readiness)());
        {
            Pending<bool> clean((*guard)());
            QVERIFY(clean.get(editorDraftWaitMs));
        }
        editor().setName(QStringLiteral("Loader"));
        QVERIFY(!(*readiness)());
        Pending<bool> asked((*guard)());
        QVERIFY(testing::waitUntil([&] { return editor().discardOpen(); }, editorDraftWaitMs));
        editor().answerDiscard(false);
        QVERIFY(!asked.get(editorDraftWaitMs));
        QCOMPARE(editor().name(), QStringLiteral("Loader"));
        // Gone, it takes its guard away.
        m_editor.reset();
        // Destroying the editor calls the registrar a second time with an empty guard, so the tab
        // isn't left with one that refers to a destroyed editor.
        QCOMPARE(registered, 2);
        QVERIFY(!guard);
    }

    void aFailedLoadOffersTryAgain()
    {
        // An object without fields can't be used as editor data, so the load fails. The editor is
        // built directly because `open()` would wait for a form that never comes.
        platform().data = Json::object();
        m_editor = std::make_unique<AssetControlEditorSession>(platform().calls(), QStringLiteral("7"), std::nullopt);
        m_editor->start(Visibility::active);
        QVERIFY(testing::waitUntil([&] { return editor().bodyKind() == u"unavailable"; }, editorDraftWaitMs));
        QCOMPARE(editor().unavailableText(), QString::fromUtf8(AssetControlEditorSession::loadFailed));
        platform().data = editorDraftData();
        // The platform's data is valid again by now, and a retry on the same editor must bring up
        // the form without building a new session.
        editor().retryLoad();
        QVERIFY(shown());
        QCOMPARE(editor().reference(), QStringLiteral("EX-014"));
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::TestAssetEditorDraft);
#include "test_asset_editor_draft.moc"
