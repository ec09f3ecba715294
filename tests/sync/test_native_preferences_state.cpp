/*
 * Checks the file that keeps one account's preference sync state: what NativePreferencesStateFile
 * refuses to read, and what it leaves on disk after a write. Builders make the JSON members of a
 * valid file, the table rows damage them, and the text is put at the path that the state file
 * itself names. The write tests go the other way, comparing the stored bytes with text encoded
 * from the document's own members. They also cover later changes to a document, the size cap,
 * leftover temporary files and an account that closes during a write. The origin and user id in
 * the builders must agree with `account`, or reading stops at the envelope.
 */
#include "sync_tests.h"

#include "core/uuid.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_state.h"
#include "sync_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using DocumentChange = std::function<void(vantorel::NativePreferencesDocument&)>;
// Lets a test table hold a function as a column and fetch it with QFETCH. The macro has to stand
// at global scope, which is why the alias is declared outside the namespace.
Q_DECLARE_METATYPE(DocumentChange)

namespace vantorel {
namespace {

using testing::itemUuid;

const NativePreferenceRules originPreferencesState{QUrl(QStringLiteral("https://fleet.example.test")),
                                                   standardNativePreferenceKinds()};
const DocumentAccount account(QStringLiteral("https://fleet.example.test"), 7);

// The order of members matters: roundTrip compares whole files byte for byte, so this has to be
// the order that a write produces. The user id is a number here, whereas in a server's reply it is
// text.
OrderedJson emptyMembers()
{
    return OrderedJson{{"version", 1},
                       {"origin", "https://fleet.example.test"},
                       {"website_user_id", 7},
                       {"cursor", "0"},
                       {"conflicts", 0},
                       {"entries", OrderedJson::array()},
                       {"outbox", OrderedJson::array()},
                       {"imported", OrderedJson::array()},
                       {"unavailable", OrderedJson::array()}};
}

// Key and asset_id come from the same number, since a read refuses an entry where they differ.
OrderedJson favouriteEntry(int asset)
{
    const std::string id = std::to_string(asset);
    return OrderedJson{{"kind", "favourite"},
                       {"key", "account:" + id},
                       {"revision", "1"},
                       {"deleted", false},
                       {"value", OrderedJson{{"asset_id", id}, {"client_id", nullptr}}}};
}

// Edit n has the operation id itemUuid(200 + n), and `after` is either null or the id of the edit
// it waits for: pending(2, itemUuid(201)...) waits for pending(1). The edits all delete the same
// view, so the rows about order depend on ids alone.
OrderedJson pending(int n, const OrderedJson& after, bool sent = false)
{
    return OrderedJson{{"operation",
                        OrderedJson{{"op_id", itemUuid(200 + n).toStdString()},
                                    {"kind", "view"},
                                    {"key", itemUuid(1).toStdString()},
                                    {"base_revision", "0"},
                                    {"deleted", true},
                                    {"value", nullptr}}},
                       {"after", after},
                       {"sent", sent}};
}

// The sentence a read refused with, or empty when it read.
QString readRefusal(const NativePreferencesStateFile& file)
{
    try {
        file.read();
    } catch (const NativePreferencesFormatError& error) {
        return error.message();
    }
    return {};
}

// Puts raw bytes where the state file will look, past its own checks, and creates the folder first
// because nothing may have been written yet. A failing QVERIFY returns from this helper alone; the
// test is marked as failed but its caller goes on.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

// Gives empty bytes when the file cannot be opened, so a missing file shows up as a mismatch in
// the comparisons.
QByteArray storedText(const NativePreferencesStateFile& file)
{
    QFile stored(file.path());
    return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
}

// The file's text for `document`, from its JSON members.
QByteArray fileTextOf(const NativePreferencesDocument& document)
{
    // The envelope is written first and the document's members follow in the order of toJson,
    // which does not include the envelope. This builds the expected text without going through the
    // state file's write.
    OrderedJson expected{{"version", 1}, {"origin", "https://fleet.example.test"}, {"website_user_id", 7}};
    const OrderedJson members = document.toJson();
    for (auto it = members.begin(); it != members.end(); ++it)
        expected[it.key()] = it.value();
    return encodeJson(expected);
}

// Texts that need escaping, a deletion marker, sent and waiting operations and both lists of
// markers.
NativePreferencesDocument sampleDocument()
{
    // The cursor is 2^53 + 1, the first whole number that a double cannot hold, so a detour
    // through floating point would show. The second edit waits for itemUuid(201), the id of the
    // first, and therefore has to come after it.
    NativePreferencesDocument document;
    document.cursor = QStringLiteral("9007199254740993");
    document.conflicts = 3;
    NativePreferenceEntry view = testing::viewItem(itemUuid(1), QStringLiteral("Dépôt \"north\" \\ 🚚 </ok>"));
    view.revision = QStringLiteral("12");
    document.entries.insert(view.identity(), view);
    NativePreferenceEntry gone = testing::favouriteItem(QStringLiteral("9"), true);
    gone.revision = QStringLiteral("13");
    document.entries.insert(gone.identity(), gone);
    document.outbox.append(NativePreferencesPending::fromJson(pending(1, nullptr, true), originPreferencesState));
    document.outbox.append(NativePreferencesPending::fromJson(pending(2, itemUuid(201).toStdString()), originPreferencesState));
    document.imported.insert(QStringLiteral("favourite|account:9"));
    document.imported.insert(QStringLiteral("view|") + itemUuid(1));
    document.unavailable.insert(QStringLiteral("favourite|account:6"));
    return document;
}

// Hidden files are listed too, so a temporary file with a leading dot would also be found.
QStringList temporaries(const QString& path)
{
    return QFileInfo(path).absoluteDir().entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// As the class is declared in a .cpp file, the moc include at the end is needed to define its
// Q_OBJECT members.
class StateFileTest : public QObject
{
    Q_OBJECT

private slots:
    void documents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refused");
        const QString invalid = QStringLiteral("Invalid saved map sync data.");
        // Inside this function `account` is this sentence and hides the DocumentAccount of the
        // same name.
        const QString account = QStringLiteral("Saved map sync account could not be verified.");
        const QString order = QStringLiteral("Invalid pending map edit order.");
        // Each row starts from a new set of empty members, and an empty `refused` means that the
        // file must be readable.
        const auto row = [](const char* name, const std::function<void(OrderedJson&)>& change, const QString& refused) {
            OrderedJson document = emptyMembers();
            change(document);
            QTest::newRow(name) << encodeJson(document) << refused;
        };
        // Gives `count` different favourites, so the limit is met without tripping over the
        // duplicate check: 20,000 pass and 20,001 do not.
        const auto entries = [](int count) {
            return [count](OrderedJson& d) {
                for (int asset = 1; asset <= count; ++asset)
                    d["entries"].push_back(favouriteEntry(asset));
            };
        };
        row(
            "a new document", [](OrderedJson&) {}, "");
        row("20,000 entries", entries(20000), "");
        row("20,001 entries", entries(20001), invalid);
        row(
            "a negative conflict counter", [](OrderedJson& d) { d["conflicts"] = -1; }, invalid);
        row(
            "a cursor with a leading zero", [](OrderedJson& d) { d["cursor"] = "01"; }, invalid);
        row(
            "one item twice",
            [](OrderedJson& d) {
                d["entries"].push_back(favouriteEntry(3));
                d["entries"].push_back(favouriteEntry(3));
            },
            "Duplicate synced item.");
        row(
            "another user id", [](OrderedJson& d) { d["website_user_id"] = 8; }, account);
        row(
            "the user id as text", [](OrderedJson& d) { d["website_user_id"] = "7"; }, account);
        row(
            "another origin", [](OrderedJson& d) { d["origin"] = "https://other.example.test"; }, account);
        row(
            "version 2", [](OrderedJson& d) { d["version"] = 2; }, account);
        row(
            "a marker", [](OrderedJson& d) { d["imported"].push_back("favourite|account:12"); }, "");
        // "favourite|account:12" has 20 characters, and 131 zeros bring it to 151. The sentence is
        // that of a malformed marker, so the length is judged before the key in it.
        row(
            "a marker of 151 characters",
            [](OrderedJson& d) { d["unavailable"].push_back("favourite|account:12" + std::string(131, '0')); },
            "Invalid map import marker.");
        row(
            "a marker without a bar", [](OrderedJson& d) { d["imported"].push_back("favourite"); },
            "Invalid map import marker.");
        row(
            "a marker with a bad key", [](OrderedJson& d) { d["imported"].push_back("favourite|account:0"); },
            "Invalid map preference scope.");
        row(
            "20,001 markers",
            [](OrderedJson& d) {
                for (int asset = 1; asset <= 20001; ++asset)
                    d["imported"].push_back("favourite|account:" + std::to_string(asset));
            },
            "Too many map import markers.");
        // Edit 2 names itemUuid(201), which is edit 1 directly before it, and this is the accepted
        // form of waiting.
        row(
            "an edit that waits for an earlier one",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr, true));
                d["outbox"].push_back(pending(2, itemUuid(201).toStdString()));
            },
            "");
        // itemUuid(203) does exist in the outbox, but as the third edit, behind the one that waits
        // for it. A dependency has to point backwards, not merely to a known id.
        row(
            "an edit that waits for a later one",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr, true));
                d["outbox"].push_back(pending(2, itemUuid(203).toStdString()));
                d["outbox"].push_back(pending(3, nullptr, true));
            },
            order);
        row(
            "an op id twice",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr));
                d["outbox"].push_back(pending(1, nullptr));
            },
            order);
        // An edit is sent once it has nothing left to wait for, so `sent` together with a
        // dependency is refused even though the order is right.
        row(
            "a sent edit that waits",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr, true));
                d["outbox"].push_back(pending(2, itemUuid(201).toStdString(), true));
            },
            "Invalid pending dependency.");
        // The dependency has the shape of a uuid but in upper case. The refusal is about the form
        // of the edit, not about the order, although no such edit is in the outbox.
        row(
            "an edit with an upper-case dependency",
            [](OrderedJson& d) { d["outbox"].push_back(pending(2, "0B7E0A34-5F0E-4C64-9D33-7F3AD0E1C2A1")); },
            "Invalid pending map preference.");
        row(
            "an operation with a seventh member",
            [](OrderedJson& d) {
                OrderedJson edit = pending(1, nullptr);
                edit["operation"]["author"] = "me";
                d["outbox"].push_back(edit);
            },
            "Invalid map operation.");
        // Each item's members are read where the text has them; every broken shape is told.
        const auto entryRow = [&row](const char* name, const std::function<void(OrderedJson&)>& change,
                                     const char* refused) {
            // The damaged entry comes second, behind a sound one, so a check of the first item
            // alone would not find it.
            row(
                name,
                [change](OrderedJson& d) {
                    OrderedJson entry = favouriteEntry(3);
                    change(entry);
                    d["entries"].push_back(favouriteEntry(2));
                    d["entries"].push_back(entry);
                },
                QString::fromUtf8(refused));
        };
        const char* shape = "Invalid synced map preference.";
        entryRow(
            "an entry with a sixth member", [](OrderedJson& e) { e["author"] = "me"; }, shape);
        entryRow(
            "an entry without its value", [](OrderedJson& e) { e.erase("value"); }, shape);
        entryRow(
            "an entry whose deletion flag is text", [](OrderedJson& e) { e["deleted"] = "false"; }, shape);
        entryRow(
            "an entry whose revision is a number", [](OrderedJson& e) { e["revision"] = 1; }, shape);
        entryRow(
            "an entry that is a list", [](OrderedJson& e) { e = OrderedJson::array({"favourite"}); },
            shape);
        entryRow(
            "an entry whose kind is a number", [](OrderedJson& e) { e["kind"] = 1; }, "Invalid map preference key.");
        entryRow(
            "an entry whose key is null", [](OrderedJson& e) { e["key"] = nullptr; }, "Invalid map preference key.");
        // In a server's reply this mismatch sets the single item aside; in the saved file it
        // refuses the whole read.
        entryRow(
            "an entry whose value is for another asset", [](OrderedJson& e) { e["value"]["asset_id"] = "4"; },
            "Synced item scope mismatch.");
        entryRow(
            "a deleted entry with a value", [](OrderedJson& e) { e["deleted"] = true; },
            "Deleted preference has a value.");
        // A deletion is kept as an entry with a null value; both members have to change together,
        // as the row before shows.
        entryRow(
            "a deleted entry",
            [](OrderedJson& e) {
                e["deleted"] = true;
                e["value"] = nullptr;
            },
            "");
        const auto editRow = [&row](const char* name, const std::function<void(OrderedJson&)>& change,
                                    const char* refused) {
            // Again the edit under test is second, behind a sent one. It waits for nothing, so the
            // order rules have no part in the result.
            row(
                name,
                [change](OrderedJson& d) {
                    OrderedJson edit = pending(2, nullptr);
                    change(edit);
                    d["outbox"].push_back(pending(1, nullptr, true));
                    d["outbox"].push_back(edit);
                },
                QString::fromUtf8(refused));
        };
        const char* pendingShape = "Invalid pending map preference.";
        editRow(
            "an edit without its sent flag", [](OrderedJson& e) { e.erase("sent"); }, pendingShape);
        editRow(
            "an edit whose sent flag is a number", [](OrderedJson& e) { e["sent"] = 0; }, pendingShape);
        editRow(
            "an edit without its dependency", [](OrderedJson& e) { e.erase("after"); }, pendingShape);
        editRow(
            "an edit whose dependency is a number", [](OrderedJson& e) { e["after"] = 201; }, pendingShape);
        editRow(
            "an edit whose operation is a list", [](OrderedJson& e) { e["operation"] = OrderedJson::array(); },
            pendingShape);
        editRow(
            "an edit that is text", [](OrderedJson& e) { e = "edit"; }, pendingShape);
        // The operations made by pending() are deletions, so giving one a value is enough to
        // contradict it.
        editRow(
            "an edit whose operation keeps a value for a deletion",
            [](OrderedJson& e) { e["operation"]["value"] = OrderedJson{{"id", "x"}}; },
            "Deleted preference has a value.");
        editRow(
            "an edit of a bad key", [](OrderedJson& e) { e["operation"]["key"] = "view-1"; },
            "Invalid saved view id.");
        // The file is read member by member; what it reports is what the first broken rule of
        // the whole document is, in the text's order or not.
        const auto brokenEntry = [](OrderedJson& d) {
            // "account:0" is a key that a read refuses; the rows below pair this entry with a
            // second fault to settle which one is reported.
            OrderedJson entry = favouriteEntry(3);
            entry["key"] = "account:0";
            d["entries"].push_back(entry);
        };
        // The user id is checked ahead of the entries in what gets reported, even though the
        // entry's own fault is there to be found as well.
        row(
            "a broken entry in another user's file",
            [&](OrderedJson& d) {
                brokenEntry(d);
                d["website_user_id"] = 8;
            },
            account);
        // A missing member counts as a fault of the whole document and comes before the fault of a
        // single entry.
        row(
            "a broken entry and no marker list",
            [&](OrderedJson& d) {
                brokenEntry(d);
                d.erase("unavailable");
            },
            invalid);
        row(
            "the envelope after the members",
            [](OrderedJson& d) {
                // Erasing a member and setting it again appends it, because OrderedJson keeps the
                // order of insertion. The value is copied first, since the erase destroys the
                // original. After the loop the three envelope members stand last in the text.
                for (const char* name : {"version", "origin", "website_user_id"}) {
                    const OrderedJson value = d[name];
                    d.erase(name);
                    d[name] = value;
                }
            },
            "");
        row(
            "a broken edit written before a broken entry",
            [&](OrderedJson& d) {
                // The repeated operation id would give the sentence about order. Moving "entries"
                // behind "outbox" puts that fault first in the text, yet the entry's bad key is
                // still the one reported.
                d["outbox"].push_back(pending(1, nullptr));
                d["outbox"].push_back(pending(1, nullptr));
                brokenEntry(d);
                const OrderedJson moved = d["entries"];
                d.erase("entries");
                d["entries"] = moved;
            },
            "Invalid map preference scope.");
        // Long lists are checked in slices; the first broken item in the file's order is the
        // one reported, wherever the others lie.
        const auto brokenAt = [](int count, int broken, int repeated) {
            // `repeated` is the position that copies the asset before it, and `broken` the
            // position that gets a bad key. With brokenAt(12000, 11000, 2000), entry 2000 is
            // favourite 1999 again and entry 11000 has key "account:0", so the duplicate comes
            // first. Positions start at 1, so a 0 switches that fault off.
            return [=](OrderedJson& d) {
                for (int asset = 1; asset <= count; ++asset) {
                    OrderedJson entry = favouriteEntry(asset == repeated ? asset - 1 : asset);
                    if (asset == broken)
                        entry["key"] = "account:0";
                    d["entries"].push_back(entry);
                }
            };
        };
        row("a repeated entry early and a broken one late", brokenAt(12000, 11000, 2000), "Duplicate synced item.");
        row("a broken entry early and a repeated one late", brokenAt(12000, 2000, 11000),
            "Invalid map preference scope.");
        // No entry is broken here; the very last one, 20000, repeats 19999, at the largest count
        // that a read accepts.
        row("a repeated entry at the end of a slice's run", brokenAt(20000, 0, 20000), "Duplicate synced item.");
        row(
            "a broken edit late and an edit waiting for a later one early",
            [](OrderedJson& d) {
                for (int n = 1; n <= 9000; ++n) {
                    // Edit 1500 waits for itemUuid(1800), which is edit 1600 and lies behind it.
                    // Edit 8500 has a member too many. The order fault is found by comparing edits
                    // and the other within a single edit, but the earlier position still wins.
                    OrderedJson edit = n == 1500 ? pending(n, itemUuid(200 + 1600).toStdString()) : pending(n, nullptr);
                    if (n == 8500)
                        edit["operation"]["author"] = "me";
                    d["outbox"].push_back(edit);
                }
            },
            order);
        // Marker 2500 has a bad key and marker 9000 has no bar. They give different sentences, so
        // the result tells which of them was reported.
        row(
            "a marker with a bad key early and one without a bar late",
            [](OrderedJson& d) {
                for (int asset = 1; asset <= 10000; ++asset)
                    d["imported"].push_back(asset == 9000   ? std::string("favourite")
                                            : asset == 2500 ? std::string("favourite|account:0")
                                                            : "favourite|account:" + std::to_string(asset));
            },
            "Invalid map preference scope.");
    }
    void documents()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, refused);
        QTemporaryDir folder;
        // Every row gets a folder of its own, and the path is asked from the state file, so the
        // test does not depend on how the file is named.
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        writeText(file.path(), text);
        QCOMPARE(readRefusal(file), refused);
    }

    void roundTrip()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        OrderedJson members = emptyMembers();
        members["cursor"] = "12";
        members["conflicts"] = 2;
        members["entries"].push_back(favouriteEntry(5));
        members["outbox"].push_back(pending(1, nullptr, true));
        members["outbox"].push_back(pending(2, itemUuid(201).toStdString()));
        members["imported"].push_back("favourite|account:5");
        members["unavailable"].push_back("favourite|account:6");
        const QByteArray text = encodeJson(members);
        writeText(file.path(), text);
        // The function passed to write is asked whether the account is still open; returning true
        // lets the write go through. Reading and writing back must give the same bytes, including
        // the order of members and list items.
        file.write(file.read(), [] { return true; });
        QFile written(file.path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), text);
    }

    // Lists long enough to be read in slices come back whole and in the file's order.
    void longListsReadInTheirOrder()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        OrderedJson members = emptyMembers();
        // Entries and imported markers run from 9999 down to 999 while the unavailable markers run
        // from 1 up, so one common sort order could not satisfy them together. Odd edits are sent
        // and each even edit waits for the one before it: edit 2 names itemUuid(201), which is
        // edit 1.
        for (int n = 1; n <= 9001; ++n) {
            // Descending ids, so an order by id or by slice shows.
            members["entries"].push_back(favouriteEntry(10000 - n));
            members["outbox"].push_back(pending(n, n % 2 == 0 ? OrderedJson(itemUuid(200 + n - 1).toStdString())
                                                              : OrderedJson(),
                                                n % 2 == 1));
            members["imported"].push_back("favourite|account:" + std::to_string(10000 - n));
            members["unavailable"].push_back("favourite|account:" + std::to_string(n));
        }
        writeText(file.path(), encodeJson(members));
        OrderedJson expected = members;
        // toJson gives the document without the envelope, so these three have to go before the
        // comparison.
        for (const char* name : {"version", "origin", "website_user_id"})
            expected.erase(name);
        QVERIFY(file.read().toJson() == expected);
    }

    // The file holds exactly the JSON text of the document's members, with texts that need
    // escaping, a deletion marker, sent and waiting operations and both marker lists.
    void writtenTextIsTheDocument()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        const NativePreferencesDocument document = sampleDocument();
        // The bytes are compared with independently encoded text, and the file is then read again,
        // so a wrong escape shows up on either side.
        file.write(document, [] { return true; });
        QCOMPARE(storedText(file), fileTextOf(document));
        QVERIFY(file.read().toJson() == document.toJson());
    }

    void aDocumentChangedAfterAWriteIsWrittenAsItIsNow_data()
    {
        // The column holds the change itself; the changes refer to items that sampleDocument puts
        // in, such as favourite 9, marker "favourite|account:6" and the edit at index 1.
        QTest::addColumn<DocumentChange>("change");
        QTest::newRow("an item added") << DocumentChange([](NativePreferencesDocument& d) {
            const NativePreferenceEntry item = testing::favouriteItem(QStringLiteral("40"));
            d.entries.insert(item.identity(), item);
        });
        // Favourite 9 is a deletion marker in the sample. Inserting under the same identity
        // replaces it, so the number of entries stays at two while the content changes.
        QTest::newRow("an item replaced") << DocumentChange([](NativePreferencesDocument& d) {
            NativePreferenceEntry item = testing::favouriteItem(QStringLiteral("9"));
            item.revision = QStringLiteral("14");
            d.entries.insert(item.identity(), item);
        });
        QTest::newRow("an item removed") << DocumentChange(
            [](NativePreferencesDocument& d) { d.entries.remove(QStringLiteral("favourite|account:9")); });
        QTest::newRow("a marker added") << DocumentChange(
            [](NativePreferencesDocument& d) { d.imported.insert(QStringLiteral("favourite|account:41")); });
        QTest::newRow("a marker removed") << DocumentChange(
            [](NativePreferencesDocument& d) { d.unavailable.remove(QStringLiteral("favourite|account:6")); });
        // The second edit stops waiting and takes the revision that it now builds on.
        QTest::newRow("an edit on a new revision") << DocumentChange([](NativePreferencesDocument& d) {
            d.outbox[1].after.reset();
            d.outbox[1].setBaseRevision(QStringLiteral("14"));
        });
        // The dependency has to be cleared before the edit counts as sent, because the test reads
        // the file back and a sent edit that waits is refused.
        QTest::newRow("an edit sent") << DocumentChange([](NativePreferencesDocument& d) {
            d.outbox[1].after.reset();
            d.outbox[1].sent = true;
        });
        // The operation is changed in a copy and handed back through setOperation. Its id stays
        // the same, so the second edit, which waits for it, still finds it.
        QTest::newRow("an edit replaced") << DocumentChange([](NativePreferencesDocument& d) {
            OrderedJson operation = d.outbox[0].operation();
            operation["key"] = itemUuid(2).toStdString();
            d.outbox[0].setOperation(operation);
        });
        // Two lists of as many changes each: neither may pass for the other.
        QTest::newRow("the lists of another document") << DocumentChange([](NativePreferencesDocument& d) {
            // The new lists have the same lengths as the sample's: two entries, two imported
            // markers and one unavailable marker. A comparison by size would take them for the old
            // ones. The cursor and the outbox stay as they were.
            NativePreferencesDocument other;
            for (const char* asset : {"31", "32"}) {
                const NativePreferenceEntry item = testing::favouriteItem(QString::fromLatin1(asset));
                other.entries.insert(item.identity(), item);
            }
            other.imported.insert(QStringLiteral("favourite|account:31"));
            other.imported.insert(QStringLiteral("favourite|account:32"));
            other.unavailable.insert(QStringLiteral("favourite|account:33"));
            d.entries = other.entries;
            d.imported = other.imported;
            d.unavailable = other.unavailable;
        });
        // What gets written next is whatever the move left in `d`, with its cursor restored from
        // `away`.
        QTest::newRow("a document moved away") << DocumentChange([](NativePreferencesDocument& d) {
            const NativePreferencesDocument away = std::move(d);
            d.cursor = away.cursor;
        });
    }

    // Each write holds what the document holds at that moment, and a copy taken before the
    // change still writes as it was.
    void aDocumentChangedAfterAWriteIsWrittenAsItIsNow()
    {
        QFETCH(DocumentChange, change);
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        // Written as the engine writes: with the operations' texts kept.
        NativePreferencesDocument document = sampleDocument();
        document.encodeOperations();
        file.write(document, [] { return true; });
        // Taken after the first write, so the copy shares whatever that write may have left in the
        // document.
        const NativePreferencesDocument before = document;
        const QByteArray first = storedText(file);

        change(document);
        // The operations are encoded again after the change, as they were before the first write.
        document.encodeOperations();
        file.write(document, [] { return true; });
        QCOMPARE(storedText(file), fileTextOf(document));
        // Makes sure that the change did alter the file; otherwise the comparison above would pass
        // without having tested anything.
        QVERIFY(storedText(file) != first);
        QVERIFY(file.read().toJson() == document.toJson());

        // The same state file object writes the older copy after the newer document, and the first
        // bytes must return in full.
        file.write(before, [] { return true; });
        QCOMPARE(storedText(file), first);
    }

    // A document whose file is exactly the cap is written and read; one byte more is refused
    // and the file stays as it was.
    void capsAtExactlyTheLimit()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        const qint64 cap = NativePreferencesStateFile::maxBytes;
        NativePreferencesDocument document;
        OrderedJson groups = OrderedJson::array();
        // Pads the number to 250 characters, so group 0 is 249 times "g" and a "0". The groups
        // differ from each other but cost the same number of bytes.
        for (int i = 0; i < 1000; ++i)
            groups.push_back(QStringLiteral("%1").arg(i, 250, 10, QLatin1Char('g')).toStdString());
        // Inserting under the same identity replaces the view, so calling this again with the same
        // `n` changes that view's groups and does not add another.
        const auto addView = [&document](int n, const OrderedJson& collapsed) {
            NativePreferenceEntry view = testing::viewItem(itemUuid(n), QStringLiteral("View"));
            view.revision = QStringLiteral("1");
            (*view.value)["preferences"] = OrderedJson{{"collapsed_asset_groups", collapsed}};
            document.entries.insert(view.identity(), view);
        };
        // Measures by writing for real, so the document has to stay within the cap at each call,
        // or the write would throw.
        const auto sizeOnDisk = [&] {
            file.write(document, [] { return true; });
            return QFileInfo(file.path()).size();
        };
        addView(1, groups);
        const qint64 one = sizeOnDisk();
        addView(2, groups);
        // The difference between two views and one includes the comma between them, so n views
        // take one + perView * (n - 1) bytes.
        const qint64 perView = sizeOnDisk() - one;
        int n = 2;
        // The condition looks one view ahead. With made-up sizes of 100 for the first, 90 for each
        // further one and a cap of 300, a third view fits at 280; a fourth would need 370, so the
        // loop ends at three.
        while (one + perView * n <= cap)
            addView(++n, groups);
        // The last view's groups fill what is left: full groups, then two of the right lengths.
        OrderedJson last = OrderedJson::array();
        // The last view goes in without groups first, so that `left` counts what remains after its
        // fixed parts are paid for.
        addView(++n, last);
        qint64 left = cap - sizeOnDisk();
        QVERIFY(left > 0);
        // A full group costs 250 characters, two quotes and, from the second on, a comma. The loop
        // stops at 500 bytes or fewer, and since a step takes at most 253, at least 248 remain for
        // the two last strings once it has run.
        for (int i = 0; left > 500; ++i) {
            last.push_back(QStringLiteral("%1").arg(i, 250, 10, QLatin1Char('h')).toStdString());
            left -= 250 + 2 + (last.size() > 1 ? 1 : 0);
        }
        // Two more strings cost their lengths, their quotes and one or two commas.
        const qint64 rest = left - 5 - (last.empty() ? 0 : 1);
        // With 300 bytes left and groups already present, 5 go to four quotes and the comma
        // between the strings and 1 to the comma before them. That leaves 294, or 147 characters
        // each. Subtracting the half in the next line gives the second string the odd byte when
        // there is one.
        last.push_back(std::string(size_t(rest / 2), 'x'));
        last.push_back(std::string(size_t(rest - rest / 2), 'y'));
        addView(n, last);
        QCOMPARE(sizeOnDisk(), cap);
        QVERIFY(file.read().entries.size() == n);

        const QByteArray before = [&] {
            QFile stored(file.path());
            return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
        }();
        // One more character in the last string makes the file exactly one byte longer than the
        // cap.
        last.back() = std::string(size_t(rest - rest / 2 + 1), 'y');
        addView(n, last);
        try {
            file.write(document, [] { return true; });
            // Reached when write did not throw; QFAIL records the failure and leaves the test.
            QFAIL("a document over the cap was written");
        } catch (const NativePreferencesFormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("Saved map sync data is full."));
        }
        QFile stored(file.path());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll() == before);
        // A refused write may not leave its temporary file behind either.
        QVERIFY(temporaries(file.path()).isEmpty());

        // The same text one byte longer on disk is refused before it is read.
        writeText(file.path(), before + ' ');
        // A space after the closing brace is still valid JSON, so the size is the sole ground for
        // refusal. Reading has its own sentence, different from the one for writing.
        QCOMPARE(readRefusal(file), QStringLiteral("Saved map sync data is too large."));
    }

    // A write killed between its temporary file and the rename leaves that file behind; the
    // next start's first read removes it and reads the document, so kills never pile them up.
    void aKilledWritesTemporaryFileIsRemovedOnTheNextStart()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        file.write(sampleDocument(), [] { return true; });
        const QByteArray text = storedText(file);
        for (int kill = 0; kill < 3; ++kill)
            writeText(file.path() + u'.' + uuidV4() + QStringLiteral(".tmp"), text.left(text.size() / 2));
        // Shows that the helper does find files with these names; without this the empty list
        // expected later would prove little.
        QCOMPARE(temporaries(file.path()).size(), 3);

        // A second state file object on the same folder stands for the next start, since the first
        // one has already been used for a write.
        QVERIFY(NativePreferencesStateFile(account, originPreferencesState, folder.path()).read().toJson()
                == sampleDocument().toJson());
        QVERIFY(temporaries(file.path()).isEmpty());
        QCOMPARE(storedText(file), text);
    }

    void closedEngineWritesNothing()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, originPreferencesState, folder.path());
        int asked = 0;
        // The predicate turns false on call number closedAt. With 1 the first question is already
        // answered with no (1 < 1); with 3 the first two pass (1 < 3, 2 < 3) and the third does
        // not. This closes the account at each of three points during the write.
        for (int closedAt = 1; closedAt <= 3; ++closedAt) {
            asked = 0;
            try {
                file.write(NativePreferencesDocument{}, [&] { return ++asked < closedAt; });
                QFAIL("a closed engine wrote");
            } catch (const NativePreferencesStateError& error) {
                QCOMPARE(error.message(), QStringLiteral("Map sync account is closed."));
            }
            // Holds wherever the write was stopped: neither the final file nor a temporary one may
            // exist.
            QVERIFY(!QFileInfo::exists(file.path()));
            QVERIFY(temporaries(file.path()).isEmpty());
        }
        // The last round got as far as the third question, so write does ask that often before the
        // file is in place.
        QCOMPARE(asked, 3);
    }
};

} // namespace

// Hands the caller ownership of a test whose class is not visible outside this file.
std::unique_ptr<QObject> makeStateFileTest()
{
    return std::make_unique<StateFileTest>();
}

} // namespace vantorel

#include "test_native_preferences_state.moc"
