/*
 * Draws one table cell from its model's values in two lazy stages: the content (text, shade,
 * status colour), then the glyph layout made from it. A change marks a stage stale and asks for a
 * polish; updatePolish() refreshes both, announces newly read content and requests a repaint,
 * while a getter called earlier refreshes the stage it needs. The same drawing reaches the screen
 * by two routes: a painter node straight onto the window under the software scene graph, or the
 * ordinary QQuickPaintedItem path otherwise. Cells on one thread share laid-out lines through a
 * cache.
 */
#include "live_map/fleet/map_fleet_table_cell.h"

#include "live_map/canvas/software_painter_node.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

#include <cmath>

namespace vantorel {

namespace {

constexpr double markerLeft = 10;
constexpr double markerSize = 10;
constexpr double textLeft = 10;
// The text starts after the status marker in the status column.
constexpr double textLeftAfterMarker = 27;

// The shade packs three flags: bit 4 stands for the marker and the low two bits pick the tint.
// Shade 6 is a selected even row in the status column: 6 & 4 gives a marker, 6 & 3 = 2 the
// selected tint.
bool hasMarker(int shade)
{
    return (shade & 4) != 0;
}

} // namespace

// What one frame draws, copied for the scene graph.
struct MapFleetTableCellDrawing
{
    QSizeF size;
    QColor tint;
    QColor marker;
    QList<QGlyphRun> glyphs;
    QPointF textPosition;
    QColor textColour;

    // Painted from back to front: the tint, the marker over it, then the text. A fully transparent
    // colour means the tint or marker is left out.
    void draw(QPainter& painter) const
    {
        if (tint.alpha() > 0)
            painter.fillRect(QRectF(QPointF(), size), tint);
        if (marker.alpha() > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(marker);
            // Rounding keeps the marker on whole pixels: in a cell 49 high, (49 - 10) / 2 = 19.5
            // becomes 20.
            painter.drawEllipse(QRectF(markerLeft, std::round((size.height() - markerSize) / 2), markerSize, markerSize));
        }
        if (glyphs.isEmpty())
            return;
        painter.setPen(textColour);
        for (const QGlyphRun& run : glyphs)
            painter.drawGlyphRun(textPosition, run);
    }
};

namespace {

// One line of text laid out, from its origin.
struct TextLine
{
    QList<QGlyphRun> glyphs;
    double width = 0;
    double height = 0;
};

TextLine layOutLine(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // With wrapping off and no line width set, naturalTextWidth() is the width of the whole text,
    // which ensureLayout() compares with the room it has.
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    return {layout.glyphRuns(), line.naturalTextWidth(), line.height()};
}

// The lines laid out lately, by text: a table shows the same statuses, ages, sites and empty
// marks in many rows, and a scroll bar drag hands every cell a new text on every frame. Kept
// per thread (a GPU scene graph may paint on its own) and dropped whole when full.
TextLine laidOutLine(const QString& text, const QFont& font)
{
    constexpr qsizetype kept = 4096;
    thread_local QFont linesFont;
    thread_local QHash<QString, TextLine> lines;
    // The hash is keyed by text alone, so its lines hold for one font only and must go when
    // another font is asked for.
    if (font != linesFont) {
        lines.clear();
        linesFont = font;
    }
    if (const auto found = lines.constFind(text); found != lines.cend())
        return *found;
    // Emptied before the insert, so the hash never holds more than 4096 lines. Callers get copies,
    // which a later clear does not touch.
    if (lines.size() >= kept)
        lines.clear();
    return *lines.insert(text, layOutLine(text, font));
}

// Draws straight onto the window where the scene graph draws in software, so a cell that moves
// to another row costs no texture.
class CellPainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    // A copy of its own, so render() does not have to read the item.
    MapFleetTableCellDrawing drawing;

    void render(const RenderState* state) override
    {
        paintPlaced(state, [&](QPainter& painter) { drawing.draw(painter); });
    }
};

} // namespace

MapFleetTableCell::MapFleetTableCell(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{ }

MapFleetTableCell::~MapFleetTableCell() = default;

void MapFleetTableCell::setTableModel(MapFleetTableModel* model)
{
    if (model == m_model)
        return;
    // The old model may live on, and its signals would still mark this cell stale.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        m_modelConnections = {
            connect(model, &QAbstractItemModel::modelReset, this, &MapFleetTableCell::contentMoved),
            connect(model, &QAbstractItemModel::layoutChanged, this, &MapFleetTableCell::contentMoved),
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                        // Only a change that covers this cell counts. The roles are not looked at:
                        // a colour change reads the text again too, but ensureContent() keeps the
                        // layout when the text is the same.
                        if (m_row >= topLeft.row() && m_row <= bottomRight.row() && m_column >= topLeft.column()
                            && m_column <= bottomRight.column())
                            contentMoved();
                    }),
        };
    }
    contentMoved();
    emit tableModelChanged();
}

void MapFleetTableCell::setRow(int row)
{
    // Set again after a reset too, where the same place may show another asset.
    m_row = row;
    contentMoved();
    emit rowChanged();
}

void MapFleetTableCell::setColumn(int column)
{
    m_column = column;
    contentMoved();
    emit columnChanged();
}

QString MapFleetTableCell::display() const
{
    ensureContent();
    return m_content.text;
}

QString MapFleetTableCell::accessibleName() const
{
    ensureContent();
    return m_model ? m_model->columnLabelAt(m_column) + QStringLiteral(": ") + m_content.text : QString();
}

int MapFleetTableCell::shade() const
{
    ensureContent();
    return m_content.shade;
}

QColor MapFleetTableCell::statusColour() const
{
    ensureContent();
    return m_content.statusColour;
}

QColor MapFleetTableCell::color() const
{
    // Shade 7 (selected, odd, status column) gives 7 & 3 = 3, the tint for a selected odd row.
    switch (shade() & 3) {
    case 1:
        return m_oddTint;
    case 2:
        return m_selectedTint;
    case 3:
        return m_selectedOddTint;
    default:
        return Qt::transparent;
    }
}

void MapFleetTableCell::setOddTint(const QColor& tint)
{
    if (tint != m_oddTint) {
        m_oddTint = tint;
        lookMoved();
    }
}

void MapFleetTableCell::setSelectedTint(const QColor& tint)
{
    if (tint != m_selectedTint) {
        m_selectedTint = tint;
        lookMoved();
    }
}

void MapFleetTableCell::setSelectedOddTint(const QColor& tint)
{
    if (tint != m_selectedOddTint) {
        m_selectedOddTint = tint;
        lookMoved();
    }
}

void MapFleetTableCell::setTextColour(const QColor& colour)
{
    if (colour != m_textColour) {
        m_textColour = colour;
        lookMoved();
    }
}

void MapFleetTableCell::setFont(const QFont& font)
{
    if (font != m_font) {
        m_font = font;
        // Glyphs belong to a font, so they are laid out again; the tints and the text colour leave
        // the layout as it is.
        m_layoutStale = true;
        lookMoved();
    }
}

void MapFleetTableCell::setTextRightInset(double inset)
{
    if (inset != m_textRightInset) {
        m_textRightInset = inset;
        m_layoutStale = true;
        lookMoved();
    }
}

QString MapFleetTableCell::assetId() const
{
    return m_model ? m_model->assetIdAt(m_row) : QString();
}

QString MapFleetTableCell::columnId() const
{
    return m_model ? m_model->columnAt(m_column) : QString();
}

QPointF MapFleetTableCell::textPosition() const
{
    ensureLayout();
    return m_textPosition;
}

QList<QGlyphRun> MapFleetTableCell::glyphRuns() const
{
    ensureLayout();
    return m_glyphs;
}

void MapFleetTableCell::paint(QPainter* painter)
{
    drawing().draw(*painter);
}

QSGNode* MapFleetTableCell::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data)
{
    QQuickWindow* shownIn = window();
    if (!shownIn || shownIn->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return QQuickPaintedItem::updatePaintNode(old, data);
    // The cast relies on `old` having been made by this branch for the same kind of renderer.
    auto* node = static_cast<CellPainterNode*>(old);
    if (!node)
        node = new CellPainterNode(shownIn);
    node->area = QRectF(QPointF(), size());
    node->drawing = drawing();
    // Tells the renderer that the node's content changed; a new drawing alone would not get it
    // painted again.
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

void MapFleetTableCell::updatePolish()
{
    ensureContent();
    if (m_unannounced) {
        // Cleared before the signals, so a handler that causes another read leaves the flag set
        // for the next polish.
        m_unannounced = false;
        setObjectName(m_model ? m_model->cellObjectName(m_row, m_column) : QString());
        emit contentChanged();
        emit colorChanged();
    }
    // Done after the signals, so an inset or font changed by a handler is already in the layout
    // that gets painted.
    ensureLayout();
    update();
}

void MapFleetTableCell::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the layout, since positions are relative to the cell.
    if (newGeometry.size() != oldGeometry.size()) {
        m_layoutStale = true;
        polish();
    }
}

void MapFleetTableCell::contentMoved()
{
    m_contentStale = true;
    polish();
}

void MapFleetTableCell::ensureContent() const
{
    if (!m_contentStale)
        return;
    m_contentStale = false;
    // A getter may read the content before the polish does and cannot emit from here, so the flag
    // leaves the announcement to updatePolish().
    m_unannounced = true;
    Content content;
    if (m_model) {
        content.text = m_model->cellText(m_row, m_column);
        content.shade = m_model->cellShade(m_row, m_column);
        content.statusColour = m_model->cellStatusColour(m_row, m_column);
    }
    // The layout depends on the text and on the marker, which moves the text start from 10 to 27.
    // A new tint or status colour keeps the glyphs.
    if (content.text != m_content.text || hasMarker(content.shade) != hasMarker(m_content.shade))
        m_layoutStale = true;
    m_content = std::move(content);
}

void MapFleetTableCell::ensureLayout() const
{
    ensureContent();
    if (!m_layoutStale)
        return;
    m_layoutStale = false;
    m_glyphs.clear();
    const double left = hasMarker(m_content.shade) ? textLeftAfterMarker : textLeft;
    // In a cell 150 wide with the default inset of 10, the room is 150 - 10 - 10 = 130, or 113
    // beside a marker. With no room or no text the glyphs stay empty.
    const double room = width() - left - m_textRightInset;
    if (m_content.text.isEmpty() || room <= 0)
        return;
    TextLine line = laidOutLine(m_content.text, m_font);
    // The shortened text goes through the cache as well, under its own key.
    if (line.width > room)
        line = laidOutLine(QFontMetricsF(m_font).elidedText(m_content.text, Qt::ElideRight, room), m_font);
    // Text in a right-to-left script keeps to the right edge of its room, as a text item shows it.
    const double x = m_content.text.isRightToLeft() ? left + room - line.width : left;
    // The line is centred on a whole pixel: a height of 16.4 in a cell of 44 counts as 17, and
    // 13.5 rounds to 14.
    m_textPosition = QPointF(x, std::round((height() - std::ceil(line.height)) / 2));
    m_glyphs = line.glyphs;
}

// The values stay valid here, so only a polish is needed. color() is derived from the tints, which
// is why its signal goes out too.
void MapFleetTableCell::lookMoved()
{
    emit lookChanged();
    emit colorChanged();
    polish();
}

MapFleetTableCellDrawing MapFleetTableCell::drawing() const
{
    ensureLayout();
    // Outside the status column the marker is transparent, which makes draw() skip it.
    return {size(), color(), hasMarker(m_content.shade) ? m_content.statusColour : QColor(Qt::transparent), m_glyphs,
            m_textPosition, m_textColour};
}

} // namespace vantorel
