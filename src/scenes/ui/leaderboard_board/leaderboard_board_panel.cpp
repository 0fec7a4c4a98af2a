/*
 * Asks the store to open a board and, if the store replies with rows instead of drawing them,
 * shows those rows in a modal popup. open_board listens for the reply, parse_reply checks and
 * reads it, show_rows puts a new panel on the dialog layer, and setup fills it. The constructor
 * builds only the empty frame, so setup has to run before the panel has a title or rows. The reply
 * may come after the opener or the panel is gone, so the callbacks hold weak references.
 */
#include "src/scenes/ui/leaderboard_board/leaderboard_board_panel.hpp"

#include <memory>

#include "engine/core/json.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"
#include "platform/store/store_services.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"

namespace {
// A text of the code's own (a rank, a player's name, a score): never translated.
Label* plain_label(Node* parent, const std::string& text, HorizontalAlignment align) {
    auto* label = parent->make_child<Label>();
    label->set_meta(LocaleManager::SOURCE_META, std::string());
    label->set_text(text);
    label->set_horizontal_alignment(align);
    return label;
}

// A translated text that follows a language switch.
void set_source_text(Label* label, const std::string& key) {
    // The key is kept beside the shown text because a translated text could not be looked up again
    // in another language.
    label->set_meta(LocaleManager::SOURCE_META, key);
    label->set_text(LocaleManager::tr(key));
}
} // namespace

LeaderboardBoardPanel::LeaderboardBoardPanel() {
    set_name("LeaderboardBoardPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
    const UiKit::Modal modal = UiKit::modal(this);
    modal.panel->set_custom_minimum_size({180, 0});
    _keep_pointer_over(*modal.panel);
    VBoxContainer* column = UiKit::column(modal.panel, 5);
    _title = UiKit::title(column, "");
    _rows = column->make_child<GridContainer>();
    _rows->set_name("Rows");
    // Three columns match the three labels setup adds for a row; the grid wraps by count, so
    // adding or dropping a label there means changing this number too.
    _rows->set_columns(3);
    _rows->set_h_size_flags(SIZE_SHRINK_CENTER);
    _rows->add_theme_constant_override("h_separation", 10);
    _empty = UiKit::label(column, "", GameTheme::DIM_LABEL, "EmptyLabel");
    _empty->set_horizontal_alignment(HorizontalAlignment::CENTER);
    set_source_text(_empty, MSG_NO_ENTRIES);
    _empty->hide();
    HBoxContainer* row = UiKit::button_row(column);
    _close_button = UiKit::button(row, "CloseButton", "关闭");
    _close_button->pressed.connect([this] { close(); }, this);
}

void LeaderboardBoardPanel::_ready() { set_process_mode(PROCESS_MODE_ALWAYS); }

// Ranks follow the order of the rows as given: nothing is sorted here, and equal scores still get
// different ranks, so two rows of 500 at the top read 1 and 2. The grid and the empty line are
// switched together, so just one of them is visible.
void LeaderboardBoardPanel::setup(const std::string& title, const std::vector<Row>& rows) {
    set_source_text(_title, title);
    for (Node* old : _rows->get_children()) old->queue_free();
    int rank = 0;
    for (const Row& r : rows) {
        ++rank;
        plain_label(_rows, std::to_string(rank), HorizontalAlignment::RIGHT)->set_name("Rank" + std::to_string(rank));
        plain_label(_rows, r.name, HorizontalAlignment::LEFT)->set_name("Name" + std::to_string(rank));
        plain_label(_rows, std::to_string(r.score), HorizontalAlignment::RIGHT)
            ->set_name("Score" + std::to_string(rank));
    }
    _rows->set_visible(!rows.empty());
    _empty->set_visible(rows.empty());
    _close_button->grab_focus();
}

void LeaderboardBoardPanel::close() { _close(); }

LeaderboardBoardPanel* LeaderboardBoardPanel::show_rows(Node* opener, const std::string& title,
                                                        const std::vector<Row>& rows) {
    if (opener == nullptr || !opener->is_inside_tree()) return nullptr;
    auto made = std::make_unique<LeaderboardBoardPanel>();
    // Taken before the move below, which leaves the unique_ptr empty. The pointer is used again
    // only once the popup has opened.
    LeaderboardBoardPanel* panel = made.get();
    WeakRef<LeaderboardBoardPanel> weak(panel);
    ScreenStack::ScreenOptions options;
    options.on_back = [weak] {
        if (LeaderboardBoardPanel* p = weak.get()) p->close();
    };
    if (!ScreenStack::open_popup_for(opener, std::move(made), ScreenStack::Layer::DIALOGS, LAYER_NAME, &options))
        return nullptr;
    panel->setup(title, rows);
    ScreenStack::apply_process_always(panel);
    return panel;
}

// The rows are cleared only after the board id matches, so a false result leaves the caller's list
// untouched. A matching reply without a row array still counts as read and gives an empty board.
bool LeaderboardBoardPanel::parse_reply(const std::string& text, const std::string& board_id, std::vector<Row>* rows) {
    Json reply;
    if (!JsonUtil::parse(text, reply) || !reply.is_object()) return false;
    if (JsonUtil::get_string(reply, "id", "") != board_id) return false;
    rows->clear();
    auto list = reply.find("rows");
    if (list == reply.end() || !list->is_array()) return true;
    for (const Json& entry : *list) {
        // A skipped entry leaves no gap in the ranks: a valid row, a bare number and another valid
        // row show as 1 and 2.
        if (!entry.is_object()) continue;
        rows->push_back(Row{JsonUtil::get_string(entry, "name", ""), JsonUtil::get_int(entry, "score", 0)});
    }
    return true;
}

bool LeaderboardBoardPanel::open_board(Node* opener, const std::string& board_id, const std::string& title) {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    if (!store->is_plugin_present() || !LeaderboardCatalog::can_open()) return false;
    // A store that draws its own board sends nothing; one that does not answers with the rows, shown here.
    WeakRef<Node> weak(opener);
    // Shared because the handler needs its own connection to disconnect it, and that connection
    // exists only once connect has returned. Connecting before the board is opened also catches a
    // reply sent during the opening call.
    auto answer = std::make_shared<Connection>();
    *answer = store->leaderboard_reply.connect(
        [weak, board_id, title, answer](int code, const std::string& text) {
            std::vector<Row> rows;
            // A reply of another kind or for another board is passed over and the listener stays
            // connected, still waiting for its own.
            if (code != StoreReplyCode::LEADERBOARD_ROWS || !parse_reply(text, board_id, &rows)) return;
            answer->disconnect();
            if (Node* at = weak.get()) show_rows(at, title, rows);
        },
        opener);
    // Without this disconnect a refused opening would leave a listener behind, and a later reply
    // for the same board would bring up an extra panel.
    if (!LeaderboardCatalog::open_leaderboard(board_id)) {
        answer->disconnect();
        return false;
    }
    return true;
}
