#pragma once

#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_layout.h"
#include "live_map/gauges/gauge_layout_api.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

namespace vantorel {

class LiveMapApi;

/// What the opener of the gauge editor hands in; the editor changes none of it.
struct GaugeEditorInputs
{
    /// The workspace's platform client, not owned; it must outlive the editor.
    LiveMapApi* api = nullptr;
    QString assetId;
    /// The asset's reference, or its name when the reference is empty.
    QString title;
    GaugeLayoutDocument document;
    /// Every reading the asset's live gauge state holds.
    QList<GaugeValue> values;
    bool dialog = false;
};

/// The gauge editor of one asset: a draft of the resolved layout (pins in order with sizes,
/// hidden keys) that the user edits, then saves in one of four scopes or resets a scope.
/// A view shows it as a page or in a dialog; closeRequested() asks the view to close it
/// after a save went through, dismiss() tells it the view has gone.
///
/// After a reset that went through but whose reload failed, the draft still stands on the
/// old baseline: saving stays off (canSave false) until reload() or another reset reads the
/// layout again, so no delta goes out against a layout the platform no longer has.
class GaugeEditorState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool dialog READ dialog CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool needsReload READ needsReload NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString filter READ filter NOTIFY changed)
    Q_PROPERTY(QString scope READ scope NOTIFY changed)
    Q_PROPERTY(QVariantList scopeChoices READ scopeChoices NOTIFY changed)
    Q_PROPERTY(QVariantList resetChoices READ resetChoices NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList pins READ pinRows NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int scopeIndex READ scopeIndex NOTIFY changed)
    Q_PROPERTY(bool hasKeys READ hasKeys NOTIFY changed)

public:
    static constexpr int maxPins = 80;

    explicit GaugeEditorState(GaugeEditorInputs inputs, QObject* parent = nullptr);
    ~GaugeEditorState() override;

    QString title() const { return m_inputs.title; }
    bool dialog() const { return m_inputs.dialog; }
    bool busy() const { return m_busy; }
    bool canSave() const { return !m_busy && !m_needsReload; }
    bool needsReload() const { return m_needsReload; }
    QString error() const { return m_error; }
    QString filter() const { return m_filter; }
    QString scope() const { return gaugeLayoutScopeWire(m_scope); }
    GaugeLayoutScope scopeValue() const { return m_scope; }
    const GaugeLayoutDocument& document() const { return m_document; }
    GaugeLayout draft() const { return m_draft; }
    const QList<GaugeValue>& values() const { return m_inputs.values; }

    /// The scopes Save may write, each {"scope", "label"}, in the form's own words.
    QVariantList scopeChoices() const;
    /// The scopes that may be reset, each {"scope", "label"}.
    QVariantList resetChoices() const;
    QString explanation() const;
    /// Where the current scope stands in scopeChoices().
    int scopeIndex() const;
    /// The editor knows some gauge key (from readings, pins or hidden keys).
    bool hasKeys() const { return !knownKeys().isEmpty(); }
    /// The dialog form's line under its title: what the draft does, then the explanation.
    QString summary() const;
    /// The draft's pins in order, each {"key", "label", "size"} with the size's wire code.
    QVariantList pinRows() const;
    /// The listed keys that match the filter, each {"key", "label", "shown", "pinned",
    /// "hidden", "status", "usable", "chip", "value"}: the known keys in the page form, the catalogue in the
    /// dialog form.
    QVariantList rows() const;
    /// The keys rows() lists, in order.
    QStringList listedKeys() const;
    /// The label of a key: its reading's, a fixed tracker label, or the key itself.
    QString labelOf(const QString& key) const;
    bool isShown(const QString& key) const;

    Q_INVOKABLE void setFilter(const QString& text);
    Q_INVOKABLE void togglePin(const QString& key);
    Q_INVOKABLE void setShown(const QString& key, bool shown);
    Q_INVOKABLE void toggleShown(const QString& key);
    /// Shows or hides every listed key, in list order.
    Q_INVOKABLE void setAllShown(bool shown);
    /// Moves a pin to the index it holds after the move; ignored while busy.
    Q_INVOKABLE void movePin(int from, int to);
    /// "sm", "md" or "lg"; anything else is small.
    Q_INVOKABLE void setPinSize(const QString& key, const QString& size);
    /// An unknown scope is the user's own per-asset scope.
    Q_INVOKABLE void setScope(const QString& scope);
    Q_INVOKABLE void save();
    Q_INVOKABLE void reset(const QString& scope);
    /// Reads the layout again after a reload failed.
    Q_INVOKABLE void reload();
    /// The view has gone: results that come later change nothing.
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    /// A save went through: the view closes the editor.
    void closeRequested();

private:
    QCoro::Task<> runSave();
    QCoro::Task<> runReset(GaugeLayoutScope scope);
    QCoro::Task<> runReload();
    void apply(const GaugeLayoutDocument& document);
    bool pinAtEnd(const QString& key);
    void unpin(const QString& key);
    void applyShown(const QString& key, bool shown);
    QStringList knownKeys() const;
    QStringList catalogueKeys() const;
    QStringList sortedByLabel(QStringList keys) const;
    const GaugeValue* valueOf(const QString& key) const;
    bool offered(GaugeLayoutScope scope) const;

    GaugeEditorInputs m_inputs;
    GaugeLayoutDocument m_document;
    GaugeLayout m_draft;
    QString m_filter;
    GaugeLayoutScope m_scope = GaugeLayoutScope::userAsset;
    QString m_error;
    bool m_busy = false;
    bool m_needsReload = false;
    bool m_shown = true;
};

} // namespace vantorel
