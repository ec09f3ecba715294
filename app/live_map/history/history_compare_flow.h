#pragma once

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_linked_state.h"
#include "live_map/history_replay/history_comparison.h"
#include "live_map/history_replay/history_comparison_picker_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace vantorel {

/// "Compare" on the history screen: the comparison picker over the loaded history, then the
/// comparison screen of the chosen asset and window until it is closed. A choice that comes back
/// after the screen closed or loaded another history opens nothing.
class HistoryCompareFlow : public vantorel::HistoryLinkedState
{
    Q_OBJECT
    QML_ELEMENT
    /// A history with at least one record is loaded.
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryComparisonPickerState* picker READ picker NOTIFY changed)
    Q_PROPERTY(vantorel::HistoryComparisonScreenState* comparison READ comparison NOTIFY changed)

public:
    explicit HistoryCompareFlow(QObject* parent = nullptr);
    ~HistoryCompareFlow() override;

    bool enabled() const;
    HistoryComparisonPickerState* picker() const { return m_picker.get(); }
    HistoryComparisonScreenState* comparison() const { return m_comparison.get(); }

    /// Pauses the replay and opens the picker, over the host's other assets when it has any.
    Q_INVOKABLE void compare();
    /// The comparison screen's Back.
    Q_INVOKABLE void closeComparison();

protected:
    /// The comparison pauses with the tab: hidden, or the app in the background.
    void linkedChanged() override;

private:
    QCoro::Task<> gatherCandidates(quint64 loadGeneration);
    void openPicker(HistoryComparisonCandidates candidates, quint64 loadGeneration);
    void picked(bool compared, quint64 loadGeneration);

    /// The host is asked for its assets.
    bool m_gathering = false;

    std::unique_ptr<HistoryComparisonPickerState> m_picker;
    std::unique_ptr<HistoryComparisonScreenState> m_comparison;
};

} // namespace vantorel
