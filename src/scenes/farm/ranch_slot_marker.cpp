/*
 * Shows one pen slot from the views FarmManager hands out and turns the player's interaction into
 * a collect or feed call. _ready, the farm_changed signal, the one-second timer and a successful
 * interact all end in refresh, which fetches a settled view and passes it to apply_view. There the
 * lid on repeated clucks is kept by comparing each view with the fed state of the one before.
 * Waiting eggs take precedence over feeding, both in interact and in the touch icon.
 */
#include "src/scenes/farm/ranch_slot_marker.hpp"

#include "engine/scene/animation_player.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/timer.hpp"
#include "src/resources/farm/farm_manager.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/ui/touch_buttons/mobile_interact_icon_util.hpp"

QM_REGISTER_SCENE(RanchSlotMarker::SCENE_PATH, RanchSlotMarker)

namespace {
// A looping clip through frames first .. first + 3 of the hen sheet (4 columns, rows idle and hunger).
std::shared_ptr<Animation> hen_clip(Sprite2D* hen, int first, double fps) {
    // At 3 fps the clip lasts 4 / 3 = 1.33 s with keys at 0, 0.33, 0.67 and 1.0 s, so the last
    // frame also holds for a third of a second before the loop. With first = 4 the frames are 4 to
    // 7, the second row.
    auto clip = std::make_shared<Animation>();
    clip->set_length(4.0 / fps);
    clip->set_loop_mode(Animation::LOOP_LINEAR);
    // Nearest interpolation keeps frame numbers whole between keys. The setter holds a bare
    // pointer, so the sprite has to live as long as the clip is played.
    const int track = clip->add_value_track(
        "Hen", "frame", [hen](const Variant& v) { hen->set_frame(int(v.as_int())); }, Animation::INTERPOLATION_NEAREST);
    for (int i = 0; i < 4; ++i) clip->insert_value_key(track, double(i) / fps, Variant(int64_t(first + i)));
    return clip;
}
} // namespace

RanchSlotMarker::RanchSlotMarker() {
    set_name("RanchSlotMarker");
    _hen = make_child<Sprite2D>();
    _hen->set_name("Hen");
    _hen->set_texture(TextureLoader::load(HEN_TEXTURE));
    _hen->set_hframes(4);
    _hen->set_vframes(2);
    _hen->set_offset({0.0f, -6.0f});
    _egg = make_child<Sprite2D>();
    _egg->set_name("EggIndicator");
    _egg->set_texture(TextureLoader::load(EGG_TEXTURE));
    _egg->set_position({7.0f, -14.0f});
    _egg->hide();
    _anim = make_child<AnimationPlayer>();
    _anim->set_name("AnimationPlayer");
    _anim->add_animation(ANIM_IDLE, hen_clip(_hen, 0, 3.0));
    _anim->add_animation(ANIM_HUNGER, hen_clip(_hen, 4, 5.0));
    _refresh_timer = make_child<Timer>();
    _refresh_timer->set_name("RefreshTimer");
    _refresh_timer->set_wait_time(1.0);
    _refresh_timer->set_autostart(true);
    _refresh_timer->timeout.connect([this] { refresh(); }, this);
}

void RanchSlotMarker::_ready() {
    FarmInteractable::_ready();
    if (auto* farm = autoload<FarmManager>()) _farm_link = farm->farm_changed.connect([this] { refresh(); }, this);
    refresh();
}

void RanchSlotMarker::_exit_tree() { _farm_link.disconnect(); }

void RanchSlotMarker::refresh() {
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    apply_view(farm->get_animal_slot_view(pen_id, slot_index, true));
}

void RanchSlotMarker::apply_view(const FarmPenSlotView& view) {
    // An invalid view changes nothing, _was_fed included, so the next valid view is compared with
    // the last valid one.
    if (!view.valid) return;
    // The first valid view just arms the sound. For the views hungry, fed, hungry, hungry: the
    // first arms silently, the second sets _was_fed, the third clucks, and the fourth stays silent
    // because _was_fed is false again.
    if (_hunger_sfx_armed && _was_fed && !view.fed) {
        // Counted before the audio lookup, so the count rises even without an AudioManager.
        ++_hunger_sounds;
        if (auto* audio = autoload<AudioManager>()) audio->play_chicken_hungry_sfx();
    } else {
        _hunger_sfx_armed = true;
    }
    _was_fed = view.fed;
    const char* wanted = view.fed ? ANIM_IDLE : ANIM_HUNGER;
    // Play is asked for on a change or when the player has stopped; the frequent refreshes leave a
    // running clip alone.
    if (_anim->get_current_animation() != wanted || !_anim->is_playing()) _anim->play(wanted);
    _egg->set_visible(view.pending_qty > 0);
}

void RanchSlotMarker::interact() {
    if (!can_interact) return;
    auto* farm = autoload<FarmManager>();
    if (farm == nullptr) return;
    const std::shared_ptr<InventoryData> backpack = _find_backpack();
    if (!backpack) {
        _warn("无法访问背包");
        return;
    }
    // This view settles first, so the choice between collecting and feeding rests on the current
    // state, not on the last refresh.
    const FarmPenSlotView view = farm->get_animal_slot_view(pen_id, slot_index, true);
    if (view.pending_qty > 0) {
        const std::string refused = farm->collect_animal_slot(pen_id, slot_index, backpack);
        // An empty string means success; any other text is the reason for refusal and is shown to
        // the player.
        if (!refused.empty()) {
            _warn(refused);
            return;
        }
        // The count after collecting is read without another settle. With 6 eggs before and 2
        // left, 4 were collected, and the player sees both the message for 4 and the warning for
        // 2.
        const int64_t left = farm->get_animal_slot_view(pen_id, slot_index, false).pending_qty;
        const int64_t collected = view.pending_qty - left;
        if (collected > 0) _info(TextFormat::fill(LocaleManager::tr("收取鸡蛋 x%d"), {std::to_string(collected)}));
        if (left > 0)
            _warn(
                TextFormat::fill(LocaleManager::tr("种植箱与背包空间不足，仍有 %d 个未收取"), {std::to_string(left)}));
        refresh();
        // Collecting ends the interaction, so a hen that is also hungry needs a second one to be
        // fed.
        return;
    }
    if (view.fed) return;
    const std::string refused = farm->feed_animal_slot(pen_id, slot_index, backpack);
    if (!refused.empty()) {
        _warn(refused);
        return;
    }
    _info("喂食成功");
    refresh();
}

Ref<Texture2D> RanchSlotMarker::get_mobile_interact_icon() const {
    auto* farm = autoload<FarmManager>();
    const Ref<Texture2D> hand = MobileInteractIconUtil::load_icon(MobileInteractIconUtil::HAND_ICON);
    if (farm == nullptr) return hand;
    // Asked every frame on a phone: the view does not settle (that would patch the profile each frame);
    // the marker's own refresh settles once a second.
    const FarmPenSlotView view = farm->get_animal_slot_view(pen_id, slot_index, false);
    if (view.pending_qty > 0) return hand;
    // With no eggs waiting the icon is the view's feed texture, or the hand when the view carries
    // none.
    return view.feed_texture ? view.feed_texture : hand;
}
