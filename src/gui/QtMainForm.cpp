/*
 * Hosts TMainForm in a Qt window and pairs two such windows into the launcher. The constructor
 * builds the layout, collects pointers to its controls and creates the behaviour last; from then
 * on Qt events go into form, and form calls back through the host interface for pictures, shape,
 * fonts and the news panel. TLauncherWindows finishes the back window's FormCreate before it
 * builds the front one, and its Show places both and arranges for FormShown to run at the front
 * window's first expose.
 */
#include "QtMainForm.h"

#include "DecodedImages.h"
#include "LauncherEntryTaskbar.h"
#include "NewsPanel.h"
#include "QtALProgressBar.h"
#include "QtImgBtn.h"
#include "QtLabel.h"
#include "QtPixels.h"
#include "config/PackFormat.h"
#include "ui_QtMainForm.h"

#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

QtMainForm::QtMainForm(IAppShell& shell, QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QtMainForm>())
{
    InitLayoutResources();
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(size());
    // Fonts of the layout, by character height in pixels; the labels' face follows the language.
    QFont formFont(QStringLiteral("Tahoma"));
    // Pixel sizes keep the text at the layout's height whatever the font DPI is.
    formFont.setPixelSize(11);
    setFont(formFont);
    for (QtLabel* label : {lblStatus(), downloadStatus(), speedStatus()}) {
        QFont font(QStringLiteral("Trajan Pro"));
        font.setPixelSize(11);
        label->setFont(font);
    }
    // Borrowed pointers into widgets that this window owns; they hold until FreeControls clears
    // them.
    controls.lblStatus = ui->lblStatus;
    controls.downloadStatus = ui->downloadStatus;
    controls.speedStatus = ui->speedStatus;
    controls.file_progress = &ui->file_progress->Control();
    controls.total_progress = &ui->total_progress->Control();
    controls.StartBtn = &ui->StartBtn->Control();
    controls.FullCheckBtn = &ui->FullCheckBtn->Control();
    controls.engBtn = &ui->engBtn->Control();
    controls.secondlangBtn = &ui->secondlangBtn->Control();
    controls.Panel1 = FromQRect(ui->Panel1->geometry());
    // Created last, so the controls are filled in before the behaviour can ask for them.
    form = std::make_unique<TMainForm>(*this, shell);
}

QtMainForm::~QtMainForm()
{
    form.reset();
    // The panel's widget is a child of this window, so the panel goes before the base destructor
    // deletes the remaining children.
    browser.reset();
    pack = TPngPack();
}

// Lists the direct child widgets in the order of children(), without the news panel, which is not
// part of the stored layout. A widget of another type keeps the default kind.
std::vector<LayoutControl> QtMainForm::LayoutControls() const
{
    std::vector<LayoutControl> result;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || (browser && widget == browser->Widget()))
            continue;
        LayoutControl control;
        control.bounds = FromQRect(widget->geometry());
        // isHidden() rather than isVisible(): before the window is shown its children are not
        // visible, though nobody has hidden them.
        control.visible = !widget->isHidden();
        // A widget without a Tag property yields an invalid variant, which reads as 0.
        control.tag = widget->property("Tag").toInt();
        if (auto* button = qobject_cast<QtImgBtn*>(widget)) {
            control.kind = ControlKind::Button;
            control.button = &button->Control();
        } else if (qobject_cast<QtALProgressBar*>(widget)) {
            control.kind = ControlKind::Bar;
        } else if (qobject_cast<QtLabel*>(widget)) {
            control.kind = ControlKind::Label;
        } else if (widget == ui->background) {
            control.kind = ControlKind::Image;
        }
        result.push_back(control);
    }
    return result;
}

// Deletes the child widgets ahead of the window itself, then empties ui and controls so that
// neither keeps a pointer to a deleted widget.
void QtMainForm::FreeControls()
{
    // A copy, because deleting a child takes it out of the window's own list during the loop.
    const QObjectList children = this->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isWidgetType()) {
            const std::unique_ptr<QObject> control(*it); // gone here, the last control first
        }
    *ui = Ui::QtMainForm{};
    controls = FormControls{};
}

std::optional<Point> QtMainForm::ScreenTopLeft() const
{
    const QPoint p = geometry().topLeft();
    return Point{p.x(), p.y()};
}

void QtMainForm::BecomeOwnedLayer()
{
    // Replaces the whole set of flags. Qt hides a visible window when its flags change, so this
    // belongs before the window is shown. Qt::Tool keeps the layer out of the taskbar.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
}

void QtMainForm::SetLayeredPicture(const PixelBuffer& premultiplied)
{
    // The QImage constructor only wraps the caller's pixels; copy() gives backPicture its own, so
    // the buffer may go after this call. Rows are packed at four bytes a pixel: a width of 800
    // means 3200 bytes per line.
    backPicture = QImage(reinterpret_cast<const uchar*>(premultiplied.pixels.data()), premultiplied.width,
                         premultiplied.height, premultiplied.width * 4, QImage::Format_ARGB32_Premultiplied)
                      .copy();
    // Per-pixel alpha where a compositor blends the window; the mask cuts the outline where none
    // does (plain X servers show a translucent window's transparent pixels black).
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMask(ToRegion(ShapeFromAlpha(premultiplied)));
}

void QtMainForm::ShowBackground(const PixelBuffer& picture)
{
    ui->background->setPixmap(QPixmap::fromImage(ToQImage(picture)));
}

void QtMainForm::SetShape(const Shape& newShape)
{
    shape = newShape;
    region = ToRegion(shape);
    setMask(region);
}

// Cuts from the shape that SetShape stored, so SetShape comes first; calling it afterwards puts
// the removed pixels back.
void QtMainForm::SetTransparentColour(uint32_t rgb)
{
    // Qt has no colour key: the window takes the colour where nothing else paints, and every pixel
    // of it that the layer paints now is cut out of its shape.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(QRgb(rgb)));
    setPalette(palette);
    setAutoFillBackground(true);
    // grab() paints the window with its children as they stand, so later changes to the controls
    // are not reflected in the shape. The comparison drops the alpha byte: a pixel 0xffff00ff
    // matches rgb 0x00ff00ff, and rgb must have its top byte clear to match at all.
    const QImage painted = grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < painted.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
        for (int x = 0; x < painted.width(); ++x)
            if ((row[x] & 0x00ffffffu) == rgb)
                shape.Remove({x, y});
    }
    region = ToRegion(shape);
    setMask(region);
}

void QtMainForm::LoadImagePack()
{
    pack.Load(kPackResourceId);
}

PixelBuffer QtMainForm::PackImage(int32_t id) const
{
    // Both layers decode the background; the first one's picture serves the second.
    return FromQImage(DecodedImages::Shared(DecodedImages::PackKey(pack.Bytes(), id), [this, id] {
        QImage image;
        pack.GetImage(id, image);
        return image;
    }));
}

bool QtMainForm::RegisterFont(const std::vector<uint8_t>& fontFile, const std::u16string& face)
{
    // Application fonts belong to this process only.
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(fontFile.data()), static_cast<qsizetype>(fontFile.size())));
    // Qt answers -1 for data it cannot use; that case and a font without families both end as an
    // empty list and return false.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    // The labels ask for the string table's face name; the font file may call itself otherwise.
    const QString faceName = QString::fromStdU16String(face);
    // With the substitution, a label that asks for faceName gets the family just registered.
    if (!families.contains(faceName))
        QFont::insertSubstitution(faceName, families.front());
    return true;
}

std::unique_ptr<ITaskbar> QtMainForm::CreateTaskbar()
{
    return LauncherEntryTaskbar::Create(QString::fromLatin1(kDesktopId));
}

void QtMainForm::CreateNewsPanel(const Rect& rect)
{
    NewsPanel::Events events;
    events.documentComplete = [this](bool complete) { form->BrowserDocumentComplete(complete); };
    // The behaviour decides through cancel whether the page may load. It sees the fully encoded
    // address, in which a space is %20, while NewsPanelAddress returns Qt's more readable form.
    events.beforeNavigate = [this](const QUrl& address, bool& cancel) {
        form->BrowserBeforeNavigate2(address.toString(QUrl::FullyEncoded).toStdU16String(), cancel);
    };
    events.newWindow = [this](bool& cancel) { form->BrowserNewWindow2(cancel); };
    browser = NewsPanel::Create(this, ToQRect(rect), std::move(events));
    browser->Hide();
}

void QtMainForm::ShowNewsPanel()
{
    if (!browser)
        return;
    browser->Show();
    // Panel1 goes beneath its siblings and the web view above them, so no other control covers the
    // page.
    Panel1()->lower();
    browser->BringToFront();
    update();
}

std::u16string QtMainForm::NewsPanelAddress() const
{
    return browser ? browser->Address().toString().toStdU16String() : std::u16string();
}

void QtMainForm::DestroyNewsPanel()
{
    browser.reset();
}

void QtMainForm::OpenAddress(const std::u16string& address)
{
    // A failure (no handler, an empty address) is not reported.
    QDesktopServices::openUrl(QUrl(QString::fromStdU16String(address)));
}

bool QtMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Expose also arrives when a window stops being exposed, hence the isExposed() test. Removing
    // the filter first makes FormShown run once per installation, and the event itself still goes
    // on to the window.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        form->FormShown();
    }
    return QWidget::eventFilter(watched, event);
}

void QtMainForm::paintEvent(QPaintEvent* event)
{
    // Without a layered picture, as on the front layer, the normal widget painting applies.
    if (backPicture.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Source mode writes the picture's alpha into the window instead of blending over what is
    // there, so transparent pixels stay transparent and repeated paints do not build up.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, backPicture);
}

void QtMainForm::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (event->button() != Qt::LeftButton || !form->WMNCHitTest({global.x(), global.y()})) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can; elsewhere (no window manager) we do.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    manualDrag = true;
    // The grip point inside the window: a press at (500, 300) on a window at (420, 260) gives (80,
    // 40), and moving the pointer to (510, 300) then puts the window at (430, 260).
    dragOffset = global - geometry().topLeft();
}

void QtMainForm::mouseMoveEvent(QMouseEvent* event)
{
    if (manualDrag)
        move(event->globalPosition().toPoint() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

void QtMainForm::mouseReleaseEvent(QMouseEvent* event)
{
    manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void QtMainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // form is null until the constructor's last step and again once the destructor has begun, so
    // moves in those phases are not passed on.
    if (isWindow() && form)
        form->WMMove();
}

void QtMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring the back layer (from the taskbar) brings the front layer back with it.
    if (event->type() == QEvent::WindowStateChange && frontLayer && !isMinimized() && frontLayer->isMinimized()) {
        frontLayer->showNormal();
        frontLayer->raise();
    }
}

void QtMainForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Closing the main form ends the program.
    if (form && form.get() == MainForm && event->isAccepted())
        QCoreApplication::quit();
}

// This and the widget accessors below return null once FreeControls has run.
QtLabel* QtMainForm::lblStatus() const
{
    return ui->lblStatus;
}

QtLabel* QtMainForm::downloadStatus() const
{
    return ui->downloadStatus;
}

QtLabel* QtMainForm::speedStatus() const
{
    return ui->speedStatus;
}

QtALProgressBar* QtMainForm::file_progress() const
{
    return ui->file_progress;
}

QtALProgressBar* QtMainForm::total_progress() const
{
    return ui->total_progress;
}

QtImgBtn* QtMainForm::StartBtn() const
{
    return ui->StartBtn;
}

QtImgBtn* QtMainForm::FullCheckBtn() const
{
    return ui->FullCheckBtn;
}

QtImgBtn* QtMainForm::CloseBtn() const
{
    return ui->CloseBtn;
}

QtImgBtn* QtMainForm::WebsiteBtn() const
{
    return ui->WebsiteBtn;
}

QLabel* QtMainForm::background() const
{
    return ui->background;
}

QFrame* QtMainForm::Panel1() const
{
    return ui->Panel1;
}

TLauncherWindows::TLauncherWindows(IAppShell& shell)
{
    back = std::make_unique<QtMainForm>(shell);
    // Set before FormCreate, so code reached from there already finds the global.
    MainForm = &back->Form();
    MainForm->FormCreate();
    front = std::make_unique<QtMainForm>(shell);
    MainFormFG = &front->Form();
    MainFormFG->FormCreate();
    back->SetFrontLayer(front.get());
}

TLauncherWindows::~TLauncherWindows()
{
    front.reset();
    back.reset();
}

void TLauncherWindows::ComeForward()
{
    // Restoring the back layer brings the front layer back with it (changeEvent).
    back->setWindowState((back->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    back->show();
    back->raise();
    back->activateWindow();
    // Raised after the back layer, which would otherwise cover it.
    front->raise();
}

void TLauncherWindows::Show()
{
    // Without a screen the window's own size stands in, which places it about at the origin.
    QRect screen(0, 0, back->width(), back->height());
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    // On an available area of 1920 by 1040 at the origin, an 800 by 600 window has the centre
    // (959, 519) and lands at (559, 219). Both layers take this one point so that they lie exactly
    // over each other.
    const QPoint topLeft = screen.center() - QPoint(back->width() / 2, back->height() / 2);
    back->move(topLeft);
    front->move(topLeft);
    back->show();
    // The front layer stays above the back layer and has no taskbar entry of its own.
    front->winId();
    // windowHandle() is null until the native window exists; the winId() call above creates it
    // ahead of show().
    if (front->windowHandle() && back->windowHandle())
        front->windowHandle()->setTransientParent(back->windowHandle());
    // Shown is not yet on the screen: the window system exposes it when it is mapped.
    if (front->windowHandle())
        front->windowHandle()->installEventFilter(front.get());
    else
        front->Form().FormShown();
    // Shown after the filter is in place, so the first expose cannot be missed.
    front->show();
    front->raise();
}
