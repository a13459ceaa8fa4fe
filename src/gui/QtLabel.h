#pragma once
// A label of the window: caption, visibility, the layout's Tag and the font's face for the
// window's behaviour (ILabelView). It draws its single line itself, in left-to-right reading order
// and left-aligned whatever script the text starts with, placed by the ink of the font rather
// than its line box: fonts with a tall line box (many Arabic ones) would otherwise lose the bottom
// of their letters in the layout's short labels. GUI thread only.
#include "ui/FormHost.h"

#include <QLabel>

#include <optional>

class QtLabel : public QLabel, public ILabelView
{
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
public:
    explicit QtLabel(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }

    void SetCaption(const std::u16string& caption) override { setText(QString::fromStdU16String(caption)); }
    std::u16string Caption() const override { return text().toStdU16String(); }
    void SetVisible(bool visible) override { setVisible(visible); }
    bool Visible() const override { return !isHidden(); }
    int Tag() const override { return tag; }
    void SetTag(int t) override { tag = t; }
    void SetFace(const std::u16string& face) override;

    // The baseline of the line in the label, for the present font and height.
    int Baseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int tag = 0;
    // Measuring the ink shapes a line of several scripts: once per font and height, not per paint.
    mutable std::optional<int> baseline;
};
