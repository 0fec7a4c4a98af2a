#pragma once
// ButcheryPanel (scene res://scenes/ui/butchery_panel/butchery_panel): the butchery station's panel, on its
// own layer (75) above the game, pausing it while open (a reason of the screen stack). Two tabs, fish and
// livestock: the candidates (fish from the backpack and every loaded fish barrel, adult animals of the
// farm), less what already waits or runs, each with its time and meat; a row queues one, "全部加入" all of
// them. Below, the running job with its progress (moved every frame) and what waits. The queue itself is
// the global ButcheryQueueManager, so the work goes on with the panel closed or the game paused.

#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"

class Button;
class InventoryData;
class Label;
class ProgressBar;
class VBoxContainer;

class ButcheryPanel : public Control {
    QM_CLASS(ButcheryPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/butchery_panel/butchery_panel";
    static constexpr int LAYER = 75;
    static constexpr const char* PAUSE_REASON = "butchery_panel";
    static constexpr const char* TITLE = "屠宰台";
    static constexpr const char* TAB_FISH = "鱼类";
    static constexpr const char* TAB_LIVESTOCK = "家畜";
    static constexpr const char* MSG_QUEUE_ONE = "加入队列";
    static constexpr const char* MSG_QUEUE_ALL = "全部加入";
    static constexpr const char* MSG_NOTHING = "没有可屠宰的对象";
    static constexpr const char* MSG_IDLE = "屠夫正在等待";
    static constexpr const char* MSG_WAITING = "排队中：%d";
    static constexpr const char* MSG_SECONDS = "%s秒";

    ButcheryPanel();
    void _ready() override;
    void _process(double delta) override;

    void open(const std::shared_ptr<InventoryData>& backpack);
    void close();
    Signal<> closed;

    void show_tab(bool livestock);
    bool is_livestock_tab() const { return _livestock_tab; }
    // What a row would queue (backpack and barrel fish, or adult animals), less what already waits or runs.
    std::vector<ButcheryQueueManager::Entry> candidates() const;
    void queue_index(int index);
    void queue_all();
    Label* get_job_label() const { return _job_label; }
    ProgressBar* get_job_progress() const { return _job_bar; }
    VBoxContainer* get_rows() const { return _rows; }

private:
    void _refresh();
    std::shared_ptr<InventoryData> _backpack;
    bool _livestock_tab = false;
    std::vector<ButcheryQueueManager::Entry> _shown;
    Control* _panel = nullptr;
    Button* _close = nullptr;
    Button* _fish_tab_button = nullptr;
    Button* _livestock_tab_button = nullptr;
    VBoxContainer* _rows = nullptr;
    Button* _all = nullptr;
    Label* _notice = nullptr;
    Label* _job_label = nullptr;
    ProgressBar* _job_bar = nullptr;
    Label* _waiting_label = nullptr;
};
