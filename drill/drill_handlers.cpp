// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The drill's handlers of the main window: Start/Stop, the timer tick, the pace, the direction.
#include "app/unit1.h"

namespace nivordo {

void TForm1::startClick()
{
    // The timer's state decides, not the caption: a language applied while running shows "Start".
    if (Timer1->enabled()) {
        Timer1->setEnabled(false);
        voice_.silence();
        setButtonCaption(start, Text::Start);
        del->setEnabled(true);
        say(text(Text::DrillStopped));
        return;
    }
    Timer1->setInterval(paceStep(TrackBar1->value()).milliseconds);
    Timer1->setEnabled(true);
    drill_.AskNext = true;
    // Said before the first question, and with it: the display alone does not tell that a drill
    // with no words runs.
    say(text(Text::DrillStarted));
    if (words_.WordCount == 0)
        say(text(Text::NoWords));
    showPhase(true); // enabling never ticks, and the first question must not wait
    setButtonCaption(start, Text::Stop);
    del->setEnabled(false);
}

void TForm1::Timer1Timer()
{
    showPhase(false);
}

void TForm1::showPhase(bool pressed)
{
    const bool reversed = reverse->Tag != 0;
    const PhaseDisplay phase = runPhase(drill_, words_, reversed, draw_);
    if (phase.question)
        Label1->setCaption(shownWord(phase.left));
    Label2->setCaption(shownWord(phase.right));
    const AccessLabel* shown = phase.question ? Label1 : Label2;
    // Speak's voice says the card in its own language, without waiting: the tick is not moved.
    if (voice_.on())
        voice_.showCard(phase.question, reversed, shown->caption().toStdString());
    // A screen reader speaks the new word as the card shows it, the focus staying where it is;
    // only to a user in this window, while the drill runs on behind a dialog or another window.
    // While Speak's voice says the cards, the reader is not told them: each is heard once.
    if ((pressed || userIsHere()) && !voice_.speaksCards())
        say(shown->shownText());
}

QString TForm1::shownWord(const std::string& bytes) const
{
    // Only what a display area can show is decoded: a huge entry costs no more than a short one.
    return QString::fromStdString(
        words_.encoding().toUtf8(std::string_view(bytes).substr(0, AccessLabel::kMaxShownBytes)));
}

void TForm1::TrackBar1Change()
{
    Timer1->setInterval(paceStep(TrackBar1->value()).milliseconds);
    say(TrackBar1->valueText());
}

void TForm1::reverseClick()
{
    reverse->Tag = reverse->Tag == 0 ? 1 : 0;
}

} // namespace nivordo
