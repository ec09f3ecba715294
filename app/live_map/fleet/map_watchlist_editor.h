#pragma once

#include "live_map/fleet/map_watchlist_rule.h"
#include "navigation/route.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class QQuickItem;

namespace vantorel {

/// What the watchlist editor closes with: the rules, and the name to save them under as a map
/// view when the user chose to.
struct MapWatchlistEditorResult
{
    std::optional<QString> name;
    QList<MapWatchlistRule> rules;
};

/// The state of the "Watchlist rules" dialog: the rules being edited as rows of field, operator
/// and value, and whether they are also saved as a named view. Closing with accept() builds
/// every rule with the rule's own check, so the dialog never hands back a rule that cannot be
/// tested.
class MapWatchlistEditorState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList fields READ fields CONSTANT)
    Q_PROPERTY(bool canAddRule READ canAddRule NOTIFY rowsChanged)
    Q_PROPERTY(bool canSaveView READ canSaveView CONSTANT)
    Q_PROPERTY(bool saveAsView READ saveAsView WRITE setSaveAsView NOTIFY changed)
    Q_PROPERTY(QString viewName READ viewName WRITE setViewName NOTIFY changed)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    /// The value messages by row (empty for a valid value), shown once the row was edited or
    /// Apply was pressed.
    Q_PROPERTY(QStringList valueErrors READ valueErrors NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    /// The preset chips ({"value", "label"}).
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    MapWatchlistEditorState(bool canSaveView, const QList<MapWatchlistRule>& rules, QObject* parent = nullptr);

    /// Each row: "field" and "operator" (wire names), "value" (a boolean, or the number's
    /// text), "boolean" and the row's "operators" ({"value", "label"}).
    QVariantList rows() const;
    /// The fields in the order the editor offers them ({"value", "label"}).
    QVariantList fields() const;
    bool canAddRule() const { return m_rows.size() < MapWatchlistRule::maxRules; }
    bool canSaveView() const { return m_canSaveView; }
    bool saveAsView() const { return m_saveAsView; }
    void setSaveAsView(bool on);
    QString viewName() const { return m_viewName; }
    void setViewName(const QString& name);
    /// Apply stays available; accept() shows what is wrong.
    bool canAccept() const { return true; }
    QString errorText() const { return m_errorText; }
    QStringList valueErrors() const;
    QString nameError() const { return m_nameShown ? nameMessage(m_viewName) : QString(); }
    QVariantList presets() const;

    /// The message for a number typed for `field`, empty when it is a value from 0 to 100 for
    /// fuel and from 0 to 1,000,000,000 for the other number fields.
    static QString valueMessage(MapWatchlistField field, const QString& text);
    /// The message for a watchlist name: 1 to 100 characters once trimmed, no control character.
    static QString nameMessage(const QString& name);

    /// Appends the default rule, idling for at least 20 minutes.
    Q_INVOKABLE void addRule();
    /// Replaces every rule with a preset's ("lowFuel", "idling", "movingIgnitionOff").
    Q_INVOKABLE void applyPreset(const QString& preset);
    Q_INVOKABLE void clearRules();
    Q_INVOKABLE void removeRule(int row);
    /// A new field starts afresh: "eq" and on for ignition and movement, "gte" and 20 for the
    /// number fields.
    Q_INVOKABLE void setField(int row, const QString& wire);
    Q_INVOKABLE void setOperator(int row, const QString& wire);
    /// A boolean for ignition and movement, the number's text for the others.
    Q_INVOKABLE void setValue(int row, const QVariant& value);

    /// Builds the result and closes the dialog with it; false, with the messages under the
    /// fields, when a value or the name is not valid.
    Q_INVOKABLE bool accept();
    /// Closes the dialog without a result.
    Q_INVOKABLE void cancel();

    /// The result accept() built, once it did.
    const std::optional<MapWatchlistEditorResult>& result() const { return m_result; }
    /// The route that shows this editor, closed by accept() and cancel().
    void setRoute(Route* route);

signals:
    /// Rules added, removed, or given another field or operator. A typed value does not
    /// count: the row's own field holds it, and rebuilding the rows would take its focus.
    void rowsChanged();
    void changed();

private:
    struct Row
    {
        MapWatchlistField field = MapWatchlistField::idleMinutes;
        MapWatchlistOperator op = MapWatchlistOperator::gte;
        bool flag = true;
        QString number = QStringLiteral("20");
        bool edited = false;
    };

    void replaceRows(QList<Row> rows);

    bool isRow(int row) const { return row >= 0 && row < m_rows.size(); }
    /// Clears the last sentence; with `rows`, the rows changed as well.
    void edited(bool rows);

    bool m_canSaveView;
    QList<Row> m_rows;
    bool m_saveAsView = false;
    QString m_viewName;
    QString m_errorText;
    bool m_nameShown = false;
    bool m_valuesShown = false;
    std::optional<MapWatchlistEditorResult> m_result;
    QPointer<Route> m_route;
};

/// Opens the watchlist editor as a dialog over `context` (an item shown by a navigator) with
/// `rules`; none when the user cancels or dismisses it, else the edited rules (possibly none)
/// with the trimmed view name when the user chose to save them as a view, which only
/// `canSaveView` offers.
QCoro::Task<std::optional<MapWatchlistEditorResult>> showMapWatchlistEditor(QQuickItem* context, bool canSaveView,
                                                                            QList<MapWatchlistRule> rules);

} // namespace vantorel
