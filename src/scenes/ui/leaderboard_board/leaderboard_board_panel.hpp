#pragma once
// LeaderboardBoardPanel: a store board the game draws itself. The phone's store SDK shows its own board over
// the game when one is opened; a store that draws none (the stand-ins) answers the opening with the board's
// rows instead, and this panel shows them: the board's name, its rows best first ("1", the player's name,
// the score), or "暂无记录" when the board holds none, and a close button. Escape and the back button close
// it too.
//
// `open_board` is the one way the game opens a board: it asks the store (LeaderboardCatalog's rule) and,
// when the store answers with rows, shows them over `opener`.

#include <cstdint>
#include <string>
#include <vector>

#include "src/scenes/ui/screen_popup/screen_popup.hpp"

class Button;
class GridContainer;

class LeaderboardBoardPanel : public ScreenPopup {
    QM_CLASS(LeaderboardBoardPanel, ScreenPopup)
public:
    static constexpr const char* LAYER_NAME = "LeaderboardBoardLayer";
    static constexpr const char* MSG_NO_ENTRIES = "暂无记录";

    struct Row {
        std::string name;
        int64_t score = 0;
    };

    LeaderboardBoardPanel();

    // Opens `board_id` in the store; when the store answers with the board's rows, a panel titled `title`
    // (a translation key) shows them over `opener`. False when the board cannot be opened here (no store,
    // or not a platform with the store's boards): the caller says so.
    static bool open_board(Node* opener, const std::string& board_id, const std::string& title);
    // Shows `rows` under `title` over `opener`; null without an opener in a tree.
    static LeaderboardBoardPanel* show_rows(Node* opener, const std::string& title, const std::vector<Row>& rows);
    // The rows of a store's LEADERBOARD_ROWS reply for `board_id`; false when the reply is for another board
    // or unreadable.
    static bool parse_reply(const std::string& text, const std::string& board_id, std::vector<Row>* rows);

    void setup(const std::string& title, const std::vector<Row>& rows);
    void close();

    Button* get_close_button() const { return _close_button; }
    Label* get_title_label() const { return _title; }
    GridContainer* get_rows() const { return _rows; }
    // The "暂无记录" line, shown only for an empty board.
    Label* get_empty_label() const { return _empty; }

    void _ready() override;

protected:
    void _on_cancel_action() override { close(); }

private:
    Label* _title = nullptr;
    GridContainer* _rows = nullptr;
    Label* _empty = nullptr;
    Button* _close_button = nullptr;
};
