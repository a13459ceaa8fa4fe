// Languages: the active language's strings, the labels' face, the language's button pictures, and
// a status line carried over a language switch.
#include "Language.h"
#include "MainWnd.h"
#include "engine/PendingStatus.h"
#include "platform/Exception.h"

#include <cstdlib>
#include <exception>

void TMainForm::ApplyLanguage(const std::u16string& argument)
{
    // One step: the update run reads either the old list or the new one.
    langStrings.Assign(LoadLanguageStrings(language));
    noticeStrings.Assign(LoadLanguageStrings(language + kNoticeStrings));

    const std::u16string face = FontFacePart(langStrings.Get(0));
    if (const int tag = lblStatus().Tag(); tag != 0) {
        const std::u16string templateText = langStrings.Get(std::abs(tag));
        lblStatus().SetCaption(tag < 0 ? StatusText(templateText, argument) : templateText);
        for (ILabelView* label : {&lblStatus(), &downloadStatus(), &speedStatus()})
            label->SetFace(face);
    }

    struct Picture
    {
        int offset;
        TImgBtn* button;
        bool disabled; // the disabled picture, else the up and down ones
        bool over;
    };
    const Picture pictures[] = {
        {50, &FullCheckBtn(), true, false}, {51, &FullCheckBtn(), false, false}, {52, &FullCheckBtn(), false, true},
        {53, &StartBtn(), true, false},     {54, &StartBtn(), false, false},     {55, &StartBtn(), false, true},
    };
    for (const Picture& p : pictures) {
        const PixelBuffer image = host.PackImage(language + p.offset);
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

void TMainForm::engBtnClick()
{
    SwitchLanguage(engBtn().Tag());
}

void TMainForm::secondlangBtnClick()
{
    SwitchLanguage(secondlangBtn().Tag());
}

void TMainForm::SwitchLanguage(int newLanguage)
{
    if (newLanguage == language)
        return;
    // A click handler: what goes wrong is shown, and the window carries on.
    try {
        std::u16string argument;
        if (const int tag = lblStatus().Tag(); tag < 0)
            argument = StatusArgument(lblStatus().Caption(), langStrings.Get(-tag));
        language = newLanguage;
        ApplyLanguage(argument);
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
}
