#pragma once
// FarmCropVisuals: the soil under every plot, the four growth pictures of each crop and the rule that
// maps growth progress to the picture shown.

#include <cstdint>
#include <string>

#include "engine/render/texture.hpp"

class FarmCropVisuals {
public:
    FarmCropVisuals() = delete;
    static constexpr int64_t STAGE_COUNT = 4;
    static constexpr const char* SOIL_TEXTURE = "res://assets/Elements/Crops/soil_00";

    static Ref<Texture2D> get_soil_texture();
    // The crop's picture for `stage` (clamped to 0..3); null for a crop the table does not hold.
    static Ref<Texture2D> get_stage_texture(const std::string& crop_id, int64_t stage);
    // The path behind get_stage_texture; empty for an unknown crop.
    static std::string get_stage_texture_path(const std::string& crop_id, int64_t stage);
    // 3 when ready; otherwise floor(clamp(progress, 0, 1) * 3), at most 2.
    static int64_t stage_from_progress(double progress, bool ready);
};
