#pragma once
// The Qt host of one layer of the launcher window (ui/MainWnd.h holds its behaviour): the stored
// layout's widgets, a frameless window that shows the back layer's per-pixel-alpha picture or the
// front layer's controls inside their shape, pointer and move events handed to the behaviour, the
// image pack decoded with Qt, fonts registered with Qt, the news panel's web view, the taskbar
// progress on the session D-Bus.
//
// Everything here runs on the GUI thread.
#include "Pngpack.h"
#include "ui/MainWnd.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace Ui {
class QtMainForm;
}
class NewsPanel;
class QtLabel;
class QtALProgressBar;
class QtImgBtn;
class QFrame;
class QLabel;

// The desktop id under which the taskbar progress is announced.
inline constexpr const char* kDesktopId = "varnoth-launcher.desktop";

class QtMainForm : public QWidget, public IFormHost
{
    Q_OBJECT

public:
    explicit QtMainForm(IAppShell& shell, QWidget* parent = nullptr);
    // The behaviour goes first: it ends the update run while the controls still stand.
    ~QtMainForm() override;

    TMainForm& Form() { return *form; }
    // The back layer takes this front layer along when it is restored.
    void SetFrontLayer(QtMainForm* front) { frontLayer = front; }

    // The layout's widgets.
    QtLabel* lblStatus() const;
    QtLabel* downloadStatus() const;
    QtLabel* speedStatus() const;
    QtALProgressBar* file_progress() const;
    QtALProgressBar* total_progress() const;
    QtImgBtn* StartBtn() const;
    QtImgBtn* FullCheckBtn() const;
    QtImgBtn* CloseBtn() const;
    QtImgBtn* WebsiteBtn() const;
    QLabel* background() const;
    QFrame* Panel1() const;
    NewsPanel* Browser() const { return browser.get(); }

    // The front layer's shape as given to the window system.
    QRegion Region() const { return region; }
    // The back layer's picture, premultiplied.
    const QImage& BackPicture() const { return backPicture; }

    // IFormHost
    const FormControls& Controls() const override { return controls; }
    std::vector<LayoutControl> LayoutControls() const override;
    void FreeControls() override;
    bool Enabled() const override { return isEnabled(); }
    int ClientWidth() const override { return width(); }
    int ClientHeight() const override { return height(); }
    void SetClientSize(int width, int height) override { setFixedSize(width, height); }
    std::optional<Point> ScreenTopLeft() const override;
    void MoveTo(Point topLeft) override { move(topLeft.x, topLeft.y); }
    void BringToFront() override { raise(); }
    void Minimize() override { showMinimized(); }
    void Close() override { close(); }
    void BecomeOwnedLayer() override;
    void SetLayeredPicture(const PixelBuffer& premultiplied) override;
    void ShowBackground(const PixelBuffer& picture) override;
    void SetShape(const Shape& shape) override;
    void SetTransparentColour(uint32_t rgb) override;
    void LoadImagePack() override;
    PixelBuffer PackImage(int32_t id) const override;
    bool RegisterFont(const std::vector<uint8_t>& fontFile, const std::u16string& face) override;
    std::unique_ptr<ITaskbar> CreateTaskbar() override;
    void CreateNewsPanel(const Rect& rect) override;
    void ShowNewsPanel() override;
    std::u16string NewsPanelAddress() const override;
    void DestroyNewsPanel() override;
    void OpenAddress(const std::u16string& address) override;

public slots:
    // The layout binds the buttons' clicks to these.
    void CloseBtnClick() { form->CloseBtnClick(); }
    void MinBtnClick() { form->MinBtnClick(); }
    void WebsiteBtnClick() { form->WebsiteBtnClick(); }
    void ForumBtnClick() { form->ForumBtnClick(); }
    void FbBtnClick() { form->FbBtnClick(); }
    void CpBtnClick() { form->CpBtnClick(); }
    void LbBtnClick() { form->LbBtnClick(); }
    void FullCheckBtnClick() { form->FullCheckBtnClick(); }
    void StartBtnClick() { form->StartBtnClick(); }
    void engBtnClick() { form->engBtnClick(); }
    void secondlangBtnClick() { form->secondlangBtnClick(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::QtMainForm> ui;
    FormControls controls;
    TPngPack pack;
    std::unique_ptr<NewsPanel> browser;
    QImage backPicture;
    Shape shape;
    QRegion region;
    QtMainForm* frontLayer = nullptr;
    bool manualDrag = false;
    QPoint dragOffset;
    std::unique_ptr<TMainForm> form;
};

// The program's windows: creates MainForm, runs its FormCreate, then the same for MainFormFG,
// and places both in the centre of the screen. The destructor tears them down front first.
class TLauncherWindows
{
public:
    explicit TLauncherWindows(IAppShell& shell);
    ~TLauncherWindows();
    TLauncherWindows(const TLauncherWindows&) = delete;
    TLauncherWindows& operator=(const TLauncherWindows&) = delete;
    void Show();
    // Restored and raised above other windows, as another start in this folder asks.
    void ComeForward();

    QtMainForm* Back() const { return back.get(); }
    QtMainForm* Front() const { return front.get(); }

private:
    std::unique_ptr<QtMainForm> back;
    std::unique_ptr<QtMainForm> front;
};
