/*
 * Draws one table cell's text, wrapped and cut to a few lines, directly from the table model. Work
 * is put off by two flags: a change of place or data marks both the text and the layout stale, a
 * change of font, inset or width marks the layout only, and the next reader brings them up to
 * date. Painting and shownLines both go through ensureLayout, so they work from the same lines.
 * The cached values are mutable because const getters fill them.
 */
#include "asset_control/ui/asset_control_device_log_cell.h"

#include "asset_control/ui/asset_control_history_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

namespace vantorel {

AssetControlDeviceLogCell::AssetControlDeviceLogCell(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{ }

AssetControlDeviceLogCell::~AssetControlDeviceLogCell() = default;

QObject* AssetControlDeviceLogCell::tableModelObject() const
{
    return m_model;
}

void AssetControlDeviceLogCell::setTableModel(QObject* model)
{
    auto* table = qobject_cast<AssetControlDeviceLogTable*>(model);
    if (table == m_model)
        return;
    // The old table's connections go first; left in place, its resets would keep marking this cell
    // stale.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = table;
    if (table)
        m_connections = {
            connect(table, &QAbstractItemModel::modelReset, this, &AssetControlDeviceLogCell::moved),
            connect(table, &QAbstractItemModel::dataChanged, this, &AssetControlDeviceLogCell::moved),
        };
    moved();
}

void AssetControlDeviceLogCell::setRow(int row)
{
    // Set again after a reset too, where the same place may show another record.
    m_row = row;
    moved();
}

void AssetControlDeviceLogCell::setColumn(int column)
{
    m_column = column;
    moved();
}

// Both flags must be set before the signal goes out: a binding may read text() while the signal is
// being handled, and would otherwise get the previous row's string.
void AssetControlDeviceLogCell::moved()
{
    m_textStale = true;
    m_layoutStale = true;
    emit placeChanged();
    update();
}

QString AssetControlDeviceLogCell::text() const
{
    if (m_textStale) {
        m_text = m_model ? m_model->cell(m_row, m_column) : QString();
        m_textStale = false;
    }
    return m_text;
}

QString AssetControlDeviceLogCell::cellKey() const
{
    return m_model ? m_model->keyAt(m_row, m_column) : QString();
}

// The pen is set on each paint, so a new colour needs a repaint but no new layout.
void AssetControlDeviceLogCell::setTextColour(const QColor& colour)
{
    if (colour == m_textColour)
        return;
    m_textColour = colour;
    emit lookChanged();
    update();
}

void AssetControlDeviceLogCell::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    m_layoutStale = true;
    emit lookChanged();
    update();
}

void AssetControlDeviceLogCell::setRightInset(double inset)
{
    if (inset == m_rightInset)
        return;
    m_rightInset = inset;
    m_layoutStale = true;
    emit lookChanged();
    update();
}

// Only the width affects line breaks. A new height needs no layout, as paint works out the
// vertical position each time.
void AssetControlDeviceLogCell::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        m_layoutStale = true;
}

void AssetControlDeviceLogCell::ensureLayout() const
{
    if (!m_layoutStale)
        return;
    m_layoutStale = false;
    const QString shown = text();
    // Keeps the line width positive. A cell not yet sized has width 0, which with an inset of 24
    // would give -24; it lays out at 1 instead.
    const double room = std::max(1.0, width() - m_rightInset);
    // A QTextLayout takes its text as it is: a tag in a platform value stays letters.
    m_layout = std::make_unique<QTextLayout>(shown, m_font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    m_lines = 0;
    double y = 0;
    int end = 0;
    while (m_lines < maxLines) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(room);
        line.setPosition(QPointF(0, y));
        y += line.height();
        end = line.textStart() + line.textLength();
        ++m_lines;
    }
    m_layout->endLayout();
    m_elidedLast.clear();
    // Text is left over when the last permitted line ends before the string does. With 100
    // characters and a third line covering 60 to 89, end is 90, so everything from 60 on is elided
    // to the room. Passing the whole remainder, not just that line, is what makes the ellipsis
    // appear.
    if (m_lines == maxLines && end < shown.size()) {
        const QTextLine last = m_layout->lineAt(maxLines - 1);
        m_elidedLast = QFontMetricsF(m_font).elidedText(shown.mid(last.textStart()), Qt::ElideRight, room);
    }
}

QStringList AssetControlDeviceLogCell::shownLines() const
{
    ensureLayout();
    QStringList lines;
    const QString shown = text();
    for (int n = 0; n < m_lines; ++n) {
        const QTextLine line = m_layout->lineAt(n);
        lines.append(n == m_lines - 1 && !m_elidedLast.isEmpty() ? m_elidedLast
                                                                 : shown.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

void AssetControlDeviceLogCell::paint(QPainter* painter)
{
    ensureLayout();
    if (m_lines == 0)
        return;
    painter->setPen(m_textColour);
    painter->setFont(m_font);
    double total = 0;
    for (int n = 0; n < m_lines; ++n)
        total += m_layout->lineAt(n).height();
    // Centres the lines: a height of 60 with 40 of text starts at 10. Text taller than the cell
    // would start above it, so the offset stops at 0 and the first line stays visible.
    const QPointF origin(0, std::max(0.0, (height() - total) / 2));
    for (int n = 0; n < m_lines; ++n) {
        const QTextLine line = m_layout->lineAt(n);
        // drawText places text by its baseline while a QTextLine draws from its top, hence the
        // added ascent.
        if (n == m_lines - 1 && !m_elidedLast.isEmpty())
            painter->drawText(origin + line.position() + QPointF(0, line.ascent()), m_elidedLast);
        else
            line.draw(painter, origin);
    }
}

} // namespace vantorel
