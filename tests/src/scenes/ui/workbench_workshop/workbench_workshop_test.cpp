// The workbench panel over the real workbench service: the summary, the upgrade rows (maxed, gated,
// bought with the panel open), the craft rows' disable reasons in their order, and the rebuilds that a
// craft's several inventory changes ask for, run once at the end of the frame.

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/workbench/workbench_craft_catalog.hpp"
#include "src/resources/workbench/workbench_manager.hpp"
#include "src/scenes/ui/workbench_workshop/workbench_workshop.hpp"
#include "tests/src/resources/farm/farm_test_support.hpp"

using namespace farm_test;
using Crafts = WorkbenchCraftCatalog;

namespace {
constexpr const char* DIAMOND = "res://resources/items/diamond";
constexpr const char* NANMU = "res://resources/items/rare/金丝楠木";
constexpr const char* ZITAN = "res://resources/items/rare/紫檀木";
constexpr const char* ILMENITE = "res://resources/items/rare/钛铁矿";
constexpr const char* NAMEPLATE = "res://resources/items/consumables/命名牌";

class BenchPanel : public FarmWorld {
protected:
    WorkbenchWorkshop* panel = nullptr;
    FakeLevel* level = nullptr;
    std::shared_ptr<InventoryData> warehouse;
    Vector2 saved_view;

    void SetUp() override {
        Time::use_virtual_clock(true);
        saved_view = Viewport::main().get_size();
        Viewport::main().set_size({480, 270});
        FarmWorld::SetUp();
        start(8, 32);
        level = tree->get_root()->add_child(std::make_unique<FakeLevel>());
        tree->get_root()->add_child(std::make_unique<WorkbenchManager>());
        warehouse = make_inventory(4);
        manager()->register_warehouse_inventory(warehouse);
        auto* ui = tree->get_root()->make_child<Control>();
        panel = ui->add_child(std::make_unique<WorkbenchWorkshop>());
        tree->step(1);
    }
    void TearDown() override {
        FarmWorld::TearDown();
        Viewport::main().set_size(Vector2i(int(saved_view.x), int(saved_view.y)));
    }
    WorkbenchManager* bench() const { return autoload<WorkbenchManager>(); }
    void save_record(const Json& record) {
        Json patch = Json::object();
        patch["workbench_data"] = record;
        manager()->merge_profile_and_save(patch);
    }
    static std::string text_of(Control* row, const char* name) {
        auto* label = dynamic_cast<Label*>(row->find_child(name));
        return label ? label->get_text() : "";
    }
    static Button* button_of(Control* row) { return dynamic_cast<Button*>(row->find_child("ActionButton")); }
    Control* recipe_row(const std::string& id) const {
        for (Control* row : panel->get_craft_rows())
            if (row->get_meta(WorkbenchWorkshop::RECIPE_ID_META).as_string() == id) return row;
        return nullptr;
    }
};

TEST_F(BenchPanel, UpgradeRowsAndTheSummaryFollowTheService) {
    level->level = 15;
    save_record(Json{{"ranch_tier", 12}});
    panel->open(backpack);
    ASSERT_EQ(panel->get_upgrade_rows().size(), 4u);
    EXPECT_EQ(panel->get_summary_label()->get_text(),
              "等级 15  |  种植箱 32 格  |  种植 +0%  |  鸡窝 +120%  |  养殖 +0%");
    Control* ranch = panel->get_upgrade_rows()[2];
    EXPECT_EQ(text_of(ranch, "Status"), "已满级：产蛋速度 +120%");
    EXPECT_EQ(button_of(ranch)->get_text(), "已满级");
    EXPECT_TRUE(button_of(ranch)->is_disabled());
    Control* box_row = panel->get_upgrade_rows()[0];
    EXPECT_EQ(text_of(box_row, "Status"), "当前：种植箱 32 格\n下一级：种植箱扩容 I（需等级 15）");
    EXPECT_TRUE(button_of(box_row)->is_disabled());
    // The price arrives while the panel is open: the button wakes; buying redraws the summary at once.
    put(backpack, 0, DIAMOND, 15);
    put(backpack, 1, ZITAN, 4);
    put(backpack, 2, NANMU, 2);
    backpack->inventory_updated.emit(backpack.get());
    tree->step(1);
    box_row = panel->get_upgrade_rows()[0];
    ASSERT_FALSE(button_of(box_row)->is_disabled());
    button_of(box_row)->pressed.emit();
    tree->step(1);
    EXPECT_EQ(bench()->box_tier, 1);
    EXPECT_EQ(box->get_slot_count(), 40);
    EXPECT_EQ(panel->get_summary_label()->get_text(),
              "等级 15  |  种植箱 40 格  |  种植 +0%  |  鸡窝 +120%  |  养殖 +0%");
    // A replaced profile shows on the next open.
    panel->close();
    save_record(Json{{"box_tier", 3}});
    panel->open(backpack);
    EXPECT_EQ(text_of(panel->get_upgrade_rows()[0], "Status").rfind("当前：种植箱 56 格", 0), 0u);
}

TEST_F(BenchPanel, CraftButtonsNameTheirFirstReason) {
    level->level = 19;
    panel->open(backpack);
    Control* chest = recipe_row("storage_chest");
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(text_of(chest, "Gate"), "需要等级 20（当前 19，未解锁）");
    EXPECT_EQ(panel->get_craft_disable_reason(Crafts::get_recipe_by_id("storage_chest").get()), "等级不足");
    EXPECT_EQ(button_of(chest)->get_text(), "制造");
    EXPECT_TRUE(button_of(chest)->is_disabled());
    // A recipe whose result is not packaged here stays listed, disabled, and never claims a full bag.
    for (const auto& recipe : Crafts::get_all_recipes()) EXPECT_NE(recipe_row(recipe->id), nullptr) << recipe->id;
    level->level = 50;
    panel->close();
    save_record(Json{{"craft_counts", {{"fish_barrel", 1}}}});
    panel->open(backpack);
    Control* barrel = recipe_row("fish_barrel");
    EXPECT_EQ(text_of(barrel, "Limit"), "制造进度 1/1（已达上限）");
    EXPECT_EQ(button_of(barrel)->get_text(), "已制造");
    EXPECT_TRUE(button_of(barrel)->is_disabled());
    // The nameplate: payable, but the backpack and the warehouse are full.
    put(box, 0, NANMU, 10);
    put(box, 1, ILMENITE, 5);
    for (int64_t i = 0; i < backpack->get_slot_count(); ++i) put(backpack, i, COAL, 1);
    for (int64_t i = 0; i < warehouse->get_slot_count(); ++i) put(warehouse, i, COAL, 1);
    panel->rebuild_now();
    Control* plate = recipe_row("nameplate");
    EXPECT_EQ(button_of(plate)->get_text(), "空间不足");
    EXPECT_TRUE(button_of(plate)->is_disabled());
}

TEST_F(BenchPanel, ACraftRebuildsOnceAtTheEndOfTheFrame) {
    put(box, 0, NANMU, 10);
    put(backpack, 0, ILMENITE, 5);
    panel->open(backpack);
    Button* craft = button_of(recipe_row("nameplate"));
    ASSERT_FALSE(craft->is_disabled());
    WeakRef<Button> pressed(craft);
    const int before = panel->get_rebuild_count();
    craft->pressed.emit();
    // Its own row is still there within the press; the list is rebuilt once, at the end of the frame.
    EXPECT_NE(pressed.get(), nullptr);
    EXPECT_EQ(panel->get_rebuild_count(), before);
    tree->step(1);
    EXPECT_EQ(panel->get_rebuild_count(), before + 1);
    EXPECT_EQ(count(backpack, NAMEPLATE), 1);
    EXPECT_EQ(panel->get_craft_rows().size(), Crafts::get_all_recipes().size());
    tree->step(1);
    EXPECT_EQ(pressed.get(), nullptr);
}
} // namespace
