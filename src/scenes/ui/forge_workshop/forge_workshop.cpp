/*
 * Shows a forging session and passes the player's presses to `_state`, which holds the phase, the
 * recipe and the reforge slot. The controls are built in the constructor and wired in `_ready`,
 * where `_state.changed` is pointed at `_apply_view`, the method that redraws the panel from the
 * state. `open` hands over the backpack and connects the coin and backpack signals, and `close`
 * drops them. In the setup phase the choosers select what to forge; afterwards the hammer, quench,
 * continue, complete and abandon handlers move the session on. Delayed callbacks carry a copy of
 * `_alive`, since they may fire after the panel is gone.
 */
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"

#include <functional>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_object_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/input_event.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/locale_text.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/option_popup_util.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/entities/npc/npc.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/blacksmith_guide_panel/blacksmith_guide_panel.hpp"
#include "src/scenes/ui/chat_bubble/chat_bubble.hpp"
#include "src/scenes/ui/item_icon_count/item_icon_count.hpp"
#include "src/scenes/ui/item_info_popup/item_info_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

QM_REGISTER_SCENE(ForgeWorkshop::SCENE_PATH, ForgeWorkshop)

namespace {

// Buttons of the panel fire on the press, not the release, and never take the keyboard focus.
Button* action_button(Node* parent, const char* name, const std::string& text, const char* variation = "") {
    Button* b = UiKit::button(parent, name, text, variation);
    b->set_action_mode(Button::ACTION_MODE_BUTTON_PRESS);
    b->set_focus_mode(Control::FOCUS_NONE);
    return b;
}

// Takes the width its parent offers, wraps the text and grows in height to fit it. The mouse
// passes through, as the line is only read.
RichTextLabel* rich_line(Node* parent, const char* name) {
    auto* label = parent->make_child<RichTextLabel>();
    label->set_name(name);
    label->set_fit_content(true);
    label->set_autowrap(true);
    label->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    return label;
}

OptionButton* chooser(Node* parent, const char* name) {
    auto* option = parent->make_child<OptionButton>();
    option->set_name(name);
    OptionPopupUtil::configure_option_button(option);
    return option;
}

// The figure's parts that must not act in the panel: its physics, its detection zones and bubbles.
void quiet_figure(Node* node) {
    if (auto* shape = dynamic_cast<CollisionShape2D*>(node)) shape->set_disabled(true);
    if (auto* area = dynamic_cast<Area2D*>(node)) {
        area->set_monitoring(false);
        area->set_monitorable(false);
    }
    // Shapes and zones can sit at any depth, so the whole subtree is visited.
    for (Node* child : node->get_children()) quiet_figure(child);
}

} // namespace

// The controls exist once the constructor returns, but the choosers have no entries and the
// buttons no handlers until `_ready`.
ForgeWorkshop::ForgeWorkshop() {
    set_name("ForgeWorkshop");
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    _build();
}

// Timer and animation callbacks hold their own copy of the shared flag, so clearing it here makes
// them return before they touch the destroyed panel.
ForgeWorkshop::~ForgeWorkshop() {
    *_alive = false;
    _coins_connection.disconnect();
    _inventory_connection.disconnect();
}

void ForgeWorkshop::_build() {
    GameTheme::apply(this);
    UiKit::Modal modal = UiKit::modal(this);
    panel = modal.panel;
    auto* column = UiKit::column(panel, 3);

    auto* header = UiKit::button_row(column, 6, "HeaderRow");
    preview = header->make_child<TextureRect>();
    preview->set_name("ItemPreview");
    preview->set_custom_minimum_size({20, 20});
    preview->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    preview->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    preview->set_mouse_filter(MOUSE_FILTER_IGNORE);
    title_label = UiKit::title(header, LocaleManager::tr("锻造台"));
    title_label->set_mouse_filter(MOUSE_FILTER_IGNORE);
    owned_row = header->make_child<HBoxContainer>();
    owned_row->set_name("OwnedMaterials");
    owned_row->set_separation(4);

    // This view and `forge_view` sit in the same column and take turns: `_apply_view` shows
    // exactly one of them. The header, the status line and the bottom row stay outside both and
    // remain in every phase.
    setup_view = column->make_child<VBoxContainer>();
    setup_view->set_name("SetupView");
    setup_view->set_separation(3);
    auto* choosers = UiKit::button_row(setup_view, 4, "ChooserRow");
    category_option = chooser(choosers, "CategoryOption");
    tier_option = chooser(choosers, "TierOption");
    item_option = chooser(choosers, "ItemOption");
    auto* reforge_row = UiKit::button_row(setup_view, 4, "ReforgeRow");
    reforge_label =
        UiKit::label(reforge_row, LocaleManager::tr("选择背包中的装备："), GameTheme::DIM_LABEL, "ReforgeLabel");
    reforge_item_option = chooser(reforge_row, "ReforgeItemOption");
    auto* cost_row = UiKit::button_row(setup_view, 4, "CostRow");
    cost_label = UiKit::label(cost_row, "", "", "CostLabel");
    cost_icons = cost_row->make_child<HBoxContainer>();
    cost_icons->set_name("CostIcons");
    cost_icons->set_separation(4);
    auto* start_row = UiKit::button_row(setup_view, 6, "StartRow");
    reforge_toggle =
        action_button(start_row, "ReforgeToggle", LocaleManager::tr("锻造已有装备"), GameTheme::SMALL_BUTTON);
    start_button = action_button(start_row, "StartButton", LocaleManager::tr("开始锻造"));

    forge_view = column->make_child<VBoxContainer>();
    forge_view->set_name("ForgeView");
    forge_view->set_separation(3);
    auto* middle = forge_view->make_child<HBoxContainer>();
    middle->set_name("MiddleRow");
    middle->set_separation(6);
    middle->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The blacksmith is a 2D node, which containers neither measure nor place, so a plain control
    // of fixed size keeps the room for him.
    figure_holder = middle->make_child<Control>();
    figure_holder->set_name("FigureHolder");
    figure_holder->set_custom_minimum_size({44, 44});
    figure_holder->set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto* lines = middle->make_child<VBoxContainer>();
    lines->set_name("InfoLines");
    lines->set_h_size_flags(SIZE_EXPAND_FILL);
    lines->set_mouse_filter(MOUSE_FILTER_IGNORE);
    strike_label = rich_line(lines, "StrikeLabel");
    quality_label = rich_line(lines, "QualityLabel");
    auto* actions = UiKit::button_row(forge_view, 4, "ActionRow");
    // Has no text yet; `_apply_view` binds it to `hammer_text`.
    hammer_button = action_button(actions, "HammerButton", "");
    quench_button = action_button(actions, "QuenchButton", LocaleManager::tr("淬火"));
    complete_row = actions->make_child<HBoxContainer>();
    complete_row->set_name("CompleteRow");
    complete_button = action_button(complete_row, "CompleteButton", LocaleManager::tr("完成收工"));
    continue_button = action_button(actions, "ContinueButton", LocaleManager::tr("继续锻造"));
    abandon_button = action_button(actions, "AbandonButton", LocaleManager::tr("放弃锻造"), GameTheme::DANGER_BUTTON);

    status_label = rich_line(column, "StatusLabel");

    auto* bottom = UiKit::button_row(column, 6, "BottomRow");
    shop_button = action_button(bottom, "ShopButton", LocaleManager::tr("商店"), GameTheme::SMALL_BUTTON);
    help_button = action_button(bottom, "HelpButton", LocaleManager::tr("帮助"), GameTheme::SMALL_BUTTON);
    back_button = action_button(bottom, "BackButton", LocaleManager::tr("返回"), GameTheme::SMALL_BUTTON);

    // Added after the panel as its siblings, so that both are drawn above it.
    guide_panel = make_child<BlacksmithGuidePanel>();
    confirm_dialog = make_child<PanelConfirmDialog>();
    confirm_dialog->set_name("AbandonConfirmDialog");
}

void ForgeWorkshop::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    // Choosers: categories and tiers with their icons.
    const ForgeCatalog& catalog = ForgeCatalog::preview_source();
    // The category value is stored as the entry's id, as the tier is below, so `_refresh_setup_ui`
    // can read the choice from the id and need not rely on the order of the rows.
    for (int c : {ForgeRecipe::WEAPON, ForgeRecipe::ARMOR, ForgeRecipe::HELMET, ForgeRecipe::GLOVES, ForgeRecipe::PANTS,
                  ForgeRecipe::SHOES, ForgeRecipe::NECKLACE})
        OptionPopupUtil::add_entry(category_option, ForgeRecipe::category_name(c), c,
                                   OptionPopupUtil::get_category_preview_icon(c, &catalog));
    for (int t : {ForgeRecipe::IRON, ForgeRecipe::SILVER, ForgeRecipe::GOLD})
        OptionPopupUtil::add_entry(tier_option, ForgeRecipe::tier_name(t), t, OptionPopupUtil::get_tier_icon(t));
    OptionPopupUtil::finalize_entries(category_option);
    OptionPopupUtil::finalize_entries(tier_option);
    category_option->select(0);
    tier_option->select(0);
    category_option->item_selected.connect([this](int) { _refresh_setup_ui(); }, this);
    tier_option->item_selected.connect([this](int) { _refresh_setup_ui(); }, this);
    item_option->item_selected.connect([this](int index) { _on_item_changed(index); }, this);
    reforge_item_option->item_selected.connect([this](int index) { _on_reforge_item_changed(index); }, this);
    reforge_toggle->pressed.connect([this] { _on_reforge_mode_toggled(); }, this);
    start_button->pressed.connect([this] { _on_start_pressed(); }, this);
    shop_button->pressed.connect([this] { open_shop_requested.emit(); }, this);
    help_button->pressed.connect([this] { guide_panel->open(); }, this);
    back_button->pressed.connect([this] { close(); }, this);
    hammer_button->pressed.connect([this] { _on_hammer_pressed(); }, this);
    quench_button->pressed.connect([this] { _on_quench_pressed(); }, this);
    complete_button->pressed.connect([this] { _on_complete_pressed(); }, this);
    continue_button->pressed.connect([this] { _on_continue_pressed(); }, this);
    abandon_button->pressed.connect([this] { _on_abandon_pressed(); }, this);
    confirm_dialog->confirmed.connect([this] { _on_abandon_confirmed(); }, this);
    confirm_dialog->cancelled.connect([this] { _state.cancel_abandon(); }, this);
    resized.connect([this] { _layout(); }, this);
    // The hook is set and the figure made before the first `set_phase`, so a view update started
    // by that call finds the panel complete.
    _state.changed = [this] { _apply_view(); };
    _setup_figure();
    _state.set_phase(ForgeWorkshopState::Phase::SETUP);
    hide();
}

// Uses a child named "Blacksmith" if the holder has one, else creates it. If the scene cannot be
// made, `figure` stays null and the panel works without him: the other methods test for null, and
// a strike then runs on a timer.
void ForgeWorkshop::_setup_figure() {
    figure = figure_holder->find_child("Blacksmith", false);
    if (figure == nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(BLACKSMITH_SCENE);
        if (!made) return;
        made->set_name("Blacksmith");
        // Half the holder's width of 44, and 4 units above its lower edge.
        if (auto* body = dynamic_cast<Node2D*>(made.get())) body->set_position({22, 40});
        figure = figure_holder->add_child(std::move(made));
    }
    // A mere figure: no interaction, no physics, no bubbles; it keeps breathing while the game is paused.
    figure->remove_from_group(GameGroups::INTERACTABLE);
    if (auto* body = dynamic_cast<CollisionObject2D*>(figure)) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
    figure->set_physics_process(false);
    figure->set_process_input(false);
    figure->set_process_unhandled_input(false);
    figure->set_process_mode(PROCESS_MODE_ALWAYS);
    if (auto* npc = dynamic_cast<Npc*>(figure)) {
        npc->set_can_interact(false);
        // At the forge he works: his idle and hammering sheet in place of the standing figure.
        if (Sprite2D* standing = npc->get_sprite(); standing != nullptr && figure_animation() == nullptr) {
            // The standing sprite is hidden only once the sheet has loaded; if loading fails he
            // stays visible and no AnimatedSprite2D is added here.
            if (Ref<SpriteFrames> frames = SpriteFrames::load_sheet(FIGURE_SHEET, nullptr, ArtUse::INTERFACE)) {
                // Placed beside the standing sprite under the same parent, so it shares that
                // parent's transform. `figure_animation` later finds it by its type.
                auto* sheet = standing->get_parent()->make_child<AnimatedSprite2D>();
                sheet->set_name("ForgeFigure");
                sheet->set_sprite_frames(frames);
                sheet->set_process_mode(PROCESS_MODE_ALWAYS);
                standing->hide();
            }
        }
        if (ChatBubble* bubble = npc->get_chat_bubble()) {
            bubble->hide();
            // Hiding alone would leave the bubble's own processing running, which could bring it
            // back.
            bubble->set_process_mode(PROCESS_MODE_DISABLED);
        }
    }
    if (Node* anchor = figure->find_child("BubbleAnchor", true))
        for (Node* child : anchor->get_children())
            if (auto* item = dynamic_cast<CanvasItem*>(child)) item->hide();
    if (AnimatedSprite2D* sheet = figure_animation(); sheet && sheet->get_sprite_frames()->has_animation("idle"))
        sheet->play("idle");
    // Physics parts are switched off in a deferred call, after the work now under way. The figure
    // may be freed before that, so the call holds it weakly.
    WeakRef<Node> weak(figure);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([weak] {
            if (Node* f = weak.get()) quiet_figure(f);
        });
}

// Null means either no figure or no animated sprite below him; `_on_hammer_pressed` then takes the
// timer instead.
AnimatedSprite2D* ForgeWorkshop::figure_animation() const {
    return figure != nullptr ? figure->find_child_of_type<AnimatedSprite2D>(true) : nullptr;
}

void ForgeWorkshop::_layout() {
    const Vector2 size = UiKit::fit_modal_panel(this, panel, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN);
    (void)size;
}

// ================================================================================ open and close

void ForgeWorkshop::open(const std::shared_ptr<InventoryData>& backpack) {
    // Given to the state first, since restoring a session and all the refreshes below read the
    // backpack from there.
    _state.set_inventory(backpack);
    // A second `open` without a `close` would otherwise leave the old connections in place and
    // handle each signal twice, perhaps for a different backpack.
    _coins_connection.disconnect();
    _inventory_connection.disconnect();
    if (PlayerManager* pm = autoload<PlayerManager>())
        _coins_connection = pm->coins_changed.connect([this](int64_t) { _apply_view(); }, this);
    if (backpack)
        _inventory_connection = backpack->inventory_updated.connect(
            [this](InventoryData*) {
                _refresh_owned_materials();
                // Cost colours and the start button depend on the backpack only while a new item
                // is being set up with a recipe chosen. In the other cases the material row is
                // enough.
                if (_state.phase() == ForgeWorkshopState::Phase::SETUP && !_state.reforge_mode() && _state.recipe()) {
                    _refresh_cost_display();
                    start_button->set_disabled(!_state.can_pay_recipe());
                }
            },
            this);
    // A forge still in memory comes first, then a saved session. Only when there is neither does
    // the panel begin in the setup phase, with reforge mode off and the choosers filled anew.
    if (_state.in_progress()) {
        // Resumed from memory: the status line keeps its last text.
        _apply_view();
    } else if (_state.try_restore_session()) {
        _apply_view();
    } else {
        _state.set_phase(ForgeWorkshopState::Phase::SETUP);
        _state.set_reforge_mode(false);
        _update_reforge_ui();
        _apply_view();
    }
    // Must be paired with the release in `close`, or the block would outlast the panel.
    ItemInfoPopup::set_overlay_input_block(this, true);
    // Fitted before it is shown, so the first visible frame has the right size.
    _layout();
    show();
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_forge_hammer_sfx();
}

// The cleanup runs even when the panel is already hidden, but `closed` is emitted only for a
// visible one. Calling it twice therefore tells listeners once.
void ForgeWorkshop::close() {
    if (guide_panel->is_visible()) guide_panel->close();
    ItemInfoPopup::hide();
    ItemInfoPopup::set_overlay_input_block(this, false);
    _coins_connection.disconnect();
    _inventory_connection.disconnect();
    _state.on_close();
    if (!is_visible()) return;
    hide();
    closed.emit();
}

// The session is saved before the base class takes the panel out of the tree. The base method has
// to be called by hand, because this override replaces it.
void ForgeWorkshop::_exit_tree() {
    _state.persist_session();
    Control::_exit_tree();
}

void ForgeWorkshop::_reset_session() { _state.reset_session(); }

// A visible setup view is rebuilt whole, which puts the item or slot choice back on its first
// entry. Otherwise only the counts are read again, and the start button too if a new forge is
// being set up behind a hidden panel.
void ForgeWorkshop::refresh_material_display() {
    if (is_visible() && _state.phase() == ForgeWorkshopState::Phase::SETUP) {
        _update_reforge_ui();
    } else if (_state.inventory()) {
        _refresh_owned_materials();
        if (_state.phase() == ForgeWorkshopState::Phase::SETUP && !_state.reforge_mode() && _state.recipe())
            start_button->set_disabled(!_state.can_pay_recipe());
    }
    _apply_view();
}

void ForgeWorkshop::_unhandled_input(InputEvent& event) {
    // While the guide or the dialog is open, the cancel key is left to them; otherwise one press
    // would close the workshop underneath as well.
    if (!is_visible() || guide_panel->is_visible() || confirm_dialog->is_visible()) return;
    if (event.is_action_pressed("ui_cancel")) {
        close();
        // Marks the press as used, so that no later handler acts on the same key.
        event.set_handled(true);
    }
}

// ================================================================================ the setup view

void ForgeWorkshop::_refresh_setup_ui() {
    int category = category_option->get_selected_id();
    // A negative id means nothing is selected, so the first category is taken; the tier gets the
    // same treatment below.
    if (category < 0) category = ForgeRecipe::WEAPON;
    int tier = tier_option->get_selected_id();
    // Weapons are looked up under IRON only, so the tier chooser is moved there and locked. Going
    // from ARMOR with GOLD to WEAPON gives IRON, and going back to ARMOR unlocks the chooser but
    // leaves it on IRON, as the earlier tier is not remembered.
    if (category == ForgeRecipe::WEAPON) {
        tier_option->select(tier_option->get_item_index(ForgeRecipe::IRON));
        tier = ForgeRecipe::IRON;
    }
    tier_option->set_disabled(category == ForgeRecipe::WEAPON);
    if (tier < 0) tier = ForgeRecipe::IRON;
    _listed_recipes = ForgeCatalog::get_recipes_for(category, tier);
    item_option->clear();
    // `_on_item_changed` uses the row number as an index into `_listed_recipes`, so the entries
    // must be added in the order of that vector.
    for (size_t i = 0; i < _listed_recipes.size(); ++i)
        OptionPopupUtil::add_entry(item_option, _listed_recipes[i]->display_name, int(i),
                                   _listed_recipes[i]->get_preview_texture());
    OptionPopupUtil::finalize_entries(item_option);
    if (_listed_recipes.empty()) {
        // Clears the earlier choice, so the state does not keep a recipe that is no longer in the
        // list.
        _state.choose_recipe(nullptr);
        _refresh_cost_display();
        start_button->set_disabled(true);
    } else {
        item_option->select(0);
        // Called directly so that the recipe, cost, start button and preview match the new list
        // before this method returns.
        _on_item_changed(0);
    }
    _refresh_owned_materials();
}

void ForgeWorkshop::_on_item_changed(int index) {
    // Anything outside the current list drops the recipe and locks the start button, which leaves
    // nothing to pay for or start.
    if (index < 0 || size_t(index) >= _listed_recipes.size()) {
        _state.choose_recipe(nullptr);
        start_button->set_disabled(true);
        _refresh_cost_display();
        return;
    }
    _state.choose_recipe(_listed_recipes[size_t(index)]);
    _refresh_cost_display();
    start_button->set_disabled(!_state.can_pay_recipe());
    _update_preview();
}

void ForgeWorkshop::_refresh_cost_display() {
    const ForgeRecipe* recipe = _state.recipe().get();
    if (recipe == nullptr) {
        cost_label->set_text(LocaleManager::tr("无可锻造配方"));
        // An empty list removes the icons of the previous recipe.
        _fill_icon_row(cost_icons, {}, true);
        return;
    }
    cost_label->set_text(LocaleManager::tr("消耗："));
    std::vector<std::pair<std::shared_ptr<ItemData>, int64_t>> entries;
    for (const ForgeInventoryUtil::CostEntry& e : ForgeInventoryUtil::get_recipe_cost_entries(recipe))
        entries.emplace_back(e.item, e.amount);
    _fill_icon_row(cost_icons, entries, true);
}

// Materials the player has none of are passed on with a count of 0, and `_fill_icon_row` leaves
// them out. Without a backpack the row is simply emptied.
void ForgeWorkshop::_refresh_owned_materials() {
    std::vector<std::pair<std::shared_ptr<ItemData>, int64_t>> entries;
    if (_state.inventory())
        for (const std::shared_ptr<ItemData>& item : ForgeInventoryUtil::get_owned_material_items())
            entries.emplace_back(item, ForgeInventoryUtil::count_item(_state.inventory(), item.get()));
    _fill_icon_row(owned_row, entries, false);
}

void ForgeWorkshop::_fill_icon_row(HBoxContainer* row,
                                   const std::vector<std::pair<std::shared_ptr<ItemData>, int64_t>>& entries,
                                   bool costs) {
    // The popup may be anchored to one of the icons that are about to be removed.
    ItemInfoPopup::hide();
    // The old icons go at the end of the frame (one may be sending the press that got us here).
    for (Node* child : row->get_children()) {
        // Hidden at once, because until they are freed the old icons would take up space beside
        // the new ones.
        if (auto* c = dynamic_cast<Control*>(child)) c->hide();
        if (!child->is_queued_for_deletion()) child->queue_free();
    }
    for (const auto& [item, amount] : entries) {
        if (!item || amount <= 0) continue;
        Color color = OWNED_COLOR;
        // Exactly enough counts as payable: for a cost of 5, owning 3 gives SHORT_COLOR and owning
        // 5 gives COST_COLOR. The number shown is the cost, not what the player owns.
        if (costs)
            color = ForgeInventoryUtil::count_item(_state.inventory(), item.get()) < amount ? SHORT_COLOR : COST_COLOR;
        auto* icon = row->make_child<ItemIconCount>();
        icon->setup(item, amount, color, costs ? COST_ICON_SIZE : ItemIconCount::DEFAULT_ICON_SIZE, ROW_FONT_SIZE);
        icon->info_requested.connect(
            [this](std::shared_ptr<ItemData> shown, Control* anchor) { ItemInfoPopup::toggle(this, shown, anchor); },
            this);
    }
}

void ForgeWorkshop::_on_reforge_mode_toggled() {
    // A running forge keeps the mode it was started in.
    if (_state.in_progress()) return;
    _state.set_reforge_mode(!_state.reforge_mode());
    _update_reforge_ui();
}

// Swaps the two sets of choosers and refills the one now shown. Both branches also refresh the
// material row and set the start button, so callers need not do either.
void ForgeWorkshop::_update_reforge_ui() {
    const bool reforge = _state.reforge_mode();
    for (Control* c :
         std::initializer_list<Control*>{category_option, tier_option, item_option, cost_label, cost_icons})
        c->set_visible(!reforge);
    reforge_label->set_visible(reforge);
    reforge_item_option->set_visible(reforge);
    reforge_toggle->set_text(LocaleManager::tr(reforge ? "锻造新装备" : "锻造已有装备"));
    if (reforge) {
        _refresh_reforge_item_option();
        // Also covers a missing backpack, where the list was only cleared and has no entries.
        start_button->set_disabled(reforge_item_option->get_item_count() == 0 ||
                                   reforge_item_option->get_selected() < 0);
        _refresh_owned_materials();
    } else {
        _refresh_setup_ui();
    }
}

void ForgeWorkshop::_refresh_reforge_item_option() {
    reforge_item_option->clear();
    if (!_state.inventory()) return;
    // The id of each entry is its backpack slot. If slots 2 and 7 are eligible they become rows 0
    // and 1 with ids 2 and 7, so choosing row 1 picks slot 7.
    for (int64_t idx : _state.eligible_reforge_slots()) {
        const SlotRef& slot = _state.inventory()->slot_datas[size_t(idx)];
        OptionPopupUtil::add_entry(reforge_item_option, ItemDisplay::get_slot_display_name(slot.get()), int(idx),
                                   ItemDisplay::get_texture(slot->get_item_data().get()));
    }
    OptionPopupUtil::finalize_entries(reforge_item_option);
    if (reforge_item_option->get_item_count() > 0) {
        reforge_item_option->select(0);
        _on_reforge_item_changed(0);
    } else {
        // With nothing to reforge, -1 replaces a slot chosen earlier.
        _state.choose_reforge_slot(-1);
    }
}

// Turns the row into its slot number, or -1 if the row does not exist. Whether the start button
// works depends on what the state then finds in that slot, not on the row alone.
void ForgeWorkshop::_on_reforge_item_changed(int index) {
    const int idx =
        index >= 0 && index < reforge_item_option->get_item_count() ? reforge_item_option->get_item_id(index) : -1;
    _state.choose_reforge_slot(idx);
    start_button->set_disabled(_state.reforge_source() == nullptr);
    _update_preview();
}

void ForgeWorkshop::_on_start_pressed() {
    const bool started = _state.reforge_mode() ? _state.start_reforge() : _state.start_new_forge();
    // A refused new forge gets its setup lists, costs and start button worked out again, as they
    // no longer match what the state allowed. The rebuild selects the first item of the list.
    if (!started && !_state.reforge_mode() && _state.recipe()) _refresh_setup_ui();
    _update_preview();
    _apply_view();
}

// ================================================================================ the forge view

void ForgeWorkshop::_on_hammer_pressed() {
    // A strike has two halves: `press_hammer` decides its kind now, and `finish_strike` receives
    // that same kind when the animation or the timer ends. NONE means no strike began, so nothing
    // may be scheduled.
    const ForgeWorkshopState::Strike kind = _state.press_hammer();
    if (kind == ForgeWorkshopState::Strike::NONE) return;
    // Captured by value in the callbacks, so the flag itself outlives the panel. For the timer it
    // is the only guard, since that connection names no owner.
    auto alive = _alive;
    // The strike lasts the blacksmith's "work"; without it 0.35 s. Both run while the game is paused.
    AnimatedSprite2D* sheet = figure_animation();
    if (sheet != nullptr && sheet->get_sprite_frames() && sheet->get_sprite_frames()->has_animation("work")) {
        sheet->play("work");
        WeakRef<AnimatedSprite2D> weak(sheet);
        // One shot, because each press connects anew; a lasting connection would finish later
        // strikes several times over. Going back to "idle" comes first, then the state is told.
        sheet->animation_finished.connect(
            [this, alive, kind, weak] {
                if (!*alive) return;
                if (AnimatedSprite2D* s = weak.get(); s && s->get_sprite_frames()->has_animation("idle"))
                    s->play("idle");
                _end_strike(kind);
            },
            this, CONNECT_ONE_SHOT);
        return;
    }
    SceneTree* tree = get_tree();
    // No timer can be made outside the tree, so the strike is finished at once and does not stay
    // open.
    if (tree == nullptr) {
        _end_strike(kind);
        return;
    }
    tree->create_timer(ForgeWorkshopState::STRIKE_WAIT_SEC, true)->timeout.connect([this, alive, kind] {
        if (*alive) _end_strike(kind);
    });
}

void ForgeWorkshop::_end_strike(ForgeWorkshopState::Strike kind) { _state.finish_strike(kind); }

void ForgeWorkshop::_on_quench_pressed() { _state.quench(); }

void ForgeWorkshop::_on_continue_pressed() { _state.continue_forging(); }

void ForgeWorkshop::_on_complete_pressed() {
    // A refusal leaves the panel as it is, with no closing timer started.
    if (!_state.complete()) return;
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    auto alive = _alive;
    // The player may close the panel during the wait, so it is closed only if it still exists and
    // is visible.
    tree->create_timer(ForgeWorkshopState::CLOSE_AFTER_COMPLETE_SEC, true)->timeout.connect([this, alive] {
        if (*alive && is_visible()) close();
    });
}

// Shares the dialog with the abandon question, so a `confirmed` signal from this notice also
// reaches `_on_abandon_confirmed`, where the state's answer decides what follows.
void ForgeWorkshop::_show_full_notice() {
    confirm_dialog->show_dialog("背包已满", "背包已满，装备无法归还！\n请先整理背包再放弃锻造。", "知道了", true, true);
}

// Only asks: the state says whether the press is ignored, answered with the full-backpack notice
// or put to the player. The forge is given up in `_on_abandon_confirmed`, and a cancelled dialog
// calls `cancel_abandon`.
void ForgeWorkshop::_on_abandon_pressed() {
    switch (_state.request_abandon()) {
    case ForgeWorkshopState::AbandonAsk::NONE: return;
    case ForgeWorkshopState::AbandonAsk::NOTICE_FULL: _show_full_notice(); return;
    case ForgeWorkshopState::AbandonAsk::CONFIRM:
        confirm_dialog->show_dialog("放弃锻造", "放弃锻造后材料与已付金币将不会退还，确定要放弃吗？", "确定放弃");
        return;
    }
}

void ForgeWorkshop::_on_abandon_confirmed() {
    // The state is asked again at this point, so the full-backpack answer has to be handled here
    // as well as at the first press.
    switch (_state.confirm_abandon()) {
    case ForgeWorkshopState::AbandonResult::NOTICE_FULL: _show_full_notice(); return;
    // Fills the choosers again, so that they match the backpack as it is after the forge was given
    // up.
    case ForgeWorkshopState::AbandonResult::DONE: _update_reforge_ui(); return;
    case ForgeWorkshopState::AbandonResult::NONE: return;
    }
}

// The item being reforged goes before the recipe. With neither, the last picture stays.
void ForgeWorkshop::_update_preview() {
    if (_state.reforge_mode() && _state.reforge_source()) {
        preview->set_texture(ItemDisplay::get_texture(_state.reforge_source().get()));
    } else if (_state.recipe()) {
        preview->set_texture(_state.recipe()->get_preview_texture());
    }
}

// Derives every visible part from the state and changes nothing in it, so it can run at any time
// and in any number, also while the panel is hidden. A new phase or button needs its visibility
// set here.
void ForgeWorkshop::_apply_view() {
    using Phase = ForgeWorkshopState::Phase;
    const Phase phase = _state.phase();
    const bool setup = phase == Phase::SETUP;
    setup_view->set_visible(setup);
    forge_view->set_visible(!setup);
    if (figure != nullptr)
        if (auto* item = dynamic_cast<CanvasItem*>(figure)) item->set_visible(!setup);
    // Texts built from the forge's state, built again in the new language when the language changes.
    LocaleText::bind(title_label, [this, setup] {
        // `setup` is captured by value, so the binding is made again on each call to follow the
        // phase. An empty title also falls back to the general one.
        const std::string title = _state.title();
        return setup || title.empty() ? LocaleManager::tr("锻造台") : title;
    });
    LocaleText::bind(status_label, [this] { return _state.status(); });
    // In the setup phase the strike and quality lines are hidden with their view, so they keep
    // their old bindings until a forge begins.
    if (!setup) {
        LocaleText::bind(strike_label, [this] { return _state.strike_line(); });
        LocaleText::bind(quality_label, [this] { return _state.quality_text(); });
        _update_preview();
    }
    hammer_button->set_visible(phase == Phase::FORGING);
    LocaleText::bind(hammer_button, [this] { return _state.hammer_text(); });
    // Visibility follows the phase, while the state may still lock the button inside it.
    hammer_button->set_disabled(!_state.hammer_enabled());
    quench_button->set_visible(_state.quench_shown());
    const bool offered = _state.completion_offered();
    complete_row->set_visible(offered);
    complete_button->set_visible(offered);
    complete_button->set_text(_state.complete_text());
    complete_button->set_disabled(!_state.complete_enabled());
    continue_button->set_visible(phase == Phase::POST_QUENCH);
    abandon_button->set_visible(!setup);
    abandon_button->set_disabled(!_state.abandon_enabled());
    // Through `_fill_icon_row` this also hides an open item popup, so any view update, even one
    // caused by a change of coins, closes it.
    _refresh_owned_materials();
}
