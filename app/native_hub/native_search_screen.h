#pragma once

#include "native_hub/native_hub_local_result.h"
#include "native_hub/native_hub_search.h"
#include "navigation/route.h"
#include "transport/request_context.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class MessageBarHost;
class NativeHubApi;
class RouteStack;
class Timer;
struct NativeHubSelection;

/// The lines and links of one account-search hit as its card shows them.
namespace native_search_text {

/// The subtitle, else the distinct client, customer and site names besides the title; a
/// client, customer or site with an asset count has the count in front.
QString resultSubtitle(const NativeSearchResult& result);
/// "Ref …", "Registration …", "Serial …", "IMEI …", "Tracker …", "ICCID …" and the categories,
/// leaving out what the title or subtitle already shows and values given twice.
QString identifiers(const NativeSearchResult& result);
/// Whether `action` of an asset hit is a web link to that asset's own asset-control page.
bool isAssetControlLink(const NativeSearchResult& result, const NativeHubAction& action);
/// The "Asset Control" action of an asset hit.
NativeHubAction assetControlAction(const NativeSearchResult& result);

inline constexpr QStringView localHeading = u"Open tabs and saved views";
inline constexpr QStringView accountHeading = u"Your account";
inline constexpr QStringView shortQuery =
    u"Enter at least two characters to search your permitted clients, customers, sites and assets.";
inline constexpr QStringView nothingFound = u"No matching clients, customers, sites or assets.";
inline constexpr QStringView couldNotLoad = u"Search could not load. Try again.";
inline constexpr QStringView unsearchableScan =
    u"That code could not be searched. Scan a pre-start code, IMEI or serial, or enter the identifier.";

} // namespace native_search_text

/// The hub's account search: one field searched on the platform 160 ms after the last key (or
/// at once on the keyboard's search action or a scan), one search in flight at a time (the one
/// it replaces aborted through its trigger, and whatever a replaced one still delivers
/// dropped), beside the device's own matching entries. It closes its route with a
/// NativeHubSelection when an entry, an action or "Asset Control" is picked.
///
/// `rows` is what the list shows, in order, each a map with "kind": "heading" {"text"},
/// "local" {"index", "title", "subtitle", "icon"}, "hint" {"text"}, "failure" {"text"},
/// "empty" {"text"}, or "result" {"key", "index", "type", "icon", "title", "subtitle",
/// "identifiers", "buttons": [{"index", "label", "icon"}], "assetControlKey" (assets only)}.
class NativeSearchScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the boot screen.")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY textChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    /// Opens the code scanner for any code or identifier; none when it closed without one.
    using ScanOpener = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Inputs
    {
        /// Not owned; the signed-in account's hub client.
        NativeHubApi* api = nullptr;
        QList<NativeHubLocalResult> localResults;
    };

    static constexpr int debounceMs = 160;
    static constexpr int minimumQuery = 2;
    static constexpr int maximumText = 120;
    static constexpr int maximumLocal = 30;

    NativeSearchScreen(Clock& clock, Inputs inputs, ScanOpener scanner, MessageBarHost* messages = nullptr,
                       QObject* parent = nullptr);
    ~NativeSearchScreen() override;

    /// Another hub client restarts the search under it; new local entries are simply shown.
    void setInputs(Inputs inputs);
    /// The route the screen closes with its selection.
    void setRoute(Route* route) { m_route = route; }

    QString text() const { return m_text; }
    int cursorPosition() const { return m_cursor; }
    bool loading() const { return m_loading; }
    bool scanning() const { return m_scanning; }
    QString error() const { return m_error.value_or(QString()); }
    QVariantList rows() const { return m_rows; }
    const QList<NativeSearchResult>& results() const { return m_results; }
    int generation() const { return m_generation; }

    /// The field's text changed (typed, pasted or cleared).
    Q_INVOKABLE void edit(const QString& text);
    /// The keyboard's search action: at once, without the wait.
    Q_INVOKABLE void submit();
    /// The failure block's "Retry".
    Q_INVOKABLE void retry();
    /// The field's clear button.
    Q_INVOKABLE void clear();
    /// The scan button: the scanner's text becomes the query.
    Q_INVOKABLE void scan();
    /// A local row, by its "index".
    Q_INVOKABLE void chooseLocal(int index);
    /// A result card's action button, by the card's and the button's "index".
    Q_INVOKABLE void runAction(int resultIndex, int actionIndex);
    /// An asset card's "Asset Control".
    Q_INVOKABLE void openAssetControl(int resultIndex);

    /// The scanner of `stack`: the code scanner pushed for any code, its text handed back.
    static ScanOpener scannerOn(RouteStack* stack);

signals:
    void textChanged();
    void stateChanged();
    void rowsChanged();

private:
    void changed();
    void abortInFlight();
    void close(const NativeHubSelection& selection);
    void rebuildRows();
    static QCoro::Task<> search(QPointer<NativeSearchScreen> self, QString query, int generation);
    static QCoro::Task<> runScan(QPointer<NativeSearchScreen> self);

    Inputs m_inputs;
    ScanOpener m_scanner;
    QPointer<MessageBarHost> m_messages;
    QPointer<Route> m_route;
    Timer* m_debounce;
    QString m_debounceQuery;
    int m_debounceGeneration = 0;
    std::optional<AbortTrigger> m_abortTrigger;
    QString m_text;
    int m_cursor = 0;
    int m_generation = 0;
    bool m_loading = false;
    bool m_scanning = false;
    std::optional<QString> m_error;
    QList<NativeSearchResult> m_results;
    QVariantList m_rows;
};

} // namespace vantorel
