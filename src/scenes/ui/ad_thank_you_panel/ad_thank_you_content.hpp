#pragma once
// AdThankYouContent: the thank-you card's text block: each reward of the summary in corner brackets.

#include <string>

#include "engine/ui/container.hpp"

class Label;

class AdThankYouContent : public VBoxContainer {
    QM_CLASS(AdThankYouContent, VBoxContainer)
public:
    AdThankYouContent();

    void set_reward_summary(const std::string& reward_summary);
    // "【a】【b】" from "a、b"; "【奖励】" when nothing is left.
    static std::string format_reward_brackets(const std::string& reward_summary);
    Label* get_reward_label() const { return _reward_label; }

private:
    Label* _reward_label = nullptr;
};
