// Languages and fonts: the embedded fonts, the active language's strings, the labels' face, the
// language's button pictures, and a status line carried over a language switch.
#include "ImgBtn.h"
#include "Label.h"
#include "MainWnd.h"
#include "engine/PendingStatus.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Resources.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QImage>

#include <cstdlib>
#include <exception>
#include <vector>

namespace {

[[noreturn]] void FontFailure(const std::u16string& step)
{
    platform::ShowMessage(u"Failure", step, platform::MsgIcon::Error);
    platform::RequestTerminate();
    platform::ExitProcess(1);
}

// String 0 of a language: "resource|face".
std::u16string ResourcePart(const std::u16string& entry)
{
    const size_t bar = entry.find(u'|');
    return bar == std::u16string::npos ? std::u16string() : entry.substr(0, bar);
}

std::u16string FacePart(const std::u16string& entry)
{
    const size_t bar = entry.find(u'|');
    return bar == std::u16string::npos ? entry : entry.substr(bar + 1);
}

} // namespace

QStringList LoadFontResource(const std::u16string& name)
{
    const auto data = platform::LoadResourceData(platform::ResourceType::RcData, std::u16string_view(name));
    if (!data)
        FontFailure(u"FindResource");
    if (data->empty())
        FontFailure(u"LoadResource");
    // Application fonts belong to this process only.
    const int id = QFontDatabase::addApplicationFontFromData(
        QByteArray(reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        FontFailure(u"AddFontMemResourceEx");
    return families;
}

void TMainForm::LoadFonts()
{
    for (uint32_t id = 0;; id += 100) {
        const std::u16string entry = platform::LoadStr(id);
        if (entry.empty())
            return;
        const QStringList families = LoadFontResource(ResourcePart(entry));
        // The labels ask for the string table's face name; the font file may call itself otherwise.
        const QString face = QString::fromStdU16String(FacePart(entry));
        if (!families.contains(face))
            QFont::insertSubstitution(face, families.front());
    }
}

std::u16string StatusArgument(const std::u16string& text, const std::u16string& templateText)
{
    // The update run's form: the template, then the argument.
    if (text.starts_with(templateText))
        return text.substr(templateText.size());
    const size_t mark = templateText.find(u"%s");
    if (mark == std::u16string::npos)
        return {};
    const std::u16string before = templateText.substr(0, mark);
    const std::u16string after = templateText.substr(mark + 2);
    if (text.size() >= before.size() + after.size() && text.starts_with(before) && text.ends_with(after))
        return text.substr(before.size(), text.size() - before.size() - after.size());
    return {};
}

void TMainForm::ApplyLanguage(const std::u16string& argument)
{
    std::vector<std::u16string> strings;
    for (int id = language;; ++id) {
        std::u16string s = platform::LoadStr(static_cast<uint32_t>(id));
        if (s.empty())
            break;
        strings.push_back(std::move(s));
    }
    // One step: the update run reads either the old list or the new one.
    langStrings.Assign(std::move(strings));

    const QString face = QString::fromStdU16String(FacePart(langStrings.Get(0)));
    if (const int tag = lblStatus()->Tag(); tag != 0) {
        const std::u16string templateText = langStrings.Get(std::abs(tag));
        lblStatus()->SetCaption(tag < 0 ? StatusText(templateText, argument) : templateText);
        for (TLabel* label : {lblStatus(), downloadStatus(), speedStatus()}) {
            QFont font = label->font();
            font.setFamily(face);
            label->setFont(font);
        }
    }

    struct Picture
    {
        int offset;
        TImgBtn* button;
        bool disabled; // the disabled picture, else the up and down ones
        bool over;
    };
    const Picture pictures[] = {
        {50, FullCheckBtn(), true, false}, {51, FullCheckBtn(), false, false}, {52, FullCheckBtn(), false, true},
        {53, StartBtn(), true, false},     {54, StartBtn(), false, false},     {55, StartBtn(), false, true},
    };
    QImage image;
    for (const Picture& p : pictures) {
        pack.GetImage(language + p.offset, image);
        if (p.over) {
            p.button->OverPict().Assign(image);
        } else if (p.disabled) {
            p.button->DisPict().Assign(image);
            if (!p.button->Enabled())
                p.button->SetPicture(image);
        } else {
            p.button->UpPict().Assign(image);
            p.button->DownPict().Assign(image);
            if (p.button->Enabled())
                p.button->SetPicture(image);
        }
    }
}

void TMainForm::SwitchLanguage(int newLanguage)
{
    if (newLanguage == language)
        return;
    // A click handler: what goes wrong is shown, and the window carries on.
    try {
        std::u16string argument;
        if (const int tag = lblStatus()->Tag(); tag < 0)
            argument = StatusArgument(lblStatus()->Caption(), langStrings.Get(-tag));
        language = newLanguage;
        ApplyLanguage(argument);
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
}
