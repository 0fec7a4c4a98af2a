#pragma once
// Developer scene res://scenes/dev/adverts: the daily advert panel, the milestone task list and the
// thank-you card on the phone profile over a scripted advert SDK (every advert answers 2 s after it was
// asked for). Keys pick what the next advert answers (1 watched, 2 closed early, 3 failed to load, 4 the
// SDK's start fails three times, 5 silence), move the clock a day on (D) or 301 s back (B), add three
// ad-free uses (F), switch permanent ad-free on and off (P), open the task list (T) and ask for a lucky
// wheel spin (W). The strip at the top shows the service's state. QUELMOR_DEV_PAGE=2 opens the task list.

#include "engine/scene/node.hpp"

class AdTaskPanel;
class AdThankYouPanel;
class DailyAdPanel;
class Label;

class AdvertsDevScene : public Node {
    QM_CLASS(AdvertsDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/adverts";
    AdvertsDevScene();
    ~AdvertsDevScene() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _refresh_strip();
    DailyAdPanel* _daily = nullptr;
    AdTaskPanel* _task = nullptr;
    AdThankYouPanel* _thanks = nullptr;
    Label* _strip = nullptr;
};
