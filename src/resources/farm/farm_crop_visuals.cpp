/*
 * Finds the picture for a crop's growth stage in a fixed table and turns growth progress into a
 * stage number. The number from stage_from_progress is meant as the stage for get_stage_texture,
 * which looks up the path first and loads it only if the crop has a row.
 */
#include "src/resources/farm/farm_crop_visuals.hpp"

#include <algorithm>
#include <cmath>

namespace {
// The four paths match STAGE_COUNT. The lookup indexes up to STAGE_COUNT - 1, so the two must
// change together.
struct StageRow {
    const char* crop_id;
    const char* paths[4];
};
constexpr StageRow STAGES[] = {
    {"wheat",
     {"res://assets/Elements/Crops/wheat_01", "res://assets/Elements/Crops/wheat_02",
      "res://assets/Elements/Crops/wheat_03", "res://assets/Elements/Crops/wheat_04"}},
    {"potato",
     {"res://assets/Elements/Crops/potato_01", "res://assets/Elements/Crops/potato_02",
      "res://assets/Elements/Crops/potato_03", "res://assets/Elements/Crops/potato_04"}},
    {"carrot",
     {"res://assets/Elements/Crops/carrot_01", "res://assets/Elements/Crops/carrot_02",
      "res://assets/Elements/Crops/carrot_03", "res://assets/Elements/Crops/carrot_04"}},
    // Onions are drawn with the beetroot pictures, lettuce with the kale ones.
    {"onion",
     {"res://assets/Elements/Crops/beetroot_01", "res://assets/Elements/Crops/beetroot_02",
      "res://assets/Elements/Crops/beetroot_03", "res://assets/Elements/Crops/beetroot_04"}},
    {"tomato",
     {"res://assets/Elements/Crops/tomato_动画 1_0", "res://assets/Elements/Crops/tomato_动画 1_1",
      "res://assets/Elements/Crops/tomato_动画 1_2", "res://assets/Elements/Crops/tomato_动画 1_3"}},
    {"lettuce",
     {"res://assets/Elements/Crops/kale_01", "res://assets/Elements/Crops/kale_02",
      "res://assets/Elements/Crops/kale_03", "res://assets/Elements/Crops/kale_04"}},
};
} // namespace

Ref<Texture2D> FarmCropVisuals::get_soil_texture() { return TextureLoader::load(SOIL_TEXTURE); }

std::string FarmCropVisuals::get_stage_texture_path(const std::string& crop_id, int64_t stage) {
    // Stage 7 gives the last picture and -1 the first, so the index stays inside paths.
    const int64_t index = std::clamp<int64_t>(stage, 0, STAGE_COUNT - 1);
    for (const StageRow& row : STAGES)
        if (crop_id == row.crop_id) return row.paths[index];
    return "";
}

Ref<Texture2D> FarmCropVisuals::get_stage_texture(const std::string& crop_id, int64_t stage) {
    const std::string path = get_stage_texture_path(crop_id, stage);
    return path.empty() ? nullptr : TextureLoader::load(path);
}

int64_t FarmCropVisuals::stage_from_progress(double progress, bool ready) {
    if (ready) return STAGE_COUNT - 1;
    // NaN would pass through std::clamp, and casting it to an integer is undefined; infinities
    // also count as no progress.
    if (!std::isfinite(progress)) progress = 0.0;
    const double clamped = std::clamp(progress, 0.0, 1.0);
    // Progress 0.5 gives floor(1.5) = 1. Progress 1.0 gives 3, cut to 2, because the last picture
    // is kept for ready.
    return std::min<int64_t>(int64_t(std::floor(clamped * 3.0)), 2);
}
