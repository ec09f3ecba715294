#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The split of the history map and the graph panel under it: the graph's share of the height
/// left beside the divider, kept within both parts' smallest heights, moved by dragging the
/// divider or with its keys; every applied share is reported to the owner.
class HistoryGraphDockState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double fraction READ givenFraction WRITE setFraction NOTIFY layoutChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY layoutChanged)
    Q_PROPERTY(double minMapHeight MEMBER m_minMap NOTIFY layoutChanged)
    Q_PROPERTY(double minGraphHeight MEMBER m_minGraph NOTIFY layoutChanged)
    Q_PROPERTY(double dividerHeight READ dividerHeight NOTIFY layoutChanged)
    Q_PROPERTY(double mapHeight READ mapHeight NOTIFY layoutChanged)
    Q_PROPERTY(double graphHeight READ graphHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool resizable READ resizable NOTIFY layoutChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY layoutChanged)

public:
    static constexpr double defaultFraction = 0.48;
    static constexpr double keyStep = 0.05;

    explicit HistoryGraphDockState(QObject* parent = nullptr);

    /// NaN or infinite gives 0.48; any other is clamped to 0..1.
    static double normalise(double fraction);

    double givenFraction() const { return m_given; }
    /// The owner's share; only a different one replaces the current share.
    void setFraction(double fraction);
    double height() const { return m_height; }
    /// A negative height stands for an unbounded one.
    void setHeight(double height);
    void setMinimums(double map, double graph);

    double totalHeight() const;
    double dividerHeight() const;
    double available() const;
    double lower() const;
    double upper() const;
    double shown() const;
    double mapHeight() const { return available() - graphHeight(); }
    double graphHeight() const { return available() * shown(); }
    bool resizable() const { return upper() - lower() > 1e-6; }
    bool canGrow() const { return resizable() && shown() < upper() - 1e-6; }
    bool canShrink() const { return resizable() && shown() > lower() + 1e-6; }
    QString valueText() const;
    double fractionNow() const { return m_fraction; }

    Q_INVOKABLE void grow() { resize(shown() + keyStep); }
    Q_INVOKABLE void shrink() { resize(shown() - keyStep); }
    Q_INVOKABLE void toLower() { resize(lower()); }
    Q_INVOKABLE void toUpper() { resize(upper()); }
    Q_INVOKABLE void startDrag(double y);
    Q_INVOKABLE void updateDrag(double y);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void cancelDrag();

signals:
    void layoutChanged();
    /// An applied share, for the owner to keep.
    void fractionApplied(double fraction);

private:
    void resize(double value);

    double m_given = defaultFraction;
    double m_fraction = defaultFraction;
    double m_height = -1;
    double m_minMap = 0;
    double m_minGraph = 0;
    struct Drag
    {
        double y;
        double graphHeight;
        double fraction;
    };
    std::optional<Drag> m_drag;
};

} // namespace vantorel
