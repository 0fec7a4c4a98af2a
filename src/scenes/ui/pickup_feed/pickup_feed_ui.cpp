/*
 * Turns pickups and notices into short-lived rows in a vertical list. The static calls check the
 * setting, find a live feed through `resolve_active` and pass the report to `push_pickup` or
 * `push_text`. Those make room first, then `make_row` builds the row and `_add_row` gives it a
 * tween that ends in `_remove_entry`. `_entries` holds the rows that count towards the limit,
 * oldest first, while `_list` owns the controls. A check made each frame hides the whole feed
 * where it would cover an open panel.
 */
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/keep_clear.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/entities/pick_up_object/pickup_visuals.hpp"

QM_REGISTER_SCENE(PickupFeedUi::SCENE_PATH, PickupFeedUi)

namespace {
// The feed that last started or was last found; a weak reference, so a freed feed is never kept.
WeakRef<PickupFeedUi> g_active;

// Without a settings service the feed counts as enabled.
bool feed_enabled() {
    GameSettings* settings = autoload<GameSettings>();
    return settings == nullptr || settings->is_pickup_feed_enabled();
}

// The null test comes first because the coin test receives the raw pointer. Quantities of zero or
// less are not reported.
bool reportable(const std::shared_ptr<ItemData>& item, int64_t quantity) {
    return item != nullptr && quantity >= 1 && !ItemData::is_coin_currency(item.get());
}

struct RowLook {
    Color text, bg, border;
};
const RowLook ITEM_LOOK{Color(0.92f, 0.94f, 0.98f, 1.0f), Color(0.08f, 0.085f, 0.1f, 0.82f),
                        Color(0.42f, 0.44f, 0.52f, 0.75f)};
const RowLook TEXT_LOOK{Color(0.99f, 0.74f, 0.4f, 1.0f), Color(0.12f, 0.07f, 0.05f, 0.85f),
                        Color(0.8f, 0.46f, 0.22f, 0.85f)};

// Returns a row that nobody owns yet. The caller must take it over at once, as `_add_row` does in
// its first statement, or it leaks.
Control* make_row(const RowLook& look, const Ref<Texture2D>& icon, const std::string& text, bool translate) {
    auto row = std::make_unique<PanelContainer>();
    row->set_name("Entry");
    row->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    auto box = UiStyle::box(look.bg, look.border, 1, 4, 0.0f, 0.0f);
    box->set_content_margin(Control::SIDE_LEFT, 6);
    box->set_content_margin(Control::SIDE_TOP, 2);
    box->set_content_margin(Control::SIDE_RIGHT, 8);
    box->set_content_margin(Control::SIDE_BOTTOM, 2);
    row->add_theme_stylebox_override("panel", box);
    auto* h = row->make_child<HBoxContainer>();
    h->set_name("Content");
    h->set_separation(4);
    h->set_alignment(BoxContainer::ALIGNMENT_CENTER);
    h->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    if (icon) {
        auto* rect = h->make_child<TextureRect>();
        rect->set_name("Icon");
        rect->set_texture(icon);
        rect->set_custom_minimum_size({float(PickupFeedUi::ICON_SIZE), float(PickupFeedUi::ICON_SIZE)});
        // The texture's own size is left out of the layout, so a larger or smaller icon still fits
        // the 16x16 minimum with its proportions kept.
        rect->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
        rect->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
        rect->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    }
    auto* label = h->make_child<Label>(text);
    label->set_name("Text");
    label->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    // Item rows carry a name already in the player's language; notices may be table keys, which the
    // translator turns into the current language as the row enters the screen.
    if (!translate) label->set_meta("i18n_src", std::string());
    label->add_theme_font_size_override("font_size", 10);
    label->add_theme_color_override("font_color", look.text);
    return row.release();
}
} // namespace

PickupFeedUi::PickupFeedUi() {
    set_name("PickupFeedUi");
    GameTheme::apply(this);
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    // Rows must go on fading and expiring while the game is paused; the tween in `_add_row` needs
    // its own pause setting as well.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_z_index(DRAW_ORDER);
    _list = make_child<VBoxContainer>();
    _list->set_name("EntryList");
    _list->set_separation(2);
    _list->set_mouse_filter(MOUSE_FILTER_IGNORE);
    // The feed draws over the level's HUD; where its rows would cover an open panel's box (the backpack, a
    // question) it fades out of the way until the panel closes.
    KeepClear::watch_every_frame(this, [this] {
        // An empty list covers nothing, so the feed returns to full opacity even when its place
        // lies over an open box.
        const bool covers =
            _list->get_child_count() > 0 && KeepClear::meets_any(_list->get_global_rect(), KeepClear::open_boxes(this));
        Color m = get_modulate();
        const float want = covers ? 0.0f : 1.0f;
        // Only 0 and 1 are written here, so the exact comparison works and the colour is set only
        // on a change. This alpha belongs to the feed, apart from the rows' own fades: rows keep
        // ageing while hidden and may expire unseen.
        if (m.a != want) {
            m.a = want;
            set_modulate(m);
        }
    });
}

void PickupFeedUi::_enter_tree() {
    Control::_enter_tree();
    add_to_group(GameGroups::PICKUP_FEED_UI);
    // The feed that entered the tree last becomes the one that receives reports.
    g_active = WeakRef<PickupFeedUi>(this);
}

void PickupFeedUi::_exit_tree() {
    // Cleared only if it still points here, so an old feed that leaves late does not unset its
    // successor.
    if (g_active.get() == this) g_active = WeakRef<PickupFeedUi>();
    // The tweens are stopped before the entries go, so none runs on towards a removal callback for
    // a list that has been emptied.
    for (Entry& e : _entries)
        if (e.tween) e.tween->kill();
    _entries.clear();
    Control::_exit_tree();
}

// Tries the remembered feed first and searches the group only when that one is gone, outside the
// tree or about to be freed. A feed found by the search is remembered for the next call.
PickupFeedUi* PickupFeedUi::resolve_active() {
    if (PickupFeedUi* f = g_active.get(); f != nullptr && f->is_inside_tree() && !f->is_queued_for_deletion()) return f;
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    for (Node* n : tree->get_nodes_in_group(GameGroups::PICKUP_FEED_UI))
        if (auto* f = dynamic_cast<PickupFeedUi*>(n); f != nullptr && !f->is_queued_for_deletion()) {
            g_active = WeakRef<PickupFeedUi>(f);
            return f;
        }
    return nullptr;
}

// The node only has to be alive; nothing is read from it, and the report goes to the active feed
// whatever scene the node is in.
void PickupFeedUi::notify_from_node(Node* node, const std::shared_ptr<ItemData>& item_data, int64_t quantity) {
    if (node == nullptr || !is_instance_valid(node) || !reportable(item_data, quantity)) return;
    if (!feed_enabled()) return;
    if (PickupFeedUi* feed = resolve_active()) feed->push_pickup(item_data, quantity);
}

void PickupFeedUi::notify_text(const std::string& text) {
    if (text.empty()) return;
    // A notice still has to reach the player when the feed is off, unlike a pickup, so it becomes
    // a toast.
    if (!feed_enabled()) {
        GameNotificationHub::toast(text, GameNotificationHub::WARNING, NOTICE_TOAST_SEC);
        return;
    }
    if (PickupFeedUi* feed = resolve_active()) feed->push_text(text);
}

void PickupFeedUi::push_pickup(const std::shared_ptr<ItemData>& item_data, int64_t quantity) {
    // Checked again because this can be called directly on a feed, without `notify_from_node`.
    if (!reportable(item_data, quantity) || !feed_enabled()) return;
    // Room is made before the row is added: with five rows the oldest goes, and the new one brings
    // the count back to five. Two pickups of the same item give two rows; they are not merged.
    _make_room();
    std::string name = ItemServices::gear().get_item_name(*item_data);
    // One pass: a player-typed name holding "%d" keeps it.
    if (quantity > 1) name = LocaleManager::tr_fmt("%s x%d", {name, std::to_string(quantity)});
    _add_row(make_row(ITEM_LOOK, PickupVisuals::icon_texture(item_data.get()), name, false));
}

// Does not look at the setting; `notify_text` has already chosen between feed and toast.
void PickupFeedUi::push_text(const std::string& text) {
    if (text.empty()) return;
    _make_room();
    _add_row(make_row(TEXT_LOOK, nullptr, text, true));
}

void PickupFeedUi::_make_room() {
    while (int(_entries.size()) >= MAX_VISIBLE) _remove_entry(_entries.front().row);
}

void PickupFeedUi::_add_row(Control* raw) {
    std::unique_ptr<Control> row(raw);
    if (_list == nullptr) return; // no list: nothing shown (older rows were still pushed out)
    Control* added = _list->add_child(std::move(row));
    // Starts transparent, so the row does not flash at full opacity before the tween's first step.
    Color c = added->get_modulate();
    c.a = 0.0f;
    added->set_modulate(c);
    WeakRef<Control> weak(added);
    // Holds the row weakly, since it can be pushed out and freed before its fade is over.
    auto alpha = [weak](double a) {
        if (Control* r = weak.get()) {
            Color m = r->get_modulate();
            m.a = float(a);
            r->set_modulate(m);
        }
    };
    Ref<Tween> tween = added->create_tween();
    tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    // The steps run one after another: 0.12 s in, 2.2 s shown and 0.28 s out, so a row that is not
    // pushed out lives for 2.6 s.
    tween->tween_method<double>(alpha, 0.0, 1.0, FADE_IN_SEC);
    tween->tween_interval(ENTRY_LIFETIME_SEC);
    tween->tween_method<double>(alpha, 1.0, 0.0, FADE_OUT_SEC);
    WeakRef<PickupFeedUi> self(this);
    // Both sides are weak. If the row is already gone, `_remove_entry` gets null, which matches no
    // entry, and nothing happens.
    tween->tween_callback([self, weak] {
        if (PickupFeedUi* f = self.get()) f->_remove_entry(weak.get());
    });
    _entries.push_back({added, tween});
}

void PickupFeedUi::_remove_entry(Control* row) {
    for (size_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].row != row) continue;
        // The copy keeps the tween referenced after the erase, which matters when this call comes
        // from that tween's own callback. Returning right after the erase also means the shifted
        // indices are never used.
        Entry e = _entries[i];
        _entries.erase(_entries.begin() + long(i));
        if (e.tween) e.tween->kill();
        // Deferred, so the row is not destroyed in the middle of its own tween. Until then it is
        // still a child of `_list` but no longer counts in `_entries`.
        if (row != nullptr && is_instance_valid(row)) row->queue_free();
        return;
    }
}

// An index outside the list, or a row without a text label, gives an empty string.
std::string PickupFeedUi::get_entry_text(int index) const {
    if (index < 0 || index >= int(_entries.size())) return "";
    if (auto* label = dynamic_cast<Label*>(_entries[size_t(index)].row->find_child("Text", true)))
        return label->get_text();
    return "";
}
