/*
 * Checks that the native hub's readers turn JSON replies into typed records and refuse malformed
 * ones with an exact message. Small valid replies serve as fixtures; a test hands one to changed()
 * with a list of edits, passes the result to a fromJson() and compares the text that refusalOf()
 * returns with the expected one, empty meaning accepted. Most tests are driven by a table: a slot
 * ending in _data fills rows, and the slot of the same name runs once for each row. The fixtures
 * are never altered in place, so rows do not depend on each other or on their order.
 */
#include "hub_model_tests.h"

#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_models.h"
#include "native_hub/native_hub_search.h"

#include <QTest>

namespace vantorel {

using namespace hub_tests;

namespace {

// The ids in here agree on purpose: event_id repeats the item's id 11, and the three actions
// repeat asset 5 and client 2. The reader compares them, so a row that edits one of them must edit
// its partners too, unless the mismatch is what it tests.
const char* inboxItem = R"({"id": "11", "asset_id": "5", "client_id": "2", "title": "Overspeed",
    "body": "Tipper 7 went 92 km/h.", "occurred_at": "2024-05-01T10:00:00Z", "asset_name": "Tipper 7",
    "read": false, "acknowledged": true, "snoozed_until": null,
    "actions": [{"kind": "map", "asset_id": "5", "client_id": "2"}],
    "stats_action": {"kind": "statistics", "event_id": "11", "notification_id": "3", "asset_id": "5", "client_id": "2"},
    "edit_action": {"kind": "web", "asset_id": "5", "client_id": "2", "path": "/notifications/?edit=3"}})";

// Leaves out supported_actions, which gives the row for a platform that names none its starting
// point.
const char* inboxPage = R"({"version": 1, "website_user_id": "42", "unread_count": 3, "next_before": "11",
    "items": []})";

// The counts add up: 3 unread alerts plus sections of 2 and 2 make the total of 7. Both sections
// list a single preview for a count of 2, so a section may show fewer entries than it counts.
const char* summary = R"({"version": 1, "website_user_id": "42", "total_count": 7, "unread_alert_count": 3,
    "sections": [
      {"kind": "messages", "count": 2, "title": "Messages", "action_label": "Open messages",
       "action": {"kind": "web", "path": "/messaging/inbox/"},
       "items": [{"id": "1", "title": "Yard closed", "subtitle": "", "occurred_at": null, "status": null,
                  "action": {"kind": "web", "path": "/messaging/inbox/"}}]},
      {"kind": "service", "count": 2, "title": "Service", "action_label": "Open service schedule",
       "action": {"kind": "web", "path": "/service-schedule/"},
       "items": [{"id": "7", "title": "Service due", "subtitle": "Tipper 7", "status": "Overdue",
                  "occurred_at": "2024-05-01T10:00:00+10:00",
                  "action": {"kind": "web", "path": "/service-reminders/?reminder_id=7"}}]}]})";

// Here next_offset is present and null, which marks the last page. Leaving the key out is a
// different case, and a refused one.
const char* clientsPage = R"({"version": 1, "website_user_id": "42", "next_offset": null,
    "clients": [{"id": "4", "name": "Redgum Earthmoving"}, {"id": "9", "name": "Bayside Hire"}]})";

// For a site, id and site_id must be the same number, a customer must be named, and the page in
// the action must carry the same scope and id. Rows below break these ties one at a time.
const char* siteResult = R"({"type": "site", "id": "22", "site_id": "22", "customer_id": "21", "client_id": "2",
    "title": "Acacia Ridge yard",
    "actions": [{"kind": "web", "client_id": "2", "path": "/asset-control-2/?scope=site&id=22"}]})";

// Holds both a null text (device_name) and a null flag (can_test), so the unchanged row also
// covers a record in which these two are unknown.
const char* deviceRecord = R"({"installation_id": "0f8e2a34-1c5b-4d6e-9f70-8a9b0c1d2e3f", "platform": "windows",
    "permission_status": "granted", "alerts_enabled": true, "active": true, "server_configured": true,
    "push_registered": false, "signed_in": true, "status": "ready", "device_name": null,
    "payload_version": "3", "test_supported": true, "can_test": null})";

// The status is one that counts as pending, which readsPushRecords() relies on for its accepted
// rows.
const char* pushTest = R"({"id": "8", "request_id": "3b2f1e0d-9c8b-4a7f-8e6d-5c4b3a291807",
    "installation_id": "0f8e2a34-1c5b-4d6e-9f70-8a9b0c1d2e3f", "status": "sending", "message": ""})";

// Gives the refusal's text, or an empty string when the changed item is read. The item itself is
// dropped, since the field rules are judged by the message alone.
QString itemRefusal(const std::vector<Change>& changes)
{
    return refusalOf([&] { NativeInboxItem::fromJson(changed(inboxItem, changes)); });
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included at the end of that same file, or the
// class has no meta-object to link. Qt Test finds the tests through the private slots, so a helper
// placed among them would be run as a test.
class TestNativeHubReaders : public QObject
{
    Q_OBJECT

private slots:
    void readsAnInboxItem()
    {
        // Without a list of changes, changed() gives the fixture as it stands.
        const NativeInboxItem item = NativeInboxItem::fromJson(changed(inboxItem));
        QCOMPARE(item.id, QStringLiteral("11"));
        QCOMPARE(item.clientId, std::optional(QStringLiteral("2")));
        // The fixture's time ends in Z, so 10:00 stays 10:00 here; readsTimesWithTheirOffset()
        // covers the conversion.
        QCOMPARE(item.occurredAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        QVERIFY(item.acknowledged && !item.read);
        QCOMPARE(item.actions.size(), 1);
        // Both action fields are optional and are followed without a check first, so the fixture
        // has to keep stats_action and edit_action.
        QCOMPARE(item.statisticsAction->notificationId, QStringLiteral("3"));
        QCOMPARE(item.editAction->path, std::optional(QStringLiteral("/notifications/?edit=3")));
    }

    // Rows pair the edits with the exact message. Where an edit could break two rules, the row
    // also adjusts the other fields, so that the message can come from one rule alone.
    void appliesTheFieldRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        // A null QString compares equal to an empty one, so this matches what itemRefusal() gives
        // for an item that was read.
        const QString fine;
        const QString badId = QStringLiteral("Invalid native response identifier.");
        const QString badText = QStringLiteral("Invalid native response text.");
        // Ids travel as text. The number 17 is refused for its JSON type, although "17" would have
        // the right form.
        QTest::newRow("an id as the JSON number 17") << std::vector{set("/id", 17)} << badId;
        QTest::newRow("the id 0") << std::vector{set("/id", "0")} << badId;
        QTest::newRow("the id 01") << std::vector{set("/id", "01")} << badId;
        // One above the largest signed 32-bit value: 2147483647 passes in the next row, 2147483648
        // does not.
        QTest::newRow("the id 2147483648") << std::vector{set("/id", "2147483648")} << badId;
        // The event id moves along with the item's id. Left at 11, it would make the item fail the
        // statistics scope check, and the row would say nothing about the limit.
        QTest::newRow("the id 2147483647") << std::vector{set("/id", "2147483647"), set("/stats_action/event_id",
                                                                                          "2147483647")}
                                           << fine;
        // In many regular expression engines $ also matches just before a final line feed, so this
        // row holds the rule that the whole text must be digits.
        QTest::newRow("an id with a line feed after it") << std::vector{set("/id", "11\n")} << badId;
        QTest::newRow("an id with a sign") << std::vector{set("/id", "+11")} << badId;
        QTest::newRow("no asset id") << std::vector{erase("/asset_id")} << badId;
        QTest::newRow("a title with a tab") << std::vector{set("/title", "Over\tspeed")} << badText;
        QTest::newRow("a title of 400 characters") << std::vector{set("/title", std::string(400, 'a'))} << fine;
        QTest::newRow("a title of 401 characters") << std::vector{set("/title", std::string(401, 'a'))} << badText;
        // The reader lets U+007F through in a title even though it refuses a tab. Statistics text
        // is stricter and refuses the same character.
        QTest::newRow("a title with U+007F") << std::vector{set("/title", "Over\x7fspeed")} << fine;
        // A body may span lines, so carriage return, line feed and tab are accepted here while the
        // title row above refuses a tab.
        QTest::newRow("a body with line breaks and tabs")
            << std::vector{set("/body", "One\r\nTwo\n\tThree")} << fine;
        // The length 7 counts the NUL between the two words. Built from the literal alone, the
        // string would end after "One" and the row would test an ordinary body.
        QTest::newRow("a body with a NUL") << std::vector{set("/body", std::string("One\0Two", 7))} << badText;
        QTest::newRow("an empty body") << std::vector{set("/body", "")} << fine;
        // Empty and absent differ: a body of "" is read, a missing key is refused.
        QTest::newRow("no body") << std::vector{erase("/body")} << badText;
        QTest::newRow("a time without an offset") << std::vector{set("/occurred_at", "2024-05-01T10:00:00")}
                                                  << QStringLiteral("Native response time needs an offset.");
        // The offset must be written as +10:00. Written as +1000 it is treated like a missing one,
        // hence the same message as in the row before.
        QTest::newRow("a time with an offset without its colon")
            << std::vector{set("/occurred_at", "2024-05-01T10:00:00+1000")}
            << QStringLiteral("Native response time needs an offset.");
        // The Z satisfies the search for an offset, so this text gets as far as the parsing of the
        // time and fails there with the other message. The row after it does the same with +10:00.
        QTest::newRow("a date alone with a zone") << std::vector{set("/occurred_at", "2024-05-01Z")}
                                                  << QStringLiteral("Invalid native response time.");
        QTest::newRow("a time that does not parse") << std::vector{set("/occurred_at", "yesterday+10:00")}
                                                    << QStringLiteral("Invalid native response time.");
        // Flags are strictly true or false; 0 is not taken for false.
        QTest::newRow("a flag as a number") << std::vector{set("/read", 0)}
                                            << QStringLiteral("Invalid native response flag.");
        QTest::newRow("an action that is not an object") << std::vector{set("/actions", Json::array({"map"}))}
                                                         << QStringLiteral("Invalid native response object.");
        // All five are copies of a valid action for the right asset and client, which leaves the
        // length of the list as the reason for the refusal.
        QTest::newRow("five actions")
            << std::vector{set("/actions", Json(std::vector<Json>(5, Json{{"kind", "map"}, {"asset_id", "5"},
                                                                            {"client_id", "2"}})))}
            << QStringLiteral("Invalid native response list.");
        // A null list is read as no actions and is no error, unlike a null or missing id.
        QTest::newRow("null actions") << std::vector{set("/actions", nullptr)} << fine;
        QTest::newRow("an action of another asset") << std::vector{set("/actions/0/asset_id", "6")}
                                                    << QStringLiteral("Native action scope differs from its result.");
        // The client goes from the item and its statistics action, and the edit action goes
        // entirely, so the map action is the one part that still names client 2. An action may not
        // claim a client that its item does not state.
        QTest::newRow("an action with a client the item lacks")
            << std::vector{erase("/client_id"), erase("/stats_action/client_id"), erase("/edit_action")}
            << QStringLiteral("Native action scope differs from its result.");
        // 12 against the item's id 11: the statistics action has to point back at the very event
        // it hangs on.
        QTest::newRow("statistics of another event") << std::vector{set("/stats_action/event_id", "12")}
                                                     << QStringLiteral("Notification statistics scope differs from its event.");
        QTest::newRow("statistics of another kind") << std::vector{set("/stats_action/kind", "stats")}
                                                    << QStringLiteral("Invalid notification statistics action.");
        QTest::newRow("an edit action to another page")
            << std::vector{set("/edit_action/path", "/map/?id=3")} << QStringLiteral("Invalid notification edit action.");
        QTest::newRow("an edit action of no asset")
            << std::vector{erase("/edit_action/asset_id")} << QStringLiteral("Invalid notification edit action.");
    }

    void appliesTheFieldRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // An empty refusal is an expectation as well: accepted rows fail here as soon as the
        // reader starts to refuse them.
        QCOMPARE(itemRefusal(changes), refusal);
    }

    void readsTimesWithTheirOffset()
    {
        // An offset ahead of UTC is subtracted and one behind is added: 10:00 at +10:00 is 00:00,
        // and 09:30:00.250 at -02:30 is 12:00:00.250. The second value also shows that
        // milliseconds survive.
        const NativeInboxItem item =
            NativeInboxItem::fromJson(changed(inboxItem, {set("/occurred_at", "2024-05-01T10:00:00+10:00"),
                                                          set("/snoozed_until", "2024-05-01T09:30:00.250-02:30")}));
        QCOMPARE(item.occurredAt, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC));
        // QDateTime compares instants whatever their time zone, so the line above would pass for a
        // time still held at +10:00. This one makes sure that it is stored as UTC.
        QCOMPARE(item.occurredAt.timeSpec(), Qt::UTC);
        QCOMPARE(item.snoozedUntil, std::optional(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::UTC)));
    }

    // Shows how the names in supported_actions become mutations: unknown names are dropped,
    // repeats count once and the order of the reply is kept.
    void offersTheInboxActionsNamed_data()
    {
        QTest::addColumn<Json>("supported");
        QTest::addColumn<QList<NativeInboxMutation>>("offered");
        using M = NativeInboxMutation;
        // The null value is a mark for the test slot to leave the key out altogether. A reply
        // without the key gets this default set, in which unacknowledge does not appear.
        QTest::newRow("none named") << Json() << QList{M::read, M::unread, M::acknowledge, M::snooze};
        // Traced: read is taken, archive is unknown and skipped, the second read is already there,
        // so one action remains.
        QTest::newRow("read, archive, read") << Json{"read", "archive", "read"} << QList{M::read};
        QTest::newRow("in the platform's order") << Json{"unacknowledge", "read"} << QList{M::unacknowledge, M::read};
        // An empty list is an answer in its own right and offers nothing, whereas a missing key
        // offers the four defaults.
        QTest::newRow("an empty list") << Json::array() << QList<M>();
    }

    void offersTheInboxActionsNamed()
    {
        QFETCH(Json, supported);
        QFETCH(QList<NativeInboxMutation>, offered);
        // Sets the key just for rows that carry a value, so the first row tests a missing key and
        // not a null one.
        const NativeInboxPage page = NativeInboxPage::fromJson(
            supported.is_null() ? changed(inboxPage) : changed(inboxPage, {set("/supported_actions", supported)}));
        QCOMPARE(page.supportedActions, offered);
        QCOMPARE(page.nextBefore, std::optional(QStringLiteral("11")));
    }

    void readsAnInboxPage_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        // Puts the item fixture inside the page, so the page must read its items by the item's own
        // rules.
        QTest::newRow("an item") << std::vector{set("/items", Json::array({decodeJson(QByteArray(inboxItem))}))}
                                 << QString();
        QTest::newRow("a negative unread count") << std::vector{set("/unread_count", -1)}
                                                 << QStringLiteral("Invalid unread count.");
        // The JSON type matters, not the value alone: 1.0 is a floating-point number and is
        // refused as a count.
        QTest::newRow("an unread count of 1.0") << std::vector{set("/unread_count", 1.0)}
                                                << QStringLiteral("Invalid unread count.");
        QTest::newRow("a user id as a number") << std::vector{set("/website_user_id", 42)}
                                               << QStringLiteral("Invalid native response identifier.");
        // Empty objects are not valid items and would be refused for their missing ids. Getting
        // the list message shows that the length is checked before an item is read.
        QTest::newRow("101 items") << std::vector{set("/items", Json(std::vector<Json>(101, Json::object())))}
                                   << QStringLiteral("Invalid native response list.");
        // Unknown names are normally skipped, but a name still has to pass the text rule first; at
        // 33 characters it fails the whole page.
        QTest::newRow("an action name of 33 characters")
            << std::vector{set("/supported_actions", Json{std::string(33, 'a')})}
            << QStringLiteral("Invalid native response text.");
    }

    void readsAnInboxPage()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { NativeInboxPage::fromJson(changed(inboxPage, changes)); }), refusal);
    }

    void checksTheSummary_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString inconsistent = QStringLiteral("Inconsistent native notification summary.");
        const QString badSection = QStringLiteral("Invalid native notification section.");
        // A preview for the service section without status and occurred_at, which may both be
        // absent. Rows copy it or change its id to fill that section.
        const Json preview = decodeJson(QByteArray(R"({"id": "7", "title": "Service due", "subtitle": "",
            "action": {"kind": "web", "path": "/service-reminders/?reminder_id=7"}})"));
        QTest::newRow("total 7 of 3 alerts and sections of 2 and 2") << std::vector<Change>{} << QString();
        QTest::newRow("total 6") << std::vector{set("/total_count", 6)} << inconsistent;
        // The path changes to suit the new kind and the previews are emptied, and the total stays
        // 7. What remains wrong is the kind that occurs twice.
        QTest::newRow("two messages sections") << std::vector{set("/sections/1/kind", "messages"),
                                                              set("/sections/1/action/path", "/messaging/inbox/"),
                                                              set("/sections/1/items", Json::array())}
                                               << inconsistent;
        // 2147483647 + 2147483647 + 4 is 4294967298, which is 2 more than 2^32 and would wrap to
        // the stated total of 2. The row is refused just if the sum is made in a wider type.
        QTest::newRow("counts that wrap in 32 bits")
            << std::vector{set("/total_count", 2), set("/unread_alert_count", 2147483647),
                           set("/sections/0/count", 2147483647), set("/sections/1/count", 4)}
            << inconsistent;
        QTest::newRow("version 2") << std::vector{set("/version", 2)} << QStringLiteral("Invalid native notification version.");
        QTest::newRow("a negative count") << std::vector{set("/unread_alert_count", -1)}
                                          << QStringLiteral("Invalid native notification count.");
        QTest::newRow("an unknown kind") << std::vector{set("/sections/0/kind", "tasks")}
                                         << QStringLiteral("Invalid native notification source.");
        // Nine copies also exceed the count of 2 and repeat an id, so the message shows that the
        // list's length is judged ahead of both.
        QTest::newRow("a service section with 9 previews")
            << std::vector{set("/sections/1/items", Json(std::vector<Json>(9, preview)))}
            << QStringLiteral("Invalid native response list.");
        // The ids differ so that the duplicate rule stays out of it: three previews cannot belong
        // to a section that counts 2.
        QTest::newRow("a count of 2 with 3 previews")
            << std::vector{set("/sections/1/items", Json::array({changed(preview, {set("/id", "1")}),
                                                                 changed(preview, {set("/id", "2")}),
                                                                 changed(preview, {set("/id", "3")})}))}
            << badSection;
        // Two previews fit the count of 2, which leaves the repeated id as the fault.
        QTest::newRow("a preview twice") << std::vector{set("/sections/1/items", Json::array({preview, preview}))}
                                         << badSection;
        // Two levels of refusal meet here: /issues/ gets the section's message, while /map/
        // further down is already refused as an action.
        QTest::newRow("a section action to another section's page")
            << std::vector{set("/sections/1/action/path", "/issues/")} << badSection;
        // A section's own page and its previews' page differ. For service the section opens the
        // schedule, and a preview has to open the reminder.
        QTest::newRow("a service preview to the schedule")
            << std::vector{set("/sections/1/items/0/action/path", "/service-schedule/")} << badSection;
        QTest::newRow("a section action for an asset")
            << std::vector{set("/sections/0/action/asset_id", "5")}
            << QStringLiteral("Invalid native notification action.");
        QTest::newRow("a section action to the map")
            << std::vector{set("/sections/0/action/path", "/map/")}
            << QStringLiteral("Invalid native notification action.");
        QTest::newRow("a preview subtitle with a line break")
            << std::vector{set("/sections/0/items/0/subtitle", "One\nTwo")} << QString();
        QTest::newRow("no title") << std::vector{erase("/sections/0/title")}
                                  << QStringLiteral("Invalid native response text.");
    }

    void checksTheSummary()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Optional because a refused reply leaves nothing to look at. QCOMPARE returns from the
        // slot when it fails, so the value is used below after a successful read and at no other
        // time.
        std::optional<NativeNotificationSummary> read;
        QCOMPARE(refusalOf([&] { read = NativeNotificationSummary::fromJson(changed(summary, changes)); }), refusal);
        if (refusal.isEmpty())
            QCOMPARE(read->totalCount, read->unreadAlertCount + read->sectionCount());
    }

    void readsTheSummarySections()
    {
        const NativeNotificationSummary read = NativeNotificationSummary::fromJson(changed(summary));
        // Adds up the counts of the sections, 2 + 2, and is not the number of sections, which is
        // 2.
        QCOMPARE(read.sectionCount(), 4);
        QCOMPARE(read.sections.at(1).kind, QStringLiteral("service"));
        QCOMPARE(read.sections.at(1).actionLabel, QStringLiteral("Open service schedule"));
        const NativeNotificationPreview& preview = read.sections.at(1).items.at(0);
        QCOMPARE(preview.status, std::optional(QStringLiteral("Overdue")));
        // 10:00 at +10:00 on 1 May is midnight UTC of the same day. The message preview's null
        // time, checked next, stays empty.
        QCOMPARE(preview.occurredAt, std::optional(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC)));
        QVERIFY(!read.sections.at(0).items.at(0).occurredAt);
    }

    void pagesTheClients_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString badPage = QStringLiteral("Invalid notification client page.");
        QTest::newRow("the last page") << std::vector<Change>{} << QString();
        QTest::newRow("a next offset") << std::vector{set("/next_offset", 2)} << QString();
        // The reader insists on the key: a page has to say outright that it is the last one, with
        // null.
        QTest::newRow("no next offset key") << std::vector{erase("/next_offset")} << badPage;
        // An offset of 0 would lead back to the first page, so it is refused along with values
        // that are not numbers.
        QTest::newRow("next offset 0") << std::vector{set("/next_offset", 0)} << badPage;
        QTest::newRow("next offset as a text") << std::vector{set("/next_offset", "2")} << badPage;
        QTest::newRow("a client twice") << std::vector{set("/clients/1/id", "4")} << badPage;
        // As with the inbox page, empty objects show that the length of the list is checked before
        // its entries.
        QTest::newRow("51 clients") << std::vector{set("/clients", Json(std::vector<Json>(51, Json::object())))}
                                    << QStringLiteral("Invalid native response list.");
    }

    void pagesTheClients()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        std::optional<NativeNotificationClientsPage> page;
        QCOMPARE(refusalOf([&] { page = NativeNotificationClientsPage::fromJson(changed(clientsPage, changes)); }),
                 refusal);
        // These values hold for the unchanged fixture. The row with a next offset is also
        // accepted, but its nextOffset is set.
        if (refusal.isEmpty() && changes.empty()) {
            QVERIFY(!page->nextOffset);
            // The extra parentheses keep the comma inside the braces from splitting the macro's
            // arguments.
            QCOMPARE(page->clients.at(1), (NativeNotificationClient{QStringLiteral("9"), QStringLiteral("Bayside Hire")}));
        }
    }

    void checksSearchResultsAgainstTheirActions_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString badResult = QStringLiteral("Invalid native search result.");
        const QString differs = QStringLiteral("Native search action differs from its result.");
        QTest::newRow("a site") << std::vector<Change>{} << QString();
        QTest::newRow("a site without its customer") << std::vector{erase("/customer_id")} << badResult;
        QTest::newRow("a site whose site id is another") << std::vector{set("/site_id", "23")} << badResult;
        // The result is turned into a consistent customer: id 21 equals the fixture's customer_id,
        // and the site id goes. The refusal therefore comes from comparing the action with the
        // result.
        QTest::newRow("a customer whose only action opens the map")
            << std::vector{set("/type", "customer"), set("/id", "21"), erase("/site_id"),
                           set("/actions/0", Json{{"kind", "web"}, {"client_id", "2"}, {"path", "/map/?client_id=4"}})}
            << differs;
        QTest::newRow("a site page of another site")
            << std::vector{set("/actions/0/path", "/asset_control_2/?scope=site&id=21")} << differs;
        // The id 22 is right, but a page of scope customer does not belong to a site.
        QTest::newRow("a site page named as a customer")
            << std::vector{set("/actions/0/path", "/asset-control-2/?scope=customer&id=22")} << differs;
        QTest::newRow("a site without actions") << std::vector{erase("/actions")} << QString();
        QTest::newRow("a client id as a number") << std::vector{set("/client_id", 2)}
                                                 << QStringLiteral("Invalid native response identifier.");
        // 4294967296 has as many digits as the largest accepted id, so counting digits cannot
        // settle it, and it is 2^32, which wraps to 0 in 32 bits. Both ids change to keep the site
        // consistent.
        QTest::newRow("an id of ten digits above 31 bits")
            << std::vector{set("/id", "4294967296"), set("/site_id", "4294967296")}
            << QStringLiteral("Invalid native response identifier.");
        QTest::newRow("an asset count of 1.5") << std::vector{set("/asset_count", 1.5)}
                                               << QStringLiteral("Invalid native search asset count.");
        QTest::newRow("categories of 201 characters") << std::vector{set("/categories", Json{std::string(201, 'c')})}
                                                      << QStringLiteral("Invalid native response text.");
        QTest::newRow("an unknown type") << std::vector{set("/type", "driver")} << badResult;
    }

    void checksSearchResultsAgainstTheirActions()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { NativeSearchResult::fromJson(changed(siteResult, changes)); }), refusal);
    }

    // One table serves two readers; the kind column tells the test slot which fixture and which
    // fromJson() a row is meant for.
    void readsPushRecords_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QByteArray device("device");
        const QByteArray test("test");
        QTest::newRow("a device record") << device << std::vector<Change>{} << QString();
        QTest::newRow("a device flag as a text") << device << std::vector{set("/active", "true")}
                                                 << QStringLiteral("Invalid native response flag.");
        QTest::newRow("a payload version of two characters")
            << device << std::vector{set("/payload_version", "31")} << QStringLiteral("Invalid native response text.");
        QTest::newRow("a push test") << test << std::vector<Change>{} << QString();
        // The same digits as in the fixture, but the identifier is accepted in lower case alone.
        QTest::newRow("a push test id in upper case")
            << test << std::vector{set("/request_id", "3B2F1E0D-9C8B-4A7F-8E6D-5C4B3A291807")}
            << QStringLiteral("Invalid push test identifier.");
        QTest::newRow("the all-zero push test id")
            << test << std::vector{set("/request_id", "00000000-0000-0000-0000-000000000000")}
            << QStringLiteral("Invalid push test identifier.");
        // Accepted as a special case: the digit that carries the version is f here, while the row
        // below is refused for a 9 in that place.
        QTest::newRow("the all-f push test id")
            << test << std::vector{set("/request_id", "ffffffff-ffff-ffff-ffff-ffffffffffff")} << QString();
        QTest::newRow("a push test id of version 9")
            << test << std::vector{set("/request_id", "3b2f1e0d-9c8b-9a7f-8e6d-5c4b3a291807")}
            << QStringLiteral("Invalid push test identifier.");
        QTest::newRow("an unknown push test status") << test << std::vector{set("/status", "queued")}
                                                     << QStringLiteral("Invalid push test status.");
    }

    void readsPushRecords()
    {
        QFETCH(QByteArray, kind);
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        if (kind == "device") {
            QCOMPARE(refusalOf([&] { NativePushDeviceRecord::fromJson(changed(deviceRecord, changes)); }), refusal);
        } else {
            std::optional<NativePushTest> read;
            QCOMPARE(refusalOf([&] { read = NativePushTest::fromJson(changed(pushTest, changes)); }), refusal);
            // The accepted rows leave the status at sending, so both must be pending. A new
            // accepted row with a finished status would need its own expectation.
            if (refusal.isEmpty())
                QVERIFY(read->pending());
        }
    }

    // The replies are so short that the rows hold the whole JSON text, with no fixture and no
    // edits.
    void readsAPushCapability_data()
    {
        QTest::addColumn<QByteArray>("capability");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("configured for the Windows service")
            << QByteArray(R"({"provider": "wns", "configured": true, "reason": null})") << QString();
        QTest::newRow("another provider") << QByteArray(R"({"provider": "apn", "configured": true})")
                                          << QStringLiteral("Invalid push provider.");
        // A missing flag is refused and not read as false.
        QTest::newRow("no configured flag") << QByteArray(R"({"provider": "fcm"})")
                                            << QStringLiteral("Invalid native response flag.");
    }

    void readsAPushCapability()
    {
        QFETCH(QByteArray, capability);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { NativePushCapability::fromJson(decodeJson(capability)); }), refusal);
    }
};

// The class is visible in this .cpp file alone, so the test program gets it through this function
// as a plain QObject. The caller owns it, and QObject's virtual destructor makes deleting it
// through the base type correct.
std::unique_ptr<QObject> makeNativeHubReadersTest()
{
    return std::make_unique<TestNativeHubReaders>();
}

} // namespace vantorel

#include "test_native_hub_readers.moc"
