#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>

namespace kelvara {

// A self-removing notification in the lower right corner of the window, above every screen
// and dialog. It has no controls; clicking it does nothing.
class AppToast {
public:
    // Material Icons names of the three kinds the workflows report.
    static inline const QString kSuccessIcon = QStringLiteral("check_circle");
    static inline const QString kWarningIcon = QStringLiteral("warning");
    static inline const QString kErrorIcon = QStringLiteral("error");

    static constexpr std::chrono::milliseconds kSuccessDuration{2000};
    static constexpr std::chrono::milliseconds kProblemDuration{3000};

    // Shows `message` in the window holding `context` for `duration` and returns at once. The
    // toast's width and its distances from the window's right and bottom edges come from the
    // window's width at this call. Returns the toast, or null when `context` has no window
    // with an overlay layer.
    static QWidget* show(QWidget* context, const QString& message,
                         std::chrono::milliseconds duration, const QString& icon);
};

} // namespace kelvara
