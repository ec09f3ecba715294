#pragma once

#include "live_map/fleet/map_fleet_columns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

/// What the owner hands the fleet table on every build.
struct MapFleetTableInput
{
    /// The rows, already filtered and sorted.
    QList<LiveMapAsset> assets;
    QStringList columns;
    QMap<QString, double> columnWidths;
    QString sortColumn;
    bool sortAscending = true;
    QSet<QString> selectedIds;
    MapFleetLookups lookups;
    MapFleetAgeText age;
    /// The colour of the marker before the status text in a blink phase.
    std::function<QColor(const LiveMapAsset&, bool blinkOn)> statusColour;
    bool blinkOn = true;
    qint64 nowMs = 0;
};

class MapFleetTableState;

/// One side of the table (the pinned identity columns or the scrolled rest): a row per asset,
/// a column per id, each cell's text made when a view asks for it.
class MapFleetTableModel : public QAbstractTableModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        AssetIdRole = Qt::UserRole + 1,
        ColumnIdRole,
        LabelRole,
        /// 1 for an odd row, plus 2 when the asset is selected, plus 4 in the status column: one
        /// value for the cell's colour and layout.
        ShadeRole,
        StatusColourRole,
        /// "fleet-cell-" + asset id + "-" + column id, which the cell takes as its object name.
        ObjectNameRole,
        /// The column's label, ": " and the text.
        AccessibleNameRole,
    };
    Q_ENUM(Role)

    MapFleetTableModel(const MapFleetTableState* table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList& columns() const { return m_columns; }
    Q_INVOKABLE QString columnAt(int column) const { return m_columns.value(column); }
    /// The asset of a row, empty outside the rows: a cell asks only when it is used.
    Q_INVOKABLE QString assetIdAt(int row) const;
    /// A cell's text, made now; empty outside the table.
    QString cellText(int row, int column) const;
    /// The cell's ShadeRole value; 0 outside the table.
    int cellShade(int row, int column) const;
    /// The colour of the status column's marker; clear in other columns and outside the table.
    QColor cellStatusColour(int row, int column) const;
    /// The cell's ObjectNameRole value; empty outside the table.
    QString cellObjectName(int row, int column) const;
    QString columnLabelAt(int column) const;
    /// Resets when the rows or columns differ, else tells the views to read every cell again.
    void update(const QStringList& columns, bool rowsChanged);
    /// Tells the views that the status colours of `rows` (ascending) changed, if this side
    /// shows the status column.
    void recolourStatus(const std::vector<int>& rows);

private:
    const MapFleetTableState* m_table;
    QStringList m_columns;
    qsizetype m_rows = 0;
};

/// The fleet table's working state: its copy of the column order and widths (kept while the
/// owner rebuilds with the same ones, so a resize in progress survives live updates), the
/// pinned identity columns, the column menus and what it reports to its owner.
class MapFleetTableState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fleet panel owns its table.")
    Q_PROPERTY(vantorel::MapFleetTableModel* pinned READ pinnedModel CONSTANT)
    Q_PROPERTY(vantorel::MapFleetTableModel* body READ bodyModel CONSTANT)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY layoutChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY layoutChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY layoutChanged)
    Q_PROPERTY(double pinnedWidth READ pinnedWidth NOTIFY layoutChanged)
    Q_PROPERTY(double totalWidth READ totalWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)

public:
    explicit MapFleetTableState(QObject* parent = nullptr);
    ~MapFleetTableState() override;

    void setInput(MapFleetTableInput input);
    const MapFleetTableInput& input() const { return m_input; }
    /// A new blink phase: only the status cells whose colour differs between the phases are
    /// told to read it again.
    void setBlinkOn(bool on);

    MapFleetTableModel* pinnedModel() const { return m_pinnedModel; }
    MapFleetTableModel* bodyModel() const { return m_bodyModel; }
    const QStringList& columns() const { return m_columns; }
    const QMap<QString, double>& widths() const { return m_widths; }
    QStringList pinnedColumns() const { return m_pinned; }

    double textScale() const { return m_scale; }
    /// The scaler's size of a 14 px font divided by 14; below 1 counts as 1.
    void setTextScale(double scale);
    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    double rowHeight() const;
    double pinnedWidth() const;
    double totalWidth() const;
    bool empty() const { return m_input.assets.isEmpty(); }

    /// The stored or default width of a column, unscaled.
    Q_INVOKABLE double columnWidth(const QString& id) const;
    Q_INVOKABLE double scaledWidth(const QString& id) const { return columnWidth(id) * m_scale; }
    Q_INVOKABLE QString columnLabel(const QString& id) const;
    /// The header's sort arrow: "up", "down" or empty.
    Q_INVOKABLE QString sortArrow(const QString& id) const;
    /// The text of a cell, made now.
    Q_INVOKABLE QString cellText(const QString& assetId, const QString& column) const;

    Q_INVOKABLE void sortBy(const QString& column);
    Q_INVOKABLE void select(const QString& assetId);
    Q_INVOKABLE void openContextMenu(const QString& assetId, double globalX, double globalY);
    /// Places `moved` before or after `target`; reported at once when the order changes.
    Q_INVOKABLE void reorder(const QString& moved, const QString& target, bool after);
    /// A resize drag: the start, each move by `dx` scaled pixels, and its end or cancel.
    Q_INVOKABLE void beginResize(const QString& column);
    Q_INVOKABLE void resizeBy(const QString& column, double dx);
    Q_INVOKABLE void endResize();
    Q_INVOKABLE void resetWidth(const QString& column);
    /// The column options menu: "value", "label", "enabled", and "divider" rows.
    Q_INVOKABLE QVariantList columnMenu(const QString& column) const;
    Q_INVOKABLE void chooseColumnMenu(const QString& column, const QString& value);
    /// The cell menu's two entries: copy with the value as subtitle, then the asset's actions.
    Q_INVOKABLE QVariantList cellMenu(const QString& assetId, const QString& column) const;
    /// What a cell menu choice does; the copied text is read again at the choice.
    Q_INVOKABLE void chooseCellMenu(const QString& assetId, const QString& column, const QString& value, double globalX,
                                    double globalY);
    /// Puts the cell's text on the clipboard and returns it.
    Q_INVOKABLE QString copyCell(const QString& assetId, const QString& column);

    const LiveMapAsset* assetAt(int row) const;

signals:
    void layoutChanged();
    void rowsChanged();
    void sortRequested(const QString& column);
    void selectRequested(const QString& assetId);
    void contextMenuRequested(const QString& assetId, double globalX, double globalY);
    void columnsChanged(const QStringList& columns);
    void columnWidthsChanged(const QMap<QString, double>& widths);

private:
    void changeWidth(const QString& column, double width, bool notify);
    void relayout();
    int rowOf(const QString& assetId) const;

    MapFleetTableInput m_input;
    std::optional<QStringList> m_givenColumns;
    std::optional<QMap<QString, double>> m_givenWidths;
    QStringList m_columns;
    QMap<QString, double> m_widths;
    QStringList m_pinned;
    QHash<QString, QString> m_labels;
    QHash<QString, int> m_rowOfAsset;
    QStringList m_rowIds;
    /// The rows whose status colour blinks, found at the first phase after a build.
    std::optional<std::vector<int>> m_flashingRows;
    double m_scale = 1;
    double m_viewportWidth = 0;
    std::optional<QString> m_resizing;
    double m_resizeStart = 0;
    double m_resizeMoved = 0;
    MapFleetTableModel* m_pinnedModel;
    MapFleetTableModel* m_bodyModel;
};

} // namespace vantorel
