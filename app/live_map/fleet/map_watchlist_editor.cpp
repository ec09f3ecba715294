/*
 * Holds the rows of the watchlist rule editor and turns them into rules when the user accepts. The
 * editing methods change the rows, the name or the save switch and finish in edited(), which drops
 * the last error and signals the change. Numbers stay as typed text until accept() checks and
 * converts them, stores the result and pops the route with true. showMapWatchlistEditor opens that
 * route, waits for it to close and takes the result before it releases the editor.
 */
#include "live_map/fleet/map_watchlist_editor.h"

#include "live_map/client/live_map_exception.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vantorel {

namespace {

QString fieldLabel(MapWatchlistField field)
{
    switch (field) {
    case MapWatchlistField::ignition:
        return QStringLiteral("Ignition");
    case MapWatchlistField::movement:
        return QStringLiteral("Movement");
    case MapWatchlistField::idleMinutes:
        return QStringLiteral("Idling for (minutes)");
    case MapWatchlistField::lastReportMinutes:
        return QStringLiteral("Tracker reading age (minutes)");
    case MapWatchlistField::fuelPercent:
        return QStringLiteral("Fuel level (%)");
    case MapWatchlistField::voltage:
        return QStringLiteral("External voltage (V)");
    case MapWatchlistField::speed:
        return QStringLiteral("Speed (km/h)");
    }
    return {};
}

QString operatorLabel(MapWatchlistOperator op)
{
    switch (op) {
    case MapWatchlistOperator::eq:
        return QStringLiteral("is");
    case MapWatchlistOperator::lt:
        return QStringLiteral("less than");
    case MapWatchlistOperator::lte:
        return QStringLiteral("at most");
    case MapWatchlistOperator::gt:
        return QStringLiteral("more than");
    case MapWatchlistOperator::gte:
        return QStringLiteral("at least");
    }
    return {};
}

QVariantMap choice(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

/// A number as the user typed it: 20 stays an integer, 15.5 a decimal; anything else none.
std::optional<Json> typedNumber(const QString& text)
{
    // The JSON grammar decides what counts as a number: 1e3 is one, while 1,5 and .5 are not. Text
    // such as true decodes but is no number, so it gives none as well.
    try {
        Json value = decodeJson(text.trimmed().toUtf8());
        if (value.is_number())
            return value;
    } catch (const JsonDecodeError&) {
    }
    return std::nullopt;
}

} // namespace

MapWatchlistEditorState::MapWatchlistEditorState(bool canSaveView, const QList<MapWatchlistRule>& rules,
                                                 QObject* parent)
    : QObject(parent)
    , m_canSaveView(canSaveView)
{
    for (const MapWatchlistRule& rule : rules) {
        Row row{rule.field(), rule.op()};
        // Only the member that suits the value is filled. A number is written back as text, so
        // 15.5 appears as "15.5" and accept() can parse it again.
        if (rule.value().is_boolean())
            row.flag = rule.value().get<bool>();
        else
            row.number = QString::fromUtf8(encodeJson(rule.value()));
        m_rows.append(row);
    }
}

QVariantList MapWatchlistEditorState::rows() const
{
    QVariantList list;
    for (const Row& row : m_rows) {
        const bool boolean = isBooleanWatchlistField(row.field);
        QVariantList operators;
        // Boolean fields offer "is" alone, the same limit that setOperator enforces.
        for (const MapWatchlistOperator op : mapWatchlistOperators)
            if (!boolean || op == MapWatchlistOperator::eq)
                operators.append(choice(mapWatchlistOperatorWire(op), operatorLabel(op)));
        // The type of "value" follows the field: a bool for boolean fields, otherwise the text
        // exactly as typed, even when it is not a valid number.
        list.append(QVariantMap{{QStringLiteral("field"), mapWatchlistFieldWire(row.field)},
                                {QStringLiteral("operator"), mapWatchlistOperatorWire(row.op)},
                                {QStringLiteral("value"), boolean ? QVariant(row.flag) : QVariant(row.number)},
                                {QStringLiteral("boolean"), boolean},
                                {QStringLiteral("operators"), operators}});
    }
    return list;
}

QVariantList MapWatchlistEditorState::fields() const
{
    QVariantList list;
    for (const MapWatchlistField field : mapWatchlistFields)
        list.append(choice(mapWatchlistFieldWire(field), fieldLabel(field)));
    return list;
}

void MapWatchlistEditorState::setSaveAsView(bool on)
{
    // Without the right to save views the switch cannot be turned on here.
    if (!m_canSaveView || on == m_saveAsView)
        return;
    m_saveAsView = on;
    edited(false);
}

void MapWatchlistEditorState::setViewName(const QString& name)
{
    if (name == m_viewName)
        return;
    m_viewName = name;
    edited(false);
}

// There is one entry for each row, empty when there is nothing to show, so the indexes match those
// of rows().
QStringList MapWatchlistEditorState::valueErrors() const
{
    QStringList errors;
    for (const Row& row : m_rows) {
        // A row that has not been touched shows no error until accept() asks for all of them.
        const bool shown = m_valuesShown || row.edited;
        errors.append(shown && !isBooleanWatchlistField(row.field) ? valueMessage(row.field, row.number) : QString());
    }
    return errors;
}

QVariantList MapWatchlistEditorState::presets() const
{
    return {choice(QStringLiteral("lowFuel"), QStringLiteral("Low fuel")),
            choice(QStringLiteral("idling"), QStringLiteral("Idling 20 min")),
            choice(QStringLiteral("movingIgnitionOff"), QStringLiteral("Moving, ignition off"))};
}

QString MapWatchlistEditorState::valueMessage(MapWatchlistField field, const QString& text)
{
    const bool fuel = field == MapWatchlistField::fuelPercent;
    // Both ends of the range are allowed. 101 is refused as a fuel level but accepted as a speed,
    // and a negative number is refused for either.
    const double limit = fuel ? 100.0 : 1'000'000'000.0;
    const std::optional<Json> value = typedNumber(text);
    if (value) {
        const double number = value->get<double>();
        if (std::isfinite(number) && number >= 0 && number <= limit)
            return {};
    }
    return fuel ? QStringLiteral("Enter a value from 0 to 100.")
                : QStringLiteral("Enter a value from 0 to 1,000,000,000.");
}

QString MapWatchlistEditorState::nameMessage(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Checked after trimming, so a line break at the end is simply dropped while one inside the
    // name is refused. The length counts UTF-16 units, so a character outside the basic plane uses
    // two of the 100.
    const bool control = std::any_of(trimmed.begin(), trimmed.end(),
                                     [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
    if (trimmed.isEmpty() || trimmed.size() > 100 || control)
        return QStringLiteral("Enter a name of up to 100 characters.");
    return {};
}

void MapWatchlistEditorState::addRule()
{
    if (!canAddRule())
        return;
    m_rows.append(Row{});
    edited(true);
}

void MapWatchlistEditorState::applyPreset(const QString& preset)
{
    // The names must match those given by presets(); an unknown one changes nothing. A preset
    // replaces the existing rows instead of adding to them.
    if (preset == QStringLiteral("lowFuel"))
        replaceRows({Row{MapWatchlistField::fuelPercent, MapWatchlistOperator::lt, true, QStringLiteral("15")}});
    else if (preset == QStringLiteral("idling"))
        replaceRows({Row{}});
    else if (preset == QStringLiteral("movingIgnitionOff"))
        replaceRows({Row{MapWatchlistField::movement, MapWatchlistOperator::eq, true, QStringLiteral("20")},
                     Row{MapWatchlistField::ignition, MapWatchlistOperator::eq, false, QStringLiteral("20")}});
}

void MapWatchlistEditorState::clearRules()
{
    replaceRows({});
}

void MapWatchlistEditorState::replaceRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    // A fresh set of rows starts with its errors hidden again, even after a failed accept().
    m_valuesShown = false;
    edited(true);
}

void MapWatchlistEditorState::removeRule(int row)
{
    if (!isRow(row))
        return;
    m_rows.removeAt(row);
    edited(true);
}

void MapWatchlistEditorState::setField(int row, const QString& wire)
{
    const std::optional<MapWatchlistField> field = parseMapWatchlistField(jsonText(wire));
    // The row is checked before it is used as an index. Choosing the field the row already has
    // returns early, which keeps its operator and value.
    if (!isRow(row) || !field || *field == m_rows[row].field)
        return;
    const bool boolean = isBooleanWatchlistField(*field);
    // The old operator and value may make no sense for the new field, so both are reset: "fuel
    // less than 15" changed to speed becomes "speed at least 20".
    m_rows[row] = Row{*field, boolean ? MapWatchlistOperator::eq : MapWatchlistOperator::gte, true,
                      QStringLiteral("20")};
    edited(true);
}

void MapWatchlistEditorState::setOperator(int row, const QString& wire)
{
    if (!isRow(row))
        return;
    for (const MapWatchlistOperator op : mapWatchlistOperators) {
        if (mapWatchlistOperatorWire(op) != wire)
            continue;
        // An ordering such as "less than" is refused for a boolean field. A name that matches no
        // operator falls through the loop without a signal.
        if (isBooleanWatchlistField(m_rows[row].field) && op != MapWatchlistOperator::eq)
            return;
        m_rows[row].op = op;
        edited(true);
    }
}

void MapWatchlistEditorState::setValue(int row, const QVariant& value)
{
    if (!isRow(row))
        return;
    Row& edit = m_rows[row];
    if (isBooleanWatchlistField(edit.field))
        edit.flag = value.toBool();
    else
        edit.number = value.toString();
    // From now on this row's error may show. rowsChanged is not emitted, so typing does not
    // announce a new list of rows.
    edit.edited = true;
    edited(false);
}

bool MapWatchlistEditorState::accept()
{
    // Must come before valueErrors(), which leaves out rows that were never edited; otherwise an
    // untouched row with a bad value would pass as valid.
    m_valuesShown = true;
    m_nameShown = m_saveAsView;
    const QStringList errors = valueErrors();
    const bool valuesValid = std::all_of(errors.begin(), errors.end(), [](const QString& e) { return e.isEmpty(); });
    if (!valuesValid || !nameError().isEmpty()) {
        emit changed();
        return false;
    }
    MapWatchlistEditorResult result;
    // The result is built in a local, so a LiveMapFormatError from one of the rows leaves m_result
    // as it was, shows the message and keeps the editor open.
    try {
        for (const Row& row : std::as_const(m_rows)) {
            std::optional<Json> value = Json(row.flag);
            if (!isBooleanWatchlistField(row.field))
                value = typedNumber(row.number);
            if (!value)
                throw LiveMapFormatError(watchlist_text::invalidComparison.toString());
            result.rules.append(MapWatchlistRule(row.field, row.op, *value));
        }
    } catch (const LiveMapFormatError& error) {
        m_errorText = error.message();
        emit changed();
        return false;
    }
    // The name is trimmed as in nameMessage(), so the text that was checked is the text that is
    // returned. Without the save switch the result carries no name.
    if (m_saveAsView)
        result.name = m_viewName.trimmed();
    // Stored before the route is popped, because the coroutine waiting on the route reads it once
    // the route has closed.
    m_result = std::move(result);
    m_errorText.clear();
    emit changed();
    if (m_route)
        m_route->pop(true);
    return true;
}

void MapWatchlistEditorState::cancel()
{
    // Clears any result accepted before, and the pop passes no true, so the waiting coroutine
    // returns none.
    m_result.reset();
    if (m_route)
        m_route->pop();
}

void MapWatchlistEditorState::setRoute(Route* route)
{
    m_route = route;
}

void MapWatchlistEditorState::edited(bool rows)
{
    // The error describes the last attempt to accept, so it no longer holds once something has
    // been edited.
    m_errorText.clear();
    if (rows)
        emit rowsChanged();
    emit changed();
}

QCoro::Task<std::optional<MapWatchlistEditorResult>> showMapWatchlistEditor(QQuickItem* context, bool canSaveView,
                                                                            QList<MapWatchlistRule> rules)
{
    Route* shown = context ? Navigation::routeOf(context) : nullptr;
    RouteStack* stack = shown ? shown->stack() : nullptr;
    // Thrown before the editor or the route exists, so nothing is left to release. As this is a
    // coroutine, the caller gets the exception when it awaits the task.
    if (!stack)
        throw std::logic_error("showMapWatchlistEditor needs an item shown by a navigator");
    // The editor outlives its route, whose view may still read it while the route closes.
    auto* editor = new MapWatchlistEditorState(canSaveView, rules);
    auto* route = new Route(Route::Kind::Dialog, QStringLiteral("map-watchlist-editor"),
                            QUrl(QStringLiteral("qrc:/Vantorel/LiveMapFleet/MapWatchlistEditor.qml")),
                            {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(editor)}});
    // The editor needs its route before it is shown, since accept() and cancel() close the dialog
    // through it.
    editor->setRoute(route);
    QPointer<Route> shownRoute = stack->push(route);
    const QVariant closedWith = co_await shownRoute->result();
    std::optional<MapWatchlistEditorResult> result;
    // Closing with anything but a true value, as cancel() does, counts as cancelled and leaves the
    // result empty.
    if (closedWith.toBool())
        result = editor->result();
    // The editor has no parent, so it must be released here. The result has been copied by now and
    // does not depend on it.
    editor->deleteLater();
    co_return result;
}

} // namespace vantorel
