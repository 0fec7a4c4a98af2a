#pragma once
// AdThankYouContent: the thank-you card's text block: each reward of the summary in corner brackets
// (square ones in English).

#include <string>

#include "engine/ui/container.hpp"

class Label;

class AdThankYouContent : public VBoxContainer {
    QM_CLASS(AdThankYouContent, VBoxContainer)
public:
    static constexpr const char* SEPARATOR = "、";
    static constexpr const char* BRACKETS = "【%s】";
    static constexpr const char* NO_PIECE = "【奖励】";

    AdThankYouContent();

    void set_reward_summary(const std::string& reward_summary);
    // "【a】【b】" from "a、b"; "【奖励】" when nothing is left. In English "[a][b]" from "a, b".
    static std::string format_reward_brackets(const std::string& reward_summary);
    Label* get_reward_label() const { return _reward_label; }

private:
    Label* _reward_label = nullptr;
};
