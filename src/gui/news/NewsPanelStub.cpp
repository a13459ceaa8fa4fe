// The news panel of a build without Qt WebEngine: same interface, nothing ever loads.
#include "NewsPanel.h"

namespace {

class StubNewsPanel : public NewsPanel
{
public:
    void Navigate(const QUrl& address) override { address_ = address; }
    QUrl Address() const override { return address_; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool Visible() const override { return visible; }
    void BringToFront() override {}
    QWidget* Widget() const override { return nullptr; }

private:
    QUrl address_;
    bool visible = false;
};

} // namespace

std::unique_ptr<NewsPanel> NewsPanel::Create(QWidget*, const QRect&, Events)
{
    return std::make_unique<StubNewsPanel>();
}
