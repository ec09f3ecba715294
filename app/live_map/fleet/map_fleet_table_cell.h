#pragma once

#include "live_map/fleet/map_fleet_table_state.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

struct MapFleetTableCellDrawing;

/// One cell of the fleet table as one item: its row's shade, the status marker and the text on
/// one line, elided at the right, drawn as plain text. A scroll gives a reused cell another row
/// and often another column on every frame, so the cell reads its values from the table model
/// itself once both are set, lays its text out once per value and draws without child items.
class MapFleetTableCell : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::MapFleetTableModel* tableModel READ tableModel WRITE setTableModel NOTIFY tableModelChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY columnChanged)
    Q_PROPERTY(QString display READ display NOTIFY contentChanged)
    /// The column's label, ": " and the text.
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY contentChanged)
    /// 1 for an odd row, 2 for a selected one, 4 in the status column.
    Q_PROPERTY(int shade READ shade NOTIFY contentChanged)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY contentChanged)
    /// The clear tint laid over the table's background: none, odd, selected or both.
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(QColor oddTint READ oddTint WRITE setOddTint NOTIFY lookChanged)
    Q_PROPERTY(QColor selectedTint READ selectedTint WRITE setSelectedTint NOTIFY lookChanged)
    Q_PROPERTY(QColor selectedOddTint READ selectedOddTint WRITE setSelectedOddTint NOTIFY lookChanged)
    Q_PROPERTY(QColor textColour READ textColour WRITE setTextColour NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
    /// The room kept free at the right of the text (the copy button's place).
    Q_PROPERTY(double textRightInset READ textRightInset WRITE setTextRightInset NOTIFY lookChanged)

public:
    explicit MapFleetTableCell(QQuickItem* parent = nullptr);
    ~MapFleetTableCell() override;

    MapFleetTableModel* tableModel() const { return m_model; }
    void setTableModel(MapFleetTableModel* model);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);

    QString display() const;
    QString accessibleName() const;
    int shade() const;
    QColor statusColour() const;
    QColor color() const;

    QColor oddTint() const { return m_oddTint; }
    void setOddTint(const QColor& tint);
    QColor selectedTint() const { return m_selectedTint; }
    void setSelectedTint(const QColor& tint);
    QColor selectedOddTint() const { return m_selectedOddTint; }
    void setSelectedOddTint(const QColor& tint);
    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor& colour);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    double textRightInset() const { return m_textRightInset; }
    void setTextRightInset(double inset);

    /// The asset and column shown now, looked up when the cell is used.
    Q_INVOKABLE QString assetId() const;
    Q_INVOKABLE QString columnId() const;

    /// Where the text starts and the glyphs drawn, in the cell (for its tests).
    QPointF textPosition() const;
    QList<QGlyphRun> glyphRuns() const;

    void paint(QPainter* painter) override;

signals:
    void tableModelChanged();
    void rowChanged();
    void columnChanged();
    void contentChanged();
    void colorChanged();
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    struct Content
    {
        QString text;
        int shade = 0;
        QColor statusColour = Qt::transparent;
    };

    /// Reads the cell's values again at the next polish (or when one is asked for first).
    void contentMoved();
    void ensureContent() const;
    void ensureLayout() const;
    void relayout();
    void lookMoved();
    MapFleetTableCellDrawing drawing() const;

    QPointer<MapFleetTableModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    int m_row = -1;
    int m_column = -1;
    mutable Content m_content;
    mutable bool m_contentStale = true;
    mutable bool m_layoutStale = true;
    /// Read again since the last contentChanged.
    mutable bool m_unannounced = false;
    mutable QList<QGlyphRun> m_glyphs;
    mutable QPointF m_textPosition;
    QColor m_oddTint = Qt::transparent;
    QColor m_selectedTint = Qt::transparent;
    QColor m_selectedOddTint = Qt::transparent;
    QColor m_textColour = Qt::black;
    QFont m_font;
    double m_textRightInset = 10;
};

} // namespace vantorel
