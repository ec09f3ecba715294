#include "asset_control_tests.h"

#include "asset_control/asset_control_view_preferences.h"
#include "core/json.h"
#include "core/task_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

using Fields = AssetControlViewPreferences::Fields;

const QString viewRefused = QStringLiteral("Invalid saved Asset Control view.");
const QString keptSentence =
    QStringLiteral("Saved Asset Control view settings could not be read. The existing data has been kept.");

// A settings object with every required key, as a document written today has it.
OrderedJson baseSettings()
{
    return decodeOrderedJson(R"({"sort": "reference", "category": "all", "status": "active",
        "lifecycle_filter_version": 1, "scope_type": "all", "scope_id": null, "table_view": false,
        "show_inspector": true, "hierarchy_visible": true, "compact_cards": false, "compact_table": false,
        "table_columns": ["allocation", "state", "subscription"]})");
}

// The base settings with `patch` laid over them; a member "<absent>" removes the key.
OrderedJson settingsWith(const char* patch)
{
    OrderedJson settings = baseSettings();
    const OrderedJson changes = decodeOrderedJson(QByteArray(patch));
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().is_string() && it.value() == "<absent>")
            settings.erase(it.key());
        else
            settings[it.key()] = it.value();
    }
    return settings;
}

QString viewRefusalOf(const OrderedJson& settings)
{
    try {
        AssetControlViewPreferences::fromJson(settings);
    } catch (const AssetControlFormatError& error) {
        return error.message();
    }
    return QStringLiteral("accepted");
}

QString constructionRefusal(const Fields& fields)
{
    try {
        AssetControlViewPreferences preferences(fields);
    } catch (const AssetControlFormatError& error) {
        return error.message();
    }
    return QStringLiteral("accepted");
}

QString storeFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AssetControlPreferencesException& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray documentText(const char* origin, const char* userId, const OrderedJson& preferences)
{
    OrderedJson document = OrderedJson::object();
    document["version"] = 1;
    document["origin"] = origin;
    document["website_user_id"] = userId;
    document["preferences"] = preferences;
    return encodeJson(document);
}

class AssetControlViewPreferencesTest : public QObject
{
    Q_OBJECT

private slots:
    void scopesRefuseABadPlatformOrAccount_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("outcome");
        const QString platform = QStringLiteral("Invalid Asset Control preferences platform.");
        const QString account = QStringLiteral("Invalid Asset Control preferences account.");
        QTest::newRow("an https platform with a path keeps its origin") << "https://Fleet.Example:443/map/?x=1"
                                                                        << "7"
                                                                        << "https://fleet.example|7";
        QTest::newRow("another port is part of the origin") << "https://fleet.example:8443"
                                                            << "42"
                                                            << "https://fleet.example:8443|42";
        QTest::newRow("plain http") << "http://fleet.example"
                                    << "7" << platform;
        QTest::newRow("no host") << "https://"
                                 << "7" << platform;
        QTest::newRow("user information") << "https://me:secret@fleet.example"
                                          << "7" << platform;
        QTest::newRow("the platform is checked first") << "http://fleet.example"
                                                       << "0" << platform;
        QTest::newRow("a zero account") << "https://fleet.example"
                                        << "0" << account;
        QTest::newRow("a leading zero") << "https://fleet.example"
                                        << "07" << account;
        QTest::newRow("the largest 32-bit id") << "https://fleet.example"
                                               << "2147483647"
                                               << "https://fleet.example|2147483647";
        QTest::newRow("one past the 32-bit range") << "https://fleet.example"
                                                   << "2147483648" << account;
        QTest::newRow("eleven digits") << "https://fleet.example"
                                       << "10000000000" << account;
        QTest::newRow("a trailing line feed") << "https://fleet.example"
                                              << "7\n"
                                              << account;
        QTest::newRow("Arabic-Indic digits") << "https://fleet.example" << QStringLiteral("\u0667") << account;
    }
    void scopesRefuseABadPlatformOrAccount()
    {
        QFETCH(QString, address);
        QFETCH(QString, userId);
        QFETCH(QString, outcome);
        QString got;
        try {
            got = AssetControlPreferencesScope(QUrl(address), userId).accountNamespace();
        } catch (const AssetControlFormatError& error) {
            got = error.message();
        }
        QCOMPARE(got, outcome);
    }

    void settingsObjectsAreReadByEveryRule_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("outcome");
        const QString ok = QStringLiteral("accepted");
        QTest::newRow("today's document") << QByteArray("{}") << ok;
        QTest::newRow("descending name") << QByteArray(R"({"sort": "-name"})") << ok;
        QTest::newRow("two leading minus signs") << QByteArray(R"({"sort": "--name"})") << viewRefused;
        QTest::newRow("an unknown sort") << QByteArray(R"({"sort": "colour"})") << viewRefused;
        QTest::newRow("a lone minus") << QByteArray(R"({"sort": "-"})") << viewRefused;
        QTest::newRow("uncategorised") << QByteArray(R"({"category": "uncategorised"})") << ok;
        QTest::newRow("a category id") << QByteArray(R"({"category": "2147483647"})") << ok;
        QTest::newRow("a category id past 32 bits") << QByteArray(R"({"category": "2147483648"})") << viewRefused;
        QTest::newRow("a category id with a leading zero") << QByteArray(R"({"category": "012"})") << viewRefused;
        QTest::newRow("a category id as a number") << QByteArray(R"({"category": 12})") << viewRefused;
        QTest::newRow("activation ready") << QByteArray(R"({"status": "activation_ready"})") << ok;
        QTest::newRow("a member name for a status") << QByteArray(R"({"status": "activationReady"})") << viewRefused;
        QTest::newRow("a client scope") << QByteArray(R"({"scope_type": "client", "scope_id": "5"})") << ok;
        QTest::newRow("no scope id at all") << QByteArray(R"({"scope_id": "<absent>"})") << viewRefused;
        QTest::newRow("a client scope without its id") << QByteArray(R"({"scope_type": "client"})") << viewRefused;
        QTest::newRow("the all scope with an id") << QByteArray(R"({"scope_id": "5"})") << viewRefused;
        QTest::newRow("an unknown scope type")
            << QByteArray(R"({"scope_type": "region", "scope_id": "5"})") << viewRefused;
        QTest::newRow("a scope id as a number")
            << QByteArray(R"({"scope_type": "site", "scope_id": 5})") << viewRefused;
        QTest::newRow("a switch as a number") << QByteArray(R"({"table_view": 1})") << viewRefused;
        QTest::newRow("no compact table switch") << QByteArray(R"({"compact_table": "<absent>"})") << viewRefused;
        QTest::newRow("no columns") << QByteArray(R"({"table_columns": []})") << ok;
        QTest::newRow("all seven columns")
            << QByteArray(R"({"table_columns": ["categories", "serial", "subscription", "device", "meters", "state",
                 "allocation"]})")
            << ok;
        QTest::newRow("a repeated column")
            << QByteArray(R"({"table_columns": ["allocation", "allocation"]})") << viewRefused;
        QTest::newRow("a column by its label") << QByteArray(R"({"table_columns": ["Allocation"]})") << viewRefused;
        QTest::newRow("columns as a text") << QByteArray(R"({"table_columns": "allocation"})") << viewRefused;
        QTest::newRow("the narrowest hierarchy") << QByteArray(R"({"hierarchy_width": 220})") << ok;
        QTest::newRow("the widest hierarchy") << QByteArray(R"({"hierarchy_width": 520.0})") << ok;
        QTest::newRow("a hierarchy too narrow") << QByteArray(R"({"hierarchy_width": 219.99})") << viewRefused;
        QTest::newRow("a hierarchy too wide") << QByteArray(R"({"hierarchy_width": 520.01})") << viewRefused;
        QTest::newRow("a hierarchy width as a text") << QByteArray(R"({"hierarchy_width": "300"})") << viewRefused;
        QTest::newRow("the smallest split") << QByteArray(R"({"list_split": 0.2})") << ok;
        QTest::newRow("the largest split") << QByteArray(R"({"list_split": 0.8})") << ok;
        QTest::newRow("a split past the largest") << QByteArray(R"({"list_split": 0.81})") << viewRefused;
        QTest::newRow("a split below the smallest") << QByteArray(R"({"list_split": 0.19})") << viewRefused;
        QTest::newRow("the narrowest page list") << QByteArray(R"({"page_list_width": 260})") << ok;
        QTest::newRow("the widest page list") << QByteArray(R"({"page_list_width": 640})") << ok;
        QTest::newRow("a page list too narrow") << QByteArray(R"({"page_list_width": 259})") << viewRefused;
        QTest::newRow("a page list too wide") << QByteArray(R"({"page_list_width": 641})") << viewRefused;
        QTest::newRow("the columns mode") << QByteArray(R"({"hierarchy_mode": "columns"})") << ok;
        QTest::newRow("an unknown mode") << QByteArray(R"({"hierarchy_mode": "grid"})") << viewRefused;
        QTest::newRow("a null mode") << QByteArray(R"({"hierarchy_mode": null})") << viewRefused;
        QTest::newRow("a null width") << QByteArray(R"({"hierarchy_width": null})") << viewRefused;
        QTest::newRow("favourites only") << QByteArray(R"({"favourites_only": true})") << ok;
        QTest::newRow("a null favourites switch") << QByteArray(R"({"favourites_only": null})") << viewRefused;
        QTest::newRow("lifecycle filter version 2") << QByteArray(R"({"lifecycle_filter_version": 2})") << viewRefused;
        QTest::newRow("lifecycle filter version 1.0")
            << QByteArray(R"({"lifecycle_filter_version": 1.0})") << viewRefused;
        QTest::newRow("lifecycle filter version as a text")
            << QByteArray(R"({"lifecycle_filter_version": "1"})") << viewRefused;
        QTest::newRow("a key outside both sets") << QByteArray(R"({"theme": "dark"})") << viewRefused;
        QTest::newRow("statuses in another order") << QByteArray(R"({"client_statuses": ["2", "0"]})") << ok;
        QTest::newRow("a repeated status code")
            << QByteArray(R"({"client_statuses": ["0", "0"]})") << QStringLiteral("Invalid hierarchy visibility.");
        QTest::newRow("an unknown status code")
            << QByteArray(R"({"client_statuses": ["7"]})") << QStringLiteral("Invalid hierarchy visibility.");
        QTest::newRow("statuses as an object") << QByteArray(R"({"client_statuses": {}})") << viewRefused;
        QTest::newRow("a visibility flag as a text")
            << QByteArray(R"({"show_deactivated_sites": "false"})") << viewRefused;
    }
    void settingsObjectsAreReadByEveryRule()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, outcome);
        QCOMPARE(viewRefusalOf(settingsWith(patch.constData())), outcome);
    }

    void readSettingsKeepWhatTheDocumentSays()
    {
        const AssetControlViewPreferences read = AssetControlViewPreferences::fromJson(settingsWith(
            R"({"sort": "-name", "scope_type": "customer", "scope_id": "31", "category": "9",
                "client_statuses": ["3", "1"], "show_deactivated_sites": false, "hierarchy_width": 220,
                "hierarchy_mode": "list", "list_split": 0.35, "table_columns": ["serial", "allocation"],
                "favourites_only": true})"));
        const Fields& f = read.fields();
        QCOMPARE(f.sort, QStringLiteral("-name"));
        QCOMPARE(f.scopeType, QStringLiteral("customer"));
        QCOMPARE(f.scopeId, std::optional<QString>(QStringLiteral("31")));
        QCOMPARE(f.category, QStringLiteral("9"));
        QCOMPARE(f.visibility.clientStatuses(), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        QVERIFY(f.visibility.showDeactivatedCustomers());
        QVERIFY(!f.visibility.showDeactivatedSites());
        QCOMPARE(f.hierarchyWidth, std::optional<double>(220.0));
        QCOMPARE(f.hierarchyMode, QStringLiteral("list"));
        QCOMPARE(f.listSplit, std::optional<double>(0.35));
        QCOMPARE(f.pageListWidth, std::optional<double>());
        QCOMPARE(
            f.tableColumns,
            (QList<AssetControlFleetColumn>{AssetControlFleetColumn::serial, AssetControlFleetColumn::allocation}));
        QVERIFY(f.favouritesOnly);

        const Fields defaults = AssetControlViewPreferences::fromJson(baseSettings()).fields();
        QCOMPARE(defaults.hierarchyMode, QStringLiteral("tree"));
        QVERIFY(!defaults.favouritesOnly);
        QVERIFY(defaults.visibility.isDefault());
        QVERIFY(defaults.showInspector);
    }

    void statusAllBeforeTheLifecycleFilterReadsAsActive_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<int>("status");
        QTest::newRow("all, written before the filter")
            << QByteArray(R"({"status": "all", "lifecycle_filter_version": "<absent>"})")
            << int(AssetControlStatus::active);
        QTest::newRow("deactivated, written before the filter")
            << QByteArray(R"({"status": "deactivated", "lifecycle_filter_version": "<absent>"})")
            << int(AssetControlStatus::deactivated);
        QTest::newRow("all, written with the filter")
            << QByteArray(R"({"status": "all"})") << int(AssetControlStatus::all);
    }
    void statusAllBeforeTheLifecycleFilterReadsAsActive()
    {
        QFETCH(QByteArray, patch);
        QFETCH(int, status);
        QCOMPARE(int(AssetControlViewPreferences::fromJson(settingsWith(patch.constData())).fields().status), status);
    }

    void constructionRefusesValuesOutsideTheRules_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("a split that is not a number") << 0;
        QTest::newRow("a hierarchy width that is not a number") << 1;
        QTest::newRow("eight columns (one repeated)") << 2;
        QTest::newRow("a site scope without its id") << 3;
        QTest::newRow("a status out of the enumeration") << 4;
    }
    void constructionRefusesValuesOutsideTheRules()
    {
        QFETCH(int, which);
        Fields fields;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        switch (which) {
        case 0:
            fields.listSplit = nan;
            break;
        case 1:
            fields.hierarchyWidth = nan;
            break;
        case 2:
            for (const AssetControlFleetColumn column : assetControlFleetColumns)
                fields.tableColumns.append(column);
            fields.tableColumns.append(AssetControlFleetColumn::meters);
            break;
        case 3:
            fields.scopeType = QStringLiteral("site");
            break;
        case 4:
            fields.status = AssetControlStatus(9);
            break;
        }
        QCOMPARE(constructionRefusal(fields), viewRefused);
    }

    void writtenSettingsCarryOnlyWhatSaysSomething()
    {
        Fields plain;
        plain.tableColumns = {AssetControlFleetColumn::allocation};
        const QByteArray plainText = encodeJson(AssetControlViewPreferences(plain).toJson());
        QCOMPARE(plainText,
                 QByteArray(R"({"sort":"reference","category":"all","status":"active","lifecycle_filter_version":1,)"
                            R"("scope_type":"all","scope_id":null,"table_view":false,"show_inspector":false,)"
                            R"("hierarchy_visible":true,"compact_cards":false,"compact_table":false,)"
                            R"("table_columns":["allocation"]})"));

        Fields full = plain;
        full.favouritesOnly = true;
        full.visibility = AssetControlHierarchyVisibility({QStringLiteral("4"), QStringLiteral("0")}, false, true);
        full.scopeType = QStringLiteral("site");
        full.scopeId = QStringLiteral("88");
        full.hierarchyWidth = 300;
        full.hierarchyMode = QStringLiteral("categories");
        full.listSplit = 0.5;
        full.pageListWidth = 400;
        const AssetControlViewPreferences written(full);
        const QByteArray fullText = encodeJson(written.toJson());
        QCOMPARE(fullText,
                 QByteArray(R"({"sort":"reference","category":"all","status":"active","lifecycle_filter_version":1,)"
                            R"("scope_type":"site","scope_id":"88","table_view":false,"show_inspector":false,)"
                            R"("hierarchy_visible":true,"compact_cards":false,"compact_table":false,)"
                            R"("favourites_only":true,"client_statuses":["0","4"],)"
                            R"("show_deactivated_customers":false,"show_deactivated_sites":true,)"
                            R"("table_columns":["allocation"],"hierarchy_width":300.0,"hierarchy_mode":"categories",)"
                            R"("list_split":0.5,"page_list_width":400.0})"));
        QCOMPARE(AssetControlViewPreferences::fromJson(written.toJson()), written);
    }

    void savedSettingsLoadBack()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        int asked = 0;
        const AssetControlPreferencesStore store([&] {
            ++asked;
            return dir.path();
        });
        const AssetControlPreferencesScope scope(QUrl(QStringLiteral("https://fleet.example")), QStringLiteral("7"));
        QCOMPARE(waitForTask(store.load(scope)), std::optional<AssetControlViewPreferences>());

        Fields fields;
        fields.sort = QStringLiteral("-site");
        fields.status = AssetControlStatus::all;
        fields.listSplit = 0.25;
        const AssetControlViewPreferences saved(fields);
        waitForTask(store.save(scope, saved));
        QCOMPARE(waitForTask(store.load(scope)), std::optional<AssetControlViewPreferences>(saved));
        QCOMPARE(asked, 1);

        // The file is named for the namespace's digest and names its account as text.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayLiteral("https://fleet.example|7"), QCryptographicHash::Sha256).toHex());
        const QString path = dir.filePath(QStringLiteral("asset_control_views/") + digest + QStringLiteral(".json"));
        QCOMPARE(store.filePath(scope), path);
        QCOMPARE(bytesOf(path), documentText("https://fleet.example", "7", saved.toJson()));
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{digest + QStringLiteral(".json")});

        // A second store of the process reads the same file.
        const AssetControlPreferencesStore other([&] { return dir.path(); });
        QCOMPARE(waitForTask(other.load(scope)), std::optional<AssetControlViewPreferences>(saved));
    }

    void unreadableDocumentsAreRefusedAndKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const OrderedJson settings = baseSettings();
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1,");
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("version 2")
            << documentText("https://fleet.example", "7", settings).replace("\"version\":1", "\"version\":2");
        QTest::newRow("another origin") << documentText("https://other.example", "7", settings);
        QTest::newRow("another website user id") << documentText("https://fleet.example", "8", settings);
        QTest::newRow("the user id as a number")
            << documentText("https://fleet.example", "7", settings).replace("\"7\"", "7");
        QTest::newRow("preferences that are not an object")
            << documentText("https://fleet.example", "7", OrderedJson::array());
        QTest::newRow("preferences that break a rule")
            << documentText("https://fleet.example", "7", settingsWith(R"({"list_split": 0.9})"));
        QByteArray oversized = documentText("https://fleet.example", "7", settings);
        oversized.append(QByteArray(32769 - oversized.size(), ' '));
        QTest::newRow("32769 bytes of a good document") << oversized;
    }
    void unreadableDocumentsAreRefusedAndKept()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const AssetControlPreferencesStore store([&] { return dir.path(); });
        const AssetControlPreferencesScope scope(QUrl(QStringLiteral("https://fleet.example")), QStringLiteral("7"));
        const QString path = store.filePath(scope);
        writeFile(path, bytes);

        QCOMPARE(storeFailure([&] { waitForTask(store.load(scope)); }), keptSentence);
        Fields fields;
        fields.compactCards = true;
        QCOMPARE(storeFailure([&] { waitForTask(store.save(scope, AssetControlViewPreferences(fields))); }),
                 keptSentence);
        QCOMPARE(bytesOf(path), bytes);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void aDocumentOfTheLargestSizeIsRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const AssetControlPreferencesStore store([&] { return dir.path(); });
        const AssetControlPreferencesScope scope(QUrl(QStringLiteral("https://fleet.example")), QStringLiteral("7"));
        QByteArray bytes = documentText("https://fleet.example", "7", baseSettings());
        bytes.append(QByteArray(32768 - bytes.size(), ' '));
        writeFile(store.filePath(scope), bytes);
        QCOMPARE(waitForTask(store.load(scope)),
                 std::optional<AssetControlViewPreferences>(AssetControlViewPreferences::fromJson(baseSettings())));
    }

    void aSaveThatCannotWriteSaysSoAndLeavesNoTemporaryFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const AssetControlPreferencesStore store([&] { return dir.path(); });
        const AssetControlPreferencesScope scope(QUrl(QStringLiteral("https://fleet.example")), QStringLiteral("7"));
        // A file where the folder should be: the folder cannot be made.
        writeFile(dir.filePath(QStringLiteral("asset_control_views")), "not a folder");
        QCOMPARE(storeFailure([&] { waitForTask(store.save(scope, AssetControlViewPreferences(Fields{}))); }),
                 QStringLiteral("Asset Control view settings could not be saved."));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("asset_control_views")});
    }

    void aLoadStartedDuringASaveSeesTheSavedSettings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const AssetControlPreferencesStore first([&] { return dir.path(); });
        const AssetControlPreferencesStore second([&] { return dir.path(); });
        const AssetControlPreferencesScope scope(QUrl(QStringLiteral("https://fleet.example")), QStringLiteral("7"));
        Fields older;
        older.sort = QStringLiteral("name");
        Fields newer;
        newer.sort = QStringLiteral("-name");
        waitForTask(first.save(scope, AssetControlViewPreferences(older)));

        // Started one after another without waiting: each runs in its turn on the file.
        auto saving = first.save(scope, AssetControlViewPreferences(newer));
        auto loading = second.load(scope);
        auto savingAgain = second.save(scope, AssetControlViewPreferences(older));
        auto loadingLast = first.load(scope);
        waitForTask(std::move(saving));
        QCOMPARE(waitForTask(std::move(loading)),
                 std::optional<AssetControlViewPreferences>(AssetControlViewPreferences(newer)));
        waitForTask(std::move(savingAgain));
        QCOMPARE(waitForTask(std::move(loadingLast)),
                 std::optional<AssetControlViewPreferences>(AssetControlViewPreferences(older)));
    }
};

} // namespace

std::unique_ptr<QObject> makeAssetControlViewPreferencesTest()
{
    return std::make_unique<AssetControlViewPreferencesTest>();
}

} // namespace vantorel

#include "test_asset_control_view_preferences.moc"
