/*
 * Edits a draft of a gauge layout and sends it to the platform for a chosen scope. The loaded
 * document is kept beside the draft: edits change the draft alone, and apply() replaces both.
 * Saving, resetting and reloading are coroutines that share one busy flag, which blocks edits and
 * further requests while one is running. After each wait they check that the editor still exists
 * and is still shown before touching it. A successful reset leads straight into a reload, since
 * the draft then no longer matches the platform.
 */
#include "live_map/gauges/gauge_editor_state.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/live_gauge_state.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace vantorel {

namespace {

// The number is plain text and does not follow maxPins, which pinAtEnd() checks; change both
// together.
const QString pinLimitText = QStringLiteral("You can pin up to 80 gauges.");
const QString reloadFailedText = QStringLiteral("Gauge settings were reset, but could not be reloaded.");

const QList<GaugeLayoutScope> allScopes{GaugeLayoutScope::userAsset, GaugeLayoutScope::user,
                                        GaugeLayoutScope::sharedAsset, GaugeLayoutScope::client};

// Names a key that has no current reading, such as a pinned gauge that has gone quiet. A key
// outside the table is shown as itself.
QString fallbackLabel(const QString& key)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("__telematics__speed"), QStringLiteral("GPS Speed")},
        {QStringLiteral("__telematics__battery_voltage"), QStringLiteral("Internal Battery")},
        {QStringLiteral("__telematics__external_voltage"), QStringLiteral("External Voltage")},
        {QStringLiteral("__telematics__temperature"), QStringLiteral("Device Temp")},
        {QStringLiteral("__telematics__cellular_quality"), QStringLiteral("Signal")},
        {QStringLiteral("__telematics__altitude"), QStringLiteral("Altitude")},
        {QStringLiteral("__fuel__used"), QStringLiteral("Fuel used")},
        {QStringLiteral("__fuel__per100km"), QStringLiteral("Consumption")},
        {QStringLiteral("__fuel__idle"), QStringLiteral("Idle consumption")},
        {QStringLiteral("__fuel__range"), QStringLiteral("Range remaining")},
    };
    return labels.value(key, key);
}

QString explanationOf(GaugeLayoutScope scope)
{
    switch (scope) {
    case GaugeLayoutScope::userAsset:
        return QStringLiteral("Changes for this asset inherit your default wherever possible.");
    case GaugeLayoutScope::sharedAsset:
        return QStringLiteral("Shared settings apply to people without personal settings for this asset.");
    case GaugeLayoutScope::client:
        return QStringLiteral("Client settings apply where no personal or shared asset settings exist.");
    case GaugeLayoutScope::user:
        break;
    }
    return QStringLiteral("This default applies to assets without your own per-asset override.");
}

QString resetLabelOf(GaugeLayoutScope scope)
{
    switch (scope) {
    case GaugeLayoutScope::userAsset:
        return QStringLiteral("Reset this asset");
    case GaugeLayoutScope::user:
        return QStringLiteral("Reset my default");
    case GaugeLayoutScope::sharedAsset:
        return QStringLiteral("Reset shared layout");
    case GaugeLayoutScope::client:
        return QStringLiteral("Reset client layout");
    }
    return {};
}

// Only a LiveMapException carries a message meant for display here; any other failure gets the
// caller's general text.
QString failureText(const std::exception& failure, const QString& otherwise)
{
    if (const auto* map = dynamic_cast<const LiveMapException*>(&failure))
        return map->message();
    return otherwise;
}

QVariantMap choice(GaugeLayoutScope scope, const QString& label)
{
    return {{QStringLiteral("scope"), gaugeLayoutScopeWire(scope)}, {QStringLiteral("label"), label}};
}

} // namespace

GaugeEditorState::GaugeEditorState(GaugeEditorInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
    // The coroutines dereference the client without a check, so a null one is refused here.
    if (!m_inputs.api)
        throw std::invalid_argument("the gauge editor needs its platform client");
    apply(m_inputs.document);
}

GaugeEditorState::~GaugeEditorState() = default;

// Starts the draft again from the document's resolved layout, which drops any unsaved edits.
void GaugeEditorState::apply(const GaugeLayoutDocument& document)
{
    m_document = document;
    m_draft = document.resolved;
}

// The pointer leads into m_inputs.values, so it must not be kept across a change to that list.
// Null means the key has no reading at all, which differs from having an unusable one.
const GaugeValue* GaugeEditorState::valueOf(const QString& key) const
{
    for (const GaugeValue& value : m_inputs.values)
        if (value.key == key)
            return &value;
    return nullptr;
}

QString GaugeEditorState::labelOf(const QString& key) const
{
    if (const GaugeValue* value = valueOf(key))
        return value->label;
    return fallbackLabel(key);
}

// Personal scopes are open to everyone; the shared and client scopes depend on the rights in the
// loaded document. setScope() and reset() both rely on this check.
bool GaugeEditorState::offered(GaugeLayoutScope scope) const
{
    switch (scope) {
    case GaugeLayoutScope::sharedAsset:
        return m_document.canWriteShared;
    case GaugeLayoutScope::client:
        return m_document.canWriteClient;
    default:
        return true;
    }
}

QVariantList GaugeEditorState::scopeChoices() const
{
    const QString lead = m_inputs.dialog ? QStringLiteral("Save for ") : QString();
    // In the dialog "Me — all assets" becomes "Save for me — all assets"; elsewhere the text stays
    // as written.
    const auto word = [&](const char* text) {
        const QString t = QString::fromUtf8(text);
        return m_inputs.dialog ? lead + t.toLower() : t;
    };
    QVariantList choices;
    choices.append(choice(GaugeLayoutScope::userAsset, word("Me — this asset")));
    choices.append(choice(GaugeLayoutScope::user, word("Me — all assets")));
    if (m_document.canWriteShared)
        choices.append(choice(GaugeLayoutScope::sharedAsset, word("Everyone — this asset")));
    // The client name is added after word() has run, so the dialog's lower-casing does not touch
    // its capitals.
    if (m_document.canWriteClient)
        choices.append(choice(GaugeLayoutScope::client,
                              word("Everyone — ") + m_document.clientName.value_or(QStringLiteral("this client"))));
    return choices;
}

QVariantList GaugeEditorState::resetChoices() const
{
    QVariantList choices;
    for (const GaugeLayoutScope scope : allScopes)
        if (offered(scope))
            choices.append(choice(scope, resetLabelOf(scope)));
    return choices;
}

QString GaugeEditorState::explanation() const
{
    QString text = explanationOf(m_scope);
    // Indexing the first character needs a non-empty text, which explanationOf() gives for every
    // scope.
    if (m_inputs.dialog)
        text[0] = text[0].toLower();
    return text;
}

// Counts pins and hidden keys together: 2 pins and 1 hidden key read "3 pinned or hidden".
QString GaugeEditorState::summary() const
{
    const qsizetype pins = m_draft.order.size();
    const qsizetype hidden = m_draft.hidden.size();
    QString lead;
    if (pins == 0 && hidden == 0)
        lead = QStringLiteral("Following the inherited layout");
    else
        lead = QStringLiteral("%1 pinned or hidden").arg(pins + hidden);
    return lead + QStringLiteral(" · ") + explanation();
}

int GaugeEditorState::scopeIndex() const
{
    const QVariantList choices = scopeChoices();
    const QString current = scope();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].toMap().value(QStringLiteral("scope")).toString() == current)
            return int(i);
    // Index 0 is the asset's personal scope, which scopeChoices() puts first whatever the rights
    // are.
    return 0;
}

QVariantList GaugeEditorState::pinRows() const
{
    QVariantList rows;
    for (const GaugePin& pin : m_draft.order)
        rows.append(QVariantMap{{QStringLiteral("key"), pin.key},
                                {QStringLiteral("label"), labelOf(pin.key)},
                                {QStringLiteral("size"), gaugeSizeWire(pin.size)}});
    return rows;
}

// Labels are compared in lower case, so "Signal" and "signal" tie and the key decides. Callers get
// a sorted copy.
QStringList GaugeEditorState::sortedByLabel(QStringList keys) const
{
    // Equal labels fall back to the key, so rows never swap places between redraws.
    std::stable_sort(keys.begin(), keys.end(), [this](const QString& a, const QString& b) {
        const QString la = labelOf(a).toLower();
        const QString lb = labelOf(b).toLower();
        if (la != lb)
            return la < lb;
        return a < b;
    });
    return keys;
}

// Pins and hidden keys are included even without a reading, so that they can still be unpinned or
// shown again. The order of gathering does not affect the result, because the keys are unique and
// sorted at the end.
QStringList GaugeEditorState::knownKeys() const
{
    QStringList keys;
    QSet<QString> seen;
    const auto add = [&](const QString& key) {
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    };
    for (const GaugeValue& value : m_inputs.values)
        add(value.key);
    for (const GaugePin& pin : m_draft.order)
        add(pin.key);
    for (const QString& key : m_draft.hidden)
        add(key);
    return sortedByLabel(keys);
}

// Builds the dialog's longer list in three parts: keys with a usable reading by label, then the
// platform's own definitions in table order, then the remaining known keys by label. The first
// part to add a key fixes its place, so a platform key with a usable reading appears at the top
// and is not repeated.
QStringList GaugeEditorState::catalogueKeys() const
{
    QStringList usable;
    for (const GaugeValue& value : m_inputs.values)
        if (value.isUsable() && !usable.contains(value.key))
            usable.append(value.key);
    QStringList keys;
    QSet<QString> seen;
    const auto add = [&](const QString& key) {
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    };
    for (const QString& key : sortedByLabel(usable))
        add(key);
    const auto& definitions = gaugeDefinitions();
    for (qsizetype i = 0; i < platformGaugeDefinitionCount(); ++i)
        add(definitions[i].first);
    for (const QString& key : knownKeys())
        add(key);
    return keys;
}

QStringList GaugeEditorState::listedKeys() const
{
    const QStringList all = m_inputs.dialog ? catalogueKeys() : knownKeys();
    if (m_filter.isEmpty())
        return all;
    QStringList matching;
    // setFilter() has already lower-cased the filter, so lower-casing the label and key here makes
    // the match ignore case.
    for (const QString& key : all)
        if (labelOf(key).toLower().contains(m_filter) || key.toLower().contains(m_filter))
            matching.append(key);
    return matching;
}

// Hiding wins over everything else. A gauge hidden by default counts as shown only while it is
// pinned, which is why applyShown() pins such a gauge to show it.
bool GaugeEditorState::isShown(const QString& key) const
{
    if (m_draft.hidden.contains(key))
        return false;
    return !isHiddenByDefaultGauge(key) || m_draft.isPinned(key);
}

QVariantList GaugeEditorState::rows() const
{
    QVariantList rows;
    for (const QString& key : listedKeys()) {
        const GaugeValue* value = valueOf(key);
        const bool hidden = m_draft.hidden.contains(key);
        const bool pinned = m_draft.isPinned(key);
        const bool shown = isShown(key);
        const bool usable = value && value->isUsable();
        const bool byDefault = isHiddenByDefaultGauge(key);
        // The first matching state wins, so a pinned gauge without a reading says "Pinned" while
        // its chip says "no reading".
        const QString status = hidden ? QStringLiteral("Hidden")
            : pinned                  ? QStringLiteral("Pinned")
            : byDefault               ? QStringLiteral("Hidden by default")
            : !usable                 ? QStringLiteral("No reading")
                                      : QStringLiteral("Automatic");
        // `usable` implies that `value` is not null, so the dereference holds. A hidden gauge with
        // a usable reading still shows that reading in its chip.
        QString chip = usable ? gaugeDisplayValue(*value) : byDefault ? QStringLiteral("hidden by default")
                                                                      : QStringLiteral("no reading");
        if (usable && !value->unit.isEmpty())
            chip += QStringLiteral(" ") + value->unit;
        rows.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), labelOf(key)},
                                {QStringLiteral("shown"), shown},
                                {QStringLiteral("pinned"), pinned},
                                {QStringLiteral("hidden"), hidden},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("usable"), usable},
                                {QStringLiteral("chip"), chip},
                                {QStringLiteral("value"), value ? gaugeDisplayValue(*value) : QString()}});
    }
    return rows;
}

void GaugeEditorState::setFilter(const QString& text)
{
    // Text of spaces alone becomes empty, and listedKeys() then returns every key.
    m_filter = text.toLower().trimmed();
    emit changed();
}

// Callers must first check that the key is not pinned, as no duplicate check is made here. The
// limit is tested before anything changes, so a refused pin leaves the draft as it was and only
// sets the error text. Removing the key from the hidden list keeps it from being both hidden and
// pinned.
bool GaugeEditorState::pinAtEnd(const QString& key)
{
    if (m_draft.order.size() >= maxPins) {
        m_error = pinLimitText;
        return false;
    }
    m_draft.hidden.removeAll(key);
    m_draft.order.append(GaugePin{key, GaugeSize::small});
    return true;
}

void GaugeEditorState::unpin(const QString& key)
{
    m_draft.order.removeIf([&](const GaugePin& pin) { return pin.key == key; });
}

void GaugeEditorState::togglePin(const QString& key)
{
    if (m_busy)
        return;
    if (m_draft.isPinned(key))
        unpin(key);
    else
        pinAtEnd(key);
    // Sent even when the pin was refused, so that the limit message reaches the view.
    emit changed();
}

// Leaves the busy check and the signal to its callers, which lets setAllShown() change many keys
// and signal once. Hiding also drops the pin, so its position and size are lost: showing an
// ordinary gauge again does not pin it, and one hidden by default comes back as a small pin at the
// end.
void GaugeEditorState::applyShown(const QString& key, bool shown)
{
    if (!shown) {
        if (!m_draft.hidden.contains(key))
            m_draft.hidden.append(key);
        unpin(key);
        return;
    }
    // Done before the pin limit is checked: at the limit, a gauge hidden by default leaves the
    // hidden list but still does not count as shown.
    m_draft.hidden.removeAll(key);
    if (isHiddenByDefaultGauge(key) && !m_draft.isPinned(key))
        pinAtEnd(key);
}

void GaugeEditorState::setShown(const QString& key, bool shown)
{
    if (m_busy)
        return;
    applyShown(key, shown);
    emit changed();
}

void GaugeEditorState::toggleShown(const QString& key)
{
    setShown(key, !isShown(key));
}

void GaugeEditorState::setAllShown(bool shown)
{
    if (m_busy)
        return;
    // Covers only the rows that pass the filter. listedKeys() returns its own list, so changing
    // the draft inside the loop does not disturb it.
    for (const QString& key : listedKeys())
        applyShown(key, shown);
    emit changed();
}

void GaugeEditorState::movePin(int from, int to)
{
    if (m_busy || from < 0 || from >= m_draft.order.size() || to < 0 || to >= m_draft.order.size() || from == to)
        return;
    // `to` is the pin's final index: moving 0 to 2 in A, B, C, D first leaves B, C, D and then
    // gives B, C, A, D.
    const GaugePin pin = m_draft.order.takeAt(from);
    m_draft.order.insert(to, pin);
    emit changed();
}

void GaugeEditorState::setPinSize(const QString& key, const QString& size)
{
    if (m_busy)
        return;
    const Json wire = size.toStdString();
    for (GaugePin& pin : m_draft.order)
        if (pin.key == key)
            pin.size = parseGaugeSize(&wire);
    emit changed();
}

void GaugeEditorState::setScope(const QString& scope)
{
    if (m_busy)
        return;
    const auto parsed = parseGaugeLayoutScope(scope);
    // Unknown text and a scope without write rights both fall back to the asset's personal scope.
    // The draft is kept, so the same edits can be saved for another scope.
    m_scope = parsed && offered(*parsed) ? *parsed : GaugeLayoutScope::userAsset;
    emit changed();
}

void GaugeEditorState::save()
{
    if (!canSave())
        return;
    // A QCoro task starts at once and runs on when its handle is dropped, so the busy flag is
    // already set when this call returns.
    runSave();
}

// The scope to reset comes from the caller and need not be the one selected for saving.
void GaugeEditorState::reset(const QString& scope)
{
    const auto parsed = parseGaugeLayoutScope(scope);
    if (m_busy || !parsed || !offered(*parsed))
        return;
    runReset(*parsed);
}

void GaugeEditorState::reload()
{
    // Reloading replaces the draft, so it is allowed only after a reset whose reload has not yet
    // succeeded.
    if (m_busy || !m_needsReload)
        return;
    runReload();
}

void GaugeEditorState::dismiss()
{
    // Does not cancel a running request; its coroutine sees the flag after the wait and ends
    // without another signal.
    m_shown = false;
}

QCoro::Task<> GaugeEditorState::runSave()
{
    // The editor may be destroyed while the request is waiting, and the guard then turns null.
    QPointer<GaugeEditorState> self(this);
    m_busy = true;
    m_error.clear();
    emit changed();
    // Built before the wait, so the request carries the draft as it stood when saving began.
    const OrderedJson layout = gauge_layout_api::savedForm(m_draft, m_document, m_scope);
    try {
        co_await gauge_layout_api::save(*m_inputs.api, {}, m_scope, m_inputs.assetId, layout);
        // The guard must be tested first: m_shown is a member and cannot be read once the editor
        // is gone.
        if (!self || !m_shown)
            co_return;
        m_busy = false;
        emit changed();
        emit closeRequested();
        co_return;
    } catch (const std::exception& failure) {
        if (!self || !m_shown)
            co_return;
        // The draft is left alone, so the user can try again without repeating the edits.
        m_error = failureText(failure, QStringLiteral("Could not save gauge settings. Try again."));
    }
    m_busy = false;
    emit changed();
}

QCoro::Task<> GaugeEditorState::runReset(GaugeLayoutScope scope)
{
    QPointer<GaugeEditorState> self(this);
    m_busy = true;
    m_error.clear();
    emit changed();
    // Covers the reset request alone; a failed reload is handled in runReload() with its own
    // message.
    try {
        co_await gauge_layout_api::reset(*m_inputs.api, {}, scope, m_inputs.assetId);
    } catch (const std::exception& failure) {
        if (!self || !m_shown)
            co_return;
        m_error = failureText(failure, QStringLiteral("Could not reset gauge settings. Try again."));
        m_busy = false;
        emit changed();
        co_return;
    }
    if (!self || !m_shown)
        co_return;
    // The platform has reset the scope: from here on the draft's baseline is gone.
    m_needsReload = true;
    // The busy flag stays set from the reset through the reload, so no edit can slip in between.
    // Nothing may use the editor after this wait, as it may be gone by then.
    co_await runReload();
}

QCoro::Task<> GaugeEditorState::runReload()
{
    QPointer<GaugeEditorState> self(this);
    m_busy = true;
    m_error.clear();
    emit changed();
    try {
        GaugeLayoutDocument document = co_await gauge_layout_api::fetch(*m_inputs.api, {}, m_inputs.assetId);
        if (!self || !m_shown)
            co_return;
        // Write rights may have changed since the last load. The test reads the fetched document
        // because offered() still looks at the old one until apply() runs.
        if ((m_scope == GaugeLayoutScope::sharedAsset && !document.canWriteShared)
            || (m_scope == GaugeLayoutScope::client && !document.canWriteClient))
            m_scope = GaugeLayoutScope::userAsset;
        apply(document);
        m_needsReload = false;
    } catch (const std::exception&) {
        if (!self || !m_shown)
            co_return;
        // m_needsReload stays set, so reload() can try again.
        m_error = reloadFailedText;
    }
    m_busy = false;
    emit changed();
}

} // namespace vantorel
