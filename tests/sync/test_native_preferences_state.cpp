#include "sync_tests.h"

#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_state.h"
#include "sync_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace vantorel {
namespace {

using testing::itemUuid;

const QUrl origin(QStringLiteral("https://fleet.example.test"));
const DocumentAccount account(QStringLiteral("https://fleet.example.test"), 7);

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

OrderedJson favouriteEntry(int asset)
{
    const std::string id = std::to_string(asset);
    return OrderedJson{{"kind", "favourite"},
                       {"key", "account:" + id},
                       {"revision", "1"},
                       {"deleted", false},
                       {"value", OrderedJson{{"asset_id", id}, {"client_id", nullptr}}}};
}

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

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

QStringList temporaries(const QString& path)
{
    return QFileInfo(path).absoluteDir().entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

class StateFileTest : public QObject
{
    Q_OBJECT

private slots:
    void documents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refused");
        const QString invalid = QStringLiteral("Invalid saved map sync data.");
        const QString account = QStringLiteral("Saved map sync account could not be verified.");
        const QString order = QStringLiteral("Invalid pending map edit order.");
        const auto row = [](const char* name, const std::function<void(OrderedJson&)>& change, const QString& refused) {
            OrderedJson document = emptyMembers();
            change(document);
            QTest::newRow(name) << encodeJson(document) << refused;
        };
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
        row(
            "an edit that waits for an earlier one",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr, true));
                d["outbox"].push_back(pending(2, itemUuid(201).toStdString()));
            },
            "");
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
        row(
            "a sent edit that waits",
            [](OrderedJson& d) {
                d["outbox"].push_back(pending(1, nullptr, true));
                d["outbox"].push_back(pending(2, itemUuid(201).toStdString(), true));
            },
            "Invalid pending dependency.");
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
        // The file is read member by member; what it reports is what the first broken rule of
        // the whole document is, in the text's order or not.
        const auto brokenEntry = [](OrderedJson& d) {
            OrderedJson entry = favouriteEntry(3);
            entry["key"] = "account:0";
            d["entries"].push_back(entry);
        };
        row(
            "a broken entry in another user's file",
            [&](OrderedJson& d) {
                brokenEntry(d);
                d["website_user_id"] = 8;
            },
            account);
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
        row("a repeated entry at the end of a slice's run", brokenAt(20000, 0, 20000), "Duplicate synced item.");
        row(
            "a broken edit late and an edit waiting for a later one early",
            [](OrderedJson& d) {
                for (int n = 1; n <= 9000; ++n) {
                    OrderedJson edit = n == 1500 ? pending(n, itemUuid(200 + 1600).toStdString()) : pending(n, nullptr);
                    if (n == 8500)
                        edit["operation"]["author"] = "me";
                    d["outbox"].push_back(edit);
                }
            },
            order);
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
        const NativePreferencesStateFile file(account, origin, folder.path());
        writeText(file.path(), text);
        QCOMPARE(readRefusal(file), refused);
    }

    void roundTrip()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, origin, folder.path());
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
        file.write(file.read(), [] { return true; });
        QFile written(file.path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), text);
    }

    // Lists long enough to be read in slices come back whole and in the file's order.
    void longListsReadInTheirOrder()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, origin, folder.path());
        OrderedJson members = emptyMembers();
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
        for (const char* name : {"version", "origin", "website_user_id"})
            expected.erase(name);
        QVERIFY(file.read().toJson() == expected);
    }

    // The file holds exactly the JSON text of the document's members, with texts that need
    // escaping, a deletion marker, sent and waiting operations and both marker lists.
    void writtenTextIsTheDocument()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, origin, folder.path());
        NativePreferencesDocument document;
        document.cursor = QStringLiteral("9007199254740993");
        document.conflicts = 3;
        NativePreferenceEntry view = testing::viewItem(itemUuid(1), QStringLiteral("Dépôt \"north\" \\ 🚚 </ok>"));
        view.revision = QStringLiteral("12");
        document.entries.insert(view.identity(), view);
        NativePreferenceEntry gone = testing::favouriteItem(QStringLiteral("9"), true);
        gone.revision = QStringLiteral("13");
        document.entries.insert(gone.identity(), gone);
        document.outbox.append(NativePreferencesPending::fromJson(pending(1, nullptr, true), origin));
        document.outbox.append(NativePreferencesPending::fromJson(pending(2, itemUuid(201).toStdString()), origin));
        document.imported.insert(QStringLiteral("favourite|account:9"));
        document.imported.insert(QStringLiteral("view|") + itemUuid(1));
        document.unavailable.insert(QStringLiteral("favourite|account:6"));
        file.write(document, [] { return true; });

        OrderedJson expected{{"version", 1}, {"origin", "https://fleet.example.test"}, {"website_user_id", 7}};
        const OrderedJson members = document.toJson();
        for (auto it = members.begin(); it != members.end(); ++it)
            expected[it.key()] = it.value();
        QFile written(file.path());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), encodeJson(expected));
        QVERIFY(file.read().toJson() == members);
    }

    // A document whose file is exactly the cap is written and read; one byte more is refused
    // and the file stays as it was.
    void capsAtExactlyTheLimit()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, origin, folder.path());
        const qint64 cap = NativePreferencesStateFile::maxBytes;
        NativePreferencesDocument document;
        OrderedJson groups = OrderedJson::array();
        for (int i = 0; i < 1000; ++i)
            groups.push_back(QStringLiteral("%1").arg(i, 250, 10, QLatin1Char('g')).toStdString());
        const auto addView = [&document](int n, const OrderedJson& collapsed) {
            NativePreferenceEntry view = testing::viewItem(itemUuid(n), QStringLiteral("View"));
            view.revision = QStringLiteral("1");
            (*view.value)["preferences"] = OrderedJson{{"collapsed_asset_groups", collapsed}};
            document.entries.insert(view.identity(), view);
        };
        const auto sizeOnDisk = [&] {
            file.write(document, [] { return true; });
            return QFileInfo(file.path()).size();
        };
        addView(1, groups);
        const qint64 one = sizeOnDisk();
        addView(2, groups);
        const qint64 perView = sizeOnDisk() - one;
        int n = 2;
        while (one + perView * n <= cap)
            addView(++n, groups);
        // The last view's groups fill what is left: full groups, then two of the right lengths.
        OrderedJson last = OrderedJson::array();
        addView(++n, last);
        qint64 left = cap - sizeOnDisk();
        QVERIFY(left > 0);
        for (int i = 0; left > 500; ++i) {
            last.push_back(QStringLiteral("%1").arg(i, 250, 10, QLatin1Char('h')).toStdString());
            left -= 250 + 2 + (last.size() > 1 ? 1 : 0);
        }
        // Two more strings cost their lengths, their quotes and one or two commas.
        const qint64 rest = left - 5 - (last.empty() ? 0 : 1);
        last.push_back(std::string(size_t(rest / 2), 'x'));
        last.push_back(std::string(size_t(rest - rest / 2), 'y'));
        addView(n, last);
        QCOMPARE(sizeOnDisk(), cap);
        QVERIFY(file.read().entries.size() == n);

        const QByteArray before = [&] {
            QFile stored(file.path());
            return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
        }();
        last.back() = std::string(size_t(rest - rest / 2 + 1), 'y');
        addView(n, last);
        try {
            file.write(document, [] { return true; });
            QFAIL("a document over the cap was written");
        } catch (const NativePreferencesFormatError& error) {
            QCOMPARE(error.message(), QStringLiteral("Saved map sync data is full."));
        }
        QFile stored(file.path());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(stored.readAll() == before);
        QVERIFY(temporaries(file.path()).isEmpty());

        // The same text one byte longer on disk is refused before it is read.
        writeText(file.path(), before + ' ');
        QCOMPARE(readRefusal(file), QStringLiteral("Saved map sync data is too large."));
    }

    void closedEngineWritesNothing()
    {
        QTemporaryDir folder;
        const NativePreferencesStateFile file(account, origin, folder.path());
        int asked = 0;
        for (int closedAt = 1; closedAt <= 3; ++closedAt) {
            asked = 0;
            try {
                file.write(NativePreferencesDocument{}, [&] { return ++asked < closedAt; });
                QFAIL("a closed engine wrote");
            } catch (const NativePreferencesStateError& error) {
                QCOMPARE(error.message(), QStringLiteral("Map sync account is closed."));
            }
            QVERIFY(!QFileInfo::exists(file.path()));
            QVERIFY(temporaries(file.path()).isEmpty());
        }
        QCOMPARE(asked, 3);
    }
};

} // namespace

std::unique_ptr<QObject> makeStateFileTest()
{
    return std::make_unique<StateFileTest>();
}

} // namespace vantorel

#include "test_native_preferences_state.moc"
