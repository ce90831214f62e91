#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace kelvara {

// One section tab of the home screen: a 20 x 20 image, an 8-pixel gap and the label, with a
// 2-pixel underline that is blue while the tab is selected.
class SectionTab : public QAbstractButton {
    Q_OBJECT
public:
    SectionTab(const QString& imagePath, const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QColor labelColor() const;
    QColor underlineColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap image_;
    bool selected_ = false;
    bool hovered_ = false;
};

} // namespace kelvara
