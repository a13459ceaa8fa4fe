#include "QtLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

// The tallest and the deepest letters of the scripts the interface uses.
const QString kInkReference = QString::fromUtf8("Hdlbkgjpqy|()إأطظلكيجعرم");

} // namespace

int QtLabel::Baseline() const
{
    if (baseline)
        return *baseline;
    const QFontMetrics metrics(font());
    const QRect ink = metrics.tightBoundingRect(kInkReference);
    // Ink at the top, as the line box would put it; ink taller than the label is centred on it.
    int top = 0;
    if (ink.height() > height())
        top = (height() - ink.height()) / 2;
    baseline = top - ink.top();
    return *baseline;
}

void QtLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        baseline.reset();
    QLabel::changeEvent(event);
}

void QtLabel::resizeEvent(QResizeEvent* event)
{
    baseline.reset();
    QLabel::resizeEvent(event);
}

void QtLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.setLayoutDirection(Qt::LeftToRight);
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.drawText(QPoint(contentsRect().left(), Baseline()), line);
}

void QtLabel::SetFace(const std::u16string& face)
{
    QFont f = font();
    f.setFamily(QString::fromStdU16String(face));
    setFont(f);
}
