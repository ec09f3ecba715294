#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class AssetControlDeviceLogTable;

/// One cell of the device log as one item: its text drawn as plain text in at most three lines,
/// the last cut with an ellipsis. A scroll hands a reused cell another row on every frame, so
/// the cell reads its text from the table itself and lays it out once per text.
class AssetControlDeviceLogCell : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* tableModel READ tableModelObject WRITE setTableModel NOTIFY placeChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY placeChanged)
    Q_PROPERTY(int column READ column WRITE setColumn NOTIFY placeChanged)
    Q_PROPERTY(QString text READ text NOTIFY placeChanged)
    Q_PROPERTY(QString cellKey READ cellKey NOTIFY placeChanged)
    Q_PROPERTY(QColor textColour READ textColour WRITE setTextColour NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
    /// The room kept free at the right, the gap to the next column.
    Q_PROPERTY(double rightInset READ rightInset WRITE setRightInset NOTIFY lookChanged)

public:
    static constexpr int maxLines = 3;

    explicit AssetControlDeviceLogCell(QQuickItem* parent = nullptr);
    ~AssetControlDeviceLogCell() override;

    QObject* tableModelObject() const;
    void setTableModel(QObject* model);
    int row() const { return m_row; }
    void setRow(int row);
    int column() const { return m_column; }
    void setColumn(int column);
    QString text() const;
    QString cellKey() const;
    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor& colour);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    double rightInset() const { return m_rightInset; }
    void setRightInset(double inset);

    /// The lines drawn now (for tests).
    QStringList shownLines() const;

    void paint(QPainter* painter) override;

signals:
    void placeChanged();
    void lookChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void moved();
    void ensureLayout() const;

    QPointer<AssetControlDeviceLogTable> m_model;
    QList<QMetaObject::Connection> m_connections;
    int m_row = -1;
    int m_column = -1;
    QColor m_textColour = Qt::black;
    QFont m_font;
    double m_rightInset = 24;
    mutable QString m_text;
    mutable bool m_textStale = true;
    mutable bool m_layoutStale = true;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_lines = 0;
    mutable QString m_elidedLast;
};

} // namespace vantorel
