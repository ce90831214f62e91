#pragma once

#include <QWidget>

namespace kelvara {

// One line of text cut off with an ellipsis at the width it is given; the whole text is its
// accessible name.
class ElidedLine : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLine(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    QString shownText() const;
    void setColor(const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_{Qt::black};
};

} // namespace kelvara
