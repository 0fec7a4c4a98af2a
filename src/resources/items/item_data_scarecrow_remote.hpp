#pragma once
// The scarecrow remote: a tool that sets the training dummies' target health for good. Its use opens an
// action list of five values over the running scene; the chosen one is saved and applied at once to every
// dummy present (dummies that come later read the saved value themselves).

#include <array>
#include <cstdint>
#include <string>

#include "src/resources/items/item_data.hpp"

class ItemDataScarecrowRemote : public ItemData {
    QM_CLASS(ItemDataScarecrowRemote, ItemData)
    QM_ITEM_CLONE(ItemDataScarecrowRemote)

public:
    struct HpOption {
        const char* label;
        int64_t value;
    };
    static constexpr std::array<HpOption, 5> HP_OPTIONS = {{{"100万", 1000000LL},
                                                            {"1000万", 10000000LL},
                                                            {"1亿", 100000000LL},
                                                            {"10亿", 1000000000LL},
                                                            {"100亿", 10000000000LL}}};
    static constexpr const char* MSG_SET = "稻草人血量已设为 %s（永久生效）";
    static constexpr double TOAST_SEC = 2.6;

    // "N亿" from 100000000, "N万" from 10000, else the digits.
    static std::string short_health(int64_t value);
    // Saves the value, applies it to the dummies present and confirms it.
    static void choose(int64_t value);
    void use(ItemUseTarget* target) override;
};
