#pragma once
// SkillNodeButton (scene res://scenes/ui/skill_tree/skill_node_button): the button of one skill on the skill
// tree canvas. It reads "name\nrank/max", tells by its colours whether the skill is locked, not yet learned,
// partly learned or at its maximum rank, shows how it relates to the selected skill (selected, prerequisite,
// unlock, or unrelated and dimmed) and sends `node_pressed` on every press. Ranks and unlock state come from
// SkillTreeManager; the view drives the highlight.
//
// The box is 96 x 44 canvas units, centred on the skill's grid position (the edge routing and the branch
// sections assume that box). One frame serves every pointer state, so background and border never change
// with hover or press; only the text colour does (lighter on hover, darker pressed, darker still disabled).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/button.hpp"
#include "src/resources/skills/skill_definition.hpp"

class SkillTreeManager;
class StyleBoxFlat;

class SkillNodeButton : public Button {
    QM_CLASS(SkillNodeButton, Button)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/skill_tree/skill_node_button";
    static constexpr Vector2 NODE_SIZE{96.0f, 44.0f};
    static constexpr int FONT_SIZE = 13;
    static constexpr int MIN_NAME_FONT_SIZE = 8;
    static constexpr float CORNER_RADIUS = 4.0f;
    static constexpr float MARGIN_X = 4.0f;
    static constexpr float MARGIN_Y = 2.0f;

    enum class HighlightMode { NONE, SELECTED, PREREQ, UNLOCK };
    enum class LearnState { LOCKED, UNLEARNED, PARTIAL, MAXED };

    struct Look {
        Color background;
        Color border;
        Color text;
        int border_width = 2;
    };

    SkillNodeButton();
    ~SkillNodeButton() override;

    // Keeps the definition, centres the button on the skill's grid position, sets the tooltip and draws.
    void setup(const SkillDefinitionRef& definition);
    // Draws the look again from the current rank and unlock state.
    void refresh_state();
    void set_link_highlight(HighlightMode mode, bool dimmed = false);

    Signal<const std::string&> node_pressed;

    const std::string& get_skill_id() const { return skill_id; }
    const SkillDefinition* get_definition() const { return _definition.get(); }
    HighlightMode get_highlight_mode() const { return _mode; }
    bool is_dimmed() const { return _dimmed; }
    LearnState get_learn_state() const { return _state; }
    const Look& get_look() const { return _look; }
    // The text colour for a pointer state of the one frame.
    Color text_color_for(DrawMode mode) const;

    // The rules, shared with the tests.
    static LearnState learn_state_of(bool unlocked, int64_t rank, int64_t max_rank);
    static Color base_color_of(const SkillDefinition& definition);
    static Look look_of(LearnState state, Color base, HighlightMode mode, bool dimmed);

    Vector2 get_minimum_size() const override { return NODE_SIZE; }
    void _enter_tree() override;
    void _draw() override;

    std::string skill_id;

protected:
    void _pressed() override;

private:
    void _apply_look();

    SkillDefinitionRef _definition;
    WeakRef<SkillTreeManager> _manager;
    HighlightMode _mode = HighlightMode::NONE;
    bool _dimmed = false;
    LearnState _state = LearnState::UNLEARNED;
    Look _look;
    bool _look_drawn = false;
    std::shared_ptr<StyleBoxFlat> _frame;
    std::string _name_line;
    std::string _rank_line;
};
