#pragma once
// LocaleManager: the global translation service (node "LocaleManager" under the root). Code passes each
// player-facing text in its source language (nearly always simplified Chinese) as the key; the service
// looks it up in the packaged table res://resources/i18n/translations.txt, one column per locale, with the
// fallback current locale -> "zh_CN" -> the key itself. Interface controls are translated by themselves
// when they join the tree and again when the locale changes; each keeps its source text in the metadata
// entry "i18n_src".

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

// A control with one translatable text (labels, buttons). Game-side controls may implement it directly.
class LocalizableTextControl {
public:
    virtual ~LocalizableTextControl() = default;
    virtual std::string get_text() const = 0;
    virtual void set_text(const std::string& text) = 0;
};

// A control holding a list of translatable texts (an option list's items, a tab container's titles).
class LocalizableListControl {
public:
    virtual ~LocalizableListControl() = default;
    virtual int get_localizable_item_count() const = 0;
    virtual std::string get_localizable_item_text(int index) const = 0;
    virtual void set_localizable_item_text(int index, const std::string& text) = 0;
};

// Tells the service how to read and write the texts of one family of controls. The toolkit's labels,
// rich-text labels, buttons, option lists and tab containers, and nodes implementing the two interfaces
// above, are always understood; other control families can add an adapter.
class LocaleControlAdapter {
public:
    enum class Kind { NONE, TEXT, LIST };
    virtual ~LocaleControlAdapter() = default;
    // Only a type test: it runs for every node that joins the tree.
    virtual Kind kind_of(Node* node) const = 0;
    virtual std::string get_text(Node* /*node*/) const { return ""; }
    virtual void set_text(Node* /*node*/, const std::string& /*text*/) const {}
    virtual int get_item_count(Node* /*node*/) const { return 0; }
    virtual std::string get_item_text(Node* /*node*/, int /*index*/) const { return ""; }
    virtual void set_item_text(Node* /*node*/, int /*index*/, const std::string& /*text*/) const {}
};

class LocaleManager : public Node {
    QM_CLASS(LocaleManager, Node)
public:
    static constexpr const char* NODE_NAME = "LocaleManager";
    static constexpr const char* CSV_PATH = "res://resources/i18n/translations.txt";
    static constexpr const char* DEFAULT_LOCALE = "zh_CN";
    // A control's source text; an empty mark means "never translate": the text is the code's own (a
    // number, a player's name, a status line) and no localisation or language change touches it.
    static constexpr const char* SOURCE_META = "i18n_src";
    // The locales in the order of the language list.
    static inline const std::vector<std::string> SUPPORTED_LOCALES = {"zh_CN", "zh_TW", "en"};
    // Locale code -> key -> text.
    using Table = std::unordered_map<std::string, std::string>;
    using Tables = std::unordered_map<std::string, Table>;

    // Loads the table at once, so translation works before the service joins the tree.
    explicit LocaleManager(const std::string& csv_path = CSV_PATH);
    ~LocaleManager() override;

    static const std::vector<std::string>& get_supported_locales();
    static std::string get_default_locale() { return DEFAULT_LOCALE; }
    // The table file's rows: header "key,zh_CN,zh_TW,en", "#" comments, quoted cells, "\n" for a line break.
    static Tables parse_table(std::string_view csv_text);

    std::string translate(const std::string& key) const;
    // The translation with its placeholders filled by TextFormat::fill ("{0}" rows and "%s"/"%d" rows).
    std::string translate_fmt(const std::string& key, const std::vector<std::string>& args) const;
    bool is_known_key(const std::string& key) const;
    const std::string& get_current_locale() const { return _current_locale; }
    std::string get_locale_display(const std::string& locale) const;
    void set_locale(const std::string& locale);
    // Every text of the table, locale by locale, as parse_table() gives them (made on the first call:
    // translating never needs it).
    const Tables& get_tables() const;
    // Calls `fn` with each key and its text in `locale`, for the rows that have that locale's cell.
    void for_each_text(const std::string& locale,
                       const std::function<void(std::string_view key, std::string_view text)>& fn) const;

    // Whether `node` carries the empty "never translate" mark.
    static bool is_never_translated(const Node* node);
    void localize_node(Node* node);
    void refresh_node(Node* node);
    void localize_tree(Node* root);
    void refresh_tree(Node* root);
    void localize_current_scene();

    // For code that cannot reach the service directly: the service under the root, else the key itself.
    static std::string tr(const std::string& key);
    static std::string tr_fmt(const std::string& key, const std::vector<std::string>& args);

    static void add_control_adapter(std::shared_ptr<const LocaleControlAdapter> adapter);
    static void clear_control_adapters(); // back to the built-in ones (tests)

    Signal<const std::string&> locale_changed;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    struct Access {
        const LocaleControlAdapter* adapter = nullptr;
        LocaleControlAdapter::Kind kind = LocaleControlAdapter::Kind::NONE;
    };
    static Access _access(Node* node);
    static void _for_each_control_by_kind(Node* root, const std::function<void(Node*)>& fn);
    void _on_node_added(Node* node);
    void _on_locale_changed();
    std::vector<std::string> _list_sources(Node* node) const;
    // Reads the table from the file's text, which is kept: a cell is a view into it, or into
    // `_rewritten` for the few cells whose quotes, blanks-only padding or "\n" had to be rewritten.
    // One index from key to row serves every locale, so a start builds no string per text.
    void _read_table(std::string text);
    int _column_of(const std::string& locale) const;
    // The text of `key` in `column`, or null when the row or its cell is missing.
    const std::string_view* _cell(int column, const std::string& key) const;

    std::string _text;
    std::deque<std::string> _rewritten;
    std::vector<std::string> _locales;                    // the header's locales, each once, in order
    std::unordered_map<std::string_view, uint32_t> _rows; // key -> row
    std::vector<std::string_view> _keys;                  // row -> key
    std::vector<std::string_view> _cells;                 // row * locales + column; no data: no cell
    int _current_column = -1;
    int _default_column = -1;
    mutable std::unique_ptr<Tables> _tables;
    std::string _current_locale = DEFAULT_LOCALE;
    Connection _node_added_connection;
};
