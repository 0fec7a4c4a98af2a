#include "src/resources/services/locale_manager.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <typeinfo>
#include <unordered_set>

#include "engine/core/deferred.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "engine/ui/text_filter.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/locale_text.hpp"
#include "src/resources/services/text_format.hpp"

namespace {

// Nodes that implement the two interfaces themselves.
class InterfaceAdapter : public LocaleControlAdapter {
public:
    Kind kind_of(Node* node) const override {
        if (dynamic_cast<LocalizableListControl*>(node)) return Kind::LIST;
        if (dynamic_cast<LocalizableTextControl*>(node)) return Kind::TEXT;
        return Kind::NONE;
    }
    std::string get_text(Node* node) const override {
        auto* c = dynamic_cast<LocalizableTextControl*>(node);
        return c ? c->get_text() : "";
    }
    void set_text(Node* node, const std::string& text) const override {
        if (auto* c = dynamic_cast<LocalizableTextControl*>(node)) c->set_text(text);
    }
    int get_item_count(Node* node) const override {
        auto* c = dynamic_cast<LocalizableListControl*>(node);
        return c ? c->get_localizable_item_count() : 0;
    }
    std::string get_item_text(Node* node, int index) const override {
        auto* c = dynamic_cast<LocalizableListControl*>(node);
        return c ? c->get_localizable_item_text(index) : "";
    }
    void set_item_text(Node* node, int index, const std::string& text) const override {
        if (auto* c = dynamic_cast<LocalizableListControl*>(node)) c->set_localizable_item_text(index, text);
    }
};

// The interface toolkit's controls: labels, rich-text labels and buttons of every kind carry one text;
// option lists carry their items and tab containers their titles. A text field's one translatable text
// is its placeholder; what the player typed is left alone.
class ToolkitAdapter : public LocaleControlAdapter {
public:
    Kind kind_of(Node* node) const override {
        if (dynamic_cast<OptionButton*>(node) || dynamic_cast<TabContainer*>(node)) return Kind::LIST;
        if (dynamic_cast<Label*>(node) || dynamic_cast<RichTextLabel*>(node) || dynamic_cast<Button*>(node) ||
            dynamic_cast<LineEdit*>(node)) {
            return Kind::TEXT;
        }
        return Kind::NONE;
    }
    std::string get_text(Node* node) const override {
        if (auto* l = dynamic_cast<Label*>(node)) return l->get_text();
        if (auto* r = dynamic_cast<RichTextLabel*>(node)) return r->get_text();
        if (auto* b = dynamic_cast<Button*>(node)) return b->get_text();
        if (auto* e = dynamic_cast<LineEdit*>(node)) return e->get_placeholder();
        return "";
    }
    void set_text(Node* node, const std::string& text) const override {
        if (auto* l = dynamic_cast<Label*>(node))
            l->set_text(text);
        else if (auto* r = dynamic_cast<RichTextLabel*>(node))
            r->set_text(text);
        else if (auto* b = dynamic_cast<Button*>(node))
            b->set_text(text);
        else if (auto* e = dynamic_cast<LineEdit*>(node))
            e->set_placeholder(text);
    }
    int get_item_count(Node* node) const override {
        if (auto* o = dynamic_cast<OptionButton*>(node)) return o->get_item_count();
        if (auto* t = dynamic_cast<TabContainer*>(node)) return t->get_tab_count();
        return 0;
    }
    std::string get_item_text(Node* node, int index) const override {
        if (auto* o = dynamic_cast<OptionButton*>(node)) return o->get_item_text(index);
        if (auto* t = dynamic_cast<TabContainer*>(node)) return t->get_tab_title(index);
        return "";
    }
    void set_item_text(Node* node, int index, const std::string& text) const override {
        if (auto* o = dynamic_cast<OptionButton*>(node))
            o->set_item_text(index, text);
        else if (auto* t = dynamic_cast<TabContainer*>(node))
            t->set_tab_title(index, text);
    }
};

constexpr size_t BUILT_IN_ADAPTERS = 2;

// The classes the built-in adapters have answered NONE for. Their answer depends on a node's class
// alone, and every node entering the tree is asked (a streamed forest brings thousands a frame, and a
// cast to each control class costs far more than one look here); an adapter added later may look at
// more than the class, so the classes are remembered only while the built-in adapters are all there are.
std::unordered_set<const std::type_info*>& untranslated_classes() {
    static std::unordered_set<const std::type_info*> classes;
    return classes;
}

std::vector<std::shared_ptr<const LocaleControlAdapter>>& adapters() {
    static std::vector<std::shared_ptr<const LocaleControlAdapter>> list = {std::make_shared<InterfaceAdapter>(),
                                                                            std::make_shared<ToolkitAdapter>()};
    return list;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Strips blanks, drops one pair of surrounding quotes, and turns backslash-n into a line break; into
// `out`, whose memory is reused.
void clean_cell(std::string_view cell, std::string& out) {
    while (!cell.empty() && is_blank(cell.front())) cell.remove_prefix(1);
    while (!cell.empty() && is_blank(cell.back())) cell.remove_suffix(1);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = cell.substr(1, cell.size() - 2);
    out.clear();
    out.reserve(cell.size());
    size_t from = 0; // the start of the stretch not yet copied
    for (size_t i = 0; i + 1 < cell.size(); ++i) {
        if (cell[i] == '\\' && cell[i + 1] == 'n') {
            out.append(cell.substr(from, i - from));
            out.push_back('\n');
            from = ++i + 1;
        }
    }
    out.append(cell.substr(from));
}

std::string clean_cell(std::string_view cell) {
    std::string out;
    clean_cell(cell, out);
    return out;
}

// Splits one line at commas outside quoted stretches into the first cells of `cells` (kept from line to
// line with their memory) and answers how many. Quote characters stay in the cells; a doubled quote
// inside a stretch gives one quote.
size_t split_cells(std::string_view line, std::vector<std::string>& cells) {
    size_t count = 0;
    const auto next = [&]() -> std::string& {
        if (count == cells.size()) cells.emplace_back();
        std::string& cell = cells[count++];
        cell.clear();
        return cell;
    };
    std::string* current = &next();
    bool quoted = false;
    size_t from = 0; // the start of the stretch of plain characters not yet copied
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                current->append(line.substr(from, i + 1 - from));
                if (i + 1 < line.size() && line[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
                from = i + 1;
            }
        } else if (c == ',') {
            current->append(line.substr(from, i - from));
            current = &next();
            from = i + 1;
        } else if (c == '"') {
            quoted = true;
        }
    }
    current->append(line.substr(from));
    return count;
}

// What the service keeps of the texts handed to controls: the texts bound to a control (built again at
// every change of locale), the current locale's translations back to their keys, and the control the
// service is setting a text on itself (which the filter lets through as it comes).
struct HandedTexts {
    struct Binding {
        WeakRef<Control> control;
        std::function<std::string()> make;
    };
    std::unordered_map<ObjectID, Binding, ObjectIDHash> bindings;
    // Views into the table of `sources_owner`, which lets them go when it is destroyed.
    std::unordered_map<std::string_view, std::string_view> sources;
    std::string sources_locale;
    const LocaleManager* sources_owner = nullptr;
    const Node* applying = nullptr;
};

// The service in the tree and its texts. The toolkit's text filter is a process-wide slot (the engine
// must not see the service), so the service that installs it is the one it speaks for.
struct ActiveService {
    WeakRef<LocaleManager> manager;
    HandedTexts texts;
};
ActiveService& active() {
    static ActiveService service;
    return service;
}
LocaleManager* active_manager() { return active().manager.get(); }
HandedTexts& handed() { return active().texts; }

struct Adapted {
    const LocaleControlAdapter* adapter = nullptr;
    LocaleControlAdapter::Kind kind = LocaleControlAdapter::Kind::NONE;
};
// The first adapter that understands `node` (as the service's own look-up does).
Adapted access_of(Node* node) {
    if (!node) return {};
    for (const auto& adapter : adapters()) {
        const LocaleControlAdapter::Kind kind = adapter->kind_of(node);
        if (kind != LocaleControlAdapter::Kind::NONE) return {adapter.get(), kind};
    }
    return {};
}

std::string filter_handed_text(Control* control, const std::string& text);
void apply_bindings();

// Sets `text` through `adapter` without the filter taking it for a text handed by code.
void set_own_text(Node* node, const LocaleControlAdapter* adapter, const std::string& text) {
    HandedTexts& h = handed();
    const Node* before = h.applying;
    h.applying = node;
    adapter->set_text(node, text);
    h.applying = before;
}

// A text worth looking up: it holds a letter or a character outside ASCII (counts, "x2", "+" are not).
bool has_words(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80 || std::isalpha(c)) return true;
    return false;
}

// The key whose translation in `manager`'s current locale is `text` (empty: none).
std::string source_of(const LocaleManager& manager, const std::string& text) {
    HandedTexts& h = handed();
    if (h.sources_owner != &manager || h.sources_locale != manager.get_current_locale()) {
        h.sources.clear();
        h.sources_owner = &manager;
        h.sources_locale = manager.get_current_locale();
        manager.for_each_text(h.sources_locale, [&h](std::string_view key, std::string_view shown) {
            if (shown.empty()) return;
            // Two keys with one translation: the smaller key, so that the answer never depends on
            // the table's order.
            auto [it, added] = h.sources.try_emplace(shown, key);
            if (!added && key < it->second) it->second = key;
        });
    }
    auto it = h.sources.find(text);
    return it == h.sources.end() ? std::string() : std::string(it->second);
}

std::string meta_text(const Variant& v) { return v.is<std::string>() ? v.get<std::string>() : std::string(); }

} // namespace

LocaleManager::LocaleManager(const std::string& csv_path) {
    set_name(NODE_NAME);
    set_process_mode(PROCESS_MODE_ALWAYS);
    if (!FileAccess::exists(csv_path)) {
        push_warning("LocaleManager: 翻译文件缺失：" + csv_path);
    } else {
        std::string text;
        std::string error;
        if (!FileAccess::read_text(csv_path, text, &error)) {
            push_warning("LocaleManager: 无法读取翻译文件：" + csv_path + " (" + error + ")");
        } else {
            _read_table(std::move(text));
        }
    }
    _current_column = _column_of(_current_locale);
    _default_column = _column_of(DEFAULT_LOCALE);
    // Connected first, so controls are refreshed before any other listener of the change runs.
    locale_changed.connect([this](const std::string&) { _on_locale_changed(); }, this);
}

LocaleManager::~LocaleManager() {
    HandedTexts& h = handed();
    if (h.sources_owner == this) {
        h.sources.clear();
        h.sources_owner = nullptr;
    }
}

// The same rules as parse_table(), read in place: a line without quotes or carriage returns (nearly
// all of them) is cut at its commas into views of the kept text; the others go through parse_table()'s
// own cell rules into rewritten copies.
void LocaleManager::_read_table(std::string text) {
    _text = std::move(text);
    const std::string_view csv_text(_text);
    const size_t rows = size_t(std::count(csv_text.begin(), csv_text.end(), '\n')) + 1;
    _rows.reserve(rows);
    _keys.reserve(rows);
    std::vector<int> columns; // the locale of each column after the key's
    std::vector<std::string> cells;
    std::vector<std::string_view> views;
    // A cell as clean_cell() leaves it: a view when only blanks go, else a rewritten copy.
    const auto clean_view = [this](std::string_view cell) -> std::string_view {
        std::string_view trimmed = cell;
        while (!trimmed.empty() && is_blank(trimmed.front())) trimmed.remove_prefix(1);
        while (!trimmed.empty() && is_blank(trimmed.back())) trimmed.remove_suffix(1);
        if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
            trimmed = trimmed.substr(1, trimmed.size() - 2);
        if (std::memchr(trimmed.data(), '\\', trimmed.size()) == nullptr) return trimmed;
        std::string& out = _rewritten.emplace_back();
        clean_cell(cell, out);
        return out;
    };
    bool header_seen = false;
    size_t start = 0;
    while (start <= csv_text.size()) {
        size_t end = csv_text.find('\n', start);
        if (end == std::string_view::npos) end = csv_text.size();
        std::string_view line = csv_text.substr(start, end - start);
        start = end + 1;
        if (line.find('\r') != std::string_view::npos) {
            std::string& stripped = _rewritten.emplace_back(line);
            stripped.erase(std::remove(stripped.begin(), stripped.end(), '\r'), stripped.end());
            line = stripped;
        }
        if (!header_seen) {
            header_seen = true;
            const size_t count = split_cells(line, cells);
            for (size_t i = 1; i < count; ++i) {
                const std::string name = clean_cell(cells[i]);
                auto at = std::find(_locales.begin(), _locales.end(), name);
                if (at == _locales.end()) at = _locales.insert(_locales.end(), name);
                columns.push_back(int(at - _locales.begin()));
            }
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        // Cut at the commas outside quoted stretches, as split_cells() does; a cell holding a doubled
        // quote inside a quoted stretch is the only one split_cells() changes, so only it is rewritten.
        views.clear();
        if (line.find('"') == std::string_view::npos) {
            size_t from = 0;
            for (;;) {
                const size_t comma = line.find(',', from);
                views.push_back(
                    line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
                if (comma == std::string_view::npos) break;
                from = comma + 1;
            }
        } else {
            const auto add_cell = [&](size_t from, size_t to, bool doubled) {
                const std::string_view raw = line.substr(from, to - from);
                if (!doubled) {
                    views.push_back(raw);
                    return;
                }
                split_cells(raw, cells);
                views.push_back(_rewritten.emplace_back(std::move(cells[0])));
            };
            bool quoted = false, doubled = false;
            size_t from = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (quoted) {
                    if (c == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            doubled = true;
                            ++i;
                        } else {
                            quoted = false;
                        }
                    }
                } else if (c == ',') {
                    add_cell(from, i, doubled);
                    from = i + 1;
                    doubled = false;
                } else if (c == '"') {
                    quoted = true;
                }
            }
            add_cell(from, line.size(), doubled);
        }
        if (views.size() < 2) continue;
        const std::string_view key = clean_view(views[0]);
        const auto [row, added] = _rows.try_emplace(key, uint32_t(_keys.size()));
        if (added) {
            _keys.push_back(key);
            _cells.resize(_cells.size() + _locales.size());
        }
        const size_t first = size_t(row->second) * _locales.size();
        for (size_t i = 1; i < views.size() && i - 1 < columns.size(); ++i)
            _cells[first + size_t(columns[i - 1])] = clean_view(views[i]);
    }
}

int LocaleManager::_column_of(const std::string& locale) const {
    const auto at = std::find(_locales.begin(), _locales.end(), locale);
    return at == _locales.end() ? -1 : int(at - _locales.begin());
}

const std::string_view* LocaleManager::_cell(int column, const std::string& key) const {
    if (column < 0) return nullptr;
    const auto row = _rows.find(std::string_view(key));
    if (row == _rows.end()) return nullptr;
    const std::string_view& cell = _cells[size_t(row->second) * _locales.size() + size_t(column)];
    return cell.data() == nullptr ? nullptr : &cell;
}

const LocaleManager::Tables& LocaleManager::get_tables() const {
    if (!_tables) {
        _tables = std::make_unique<Tables>();
        for (const std::string& locale : _locales) {
            Table& table = (*_tables)[locale];
            for_each_text(locale, [&table](std::string_view key, std::string_view text) {
                table.emplace(std::string(key), std::string(text));
            });
        }
    }
    return *_tables;
}

void LocaleManager::for_each_text(const std::string& locale,
                                  const std::function<void(std::string_view key, std::string_view text)>& fn) const {
    const int column = _column_of(locale);
    if (column < 0) return;
    for (size_t row = 0; row < _keys.size(); ++row) {
        const std::string_view& cell = _cells[row * _locales.size() + size_t(column)];
        if (cell.data() != nullptr) fn(_keys[row], cell);
    }
}

const std::vector<std::string>& LocaleManager::get_supported_locales() { return SUPPORTED_LOCALES; }

LocaleManager::Tables LocaleManager::parse_table(std::string_view csv_text) {
    Tables tables;
    std::vector<Table*> columns; // the table of each column after the key's
    std::vector<std::string> cells;
    std::string key, stripped;
    const size_t rows = size_t(std::count(csv_text.begin(), csv_text.end(), '\n')) + 1;
    bool header_seen = false;
    size_t start = 0;
    while (start <= csv_text.size()) {
        size_t end = csv_text.find('\n', start);
        if (end == std::string_view::npos) end = csv_text.size();
        std::string_view line = csv_text.substr(start, end - start);
        start = end + 1;
        if (line.find('\r') != std::string_view::npos) {
            stripped.assign(line);
            stripped.erase(std::remove(stripped.begin(), stripped.end(), '\r'), stripped.end());
            line = stripped;
        }
        if (!header_seen) {
            header_seen = true;
            const size_t count = split_cells(line, cells);
            for (size_t i = 1; i < count; ++i) {
                Table& table = tables[clean_cell(cells[i])];
                table.reserve(rows);
                columns.push_back(&table); // a table's place stays put while others are added
            }
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        const size_t count = split_cells(line, cells);
        if (count < 2) continue;
        clean_cell(cells[0], key);
        for (size_t i = 1; i < count && i - 1 < columns.size(); ++i)
            clean_cell(cells[i], columns[i - 1]->try_emplace(key).first->second);
    }
    return tables;
}

std::string LocaleManager::translate(const std::string& key) const {
    if (key.empty()) return "";
    if (const std::string_view* s = _cell(_current_column, key)) return std::string(*s);
    if (const std::string_view* s = _cell(_default_column, key)) return std::string(*s);
    return key;
}

std::string LocaleManager::translate_fmt(const std::string& key, const std::vector<std::string>& args) const {
    return TextFormat::fill(translate(key), args);
}

bool LocaleManager::is_known_key(const std::string& key) const { return _cell(_default_column, key) != nullptr; }

// Each language is named in its own script, whatever the language shown: a player who cannot read the
// current one still finds their own. The table's rows for the three names hold the same name in every
// column, so that the list's entries stay so wherever they are shown.
std::string LocaleManager::get_locale_display(const std::string& locale) const {
    if (locale == "zh_CN") return "简体中文";
    if (locale == "zh_TW") return "繁體中文";
    if (locale == "en") return "English";
    return translate(locale);
}

void LocaleManager::set_locale(const std::string& locale) {
    const auto& supported = get_supported_locales();
    const std::string code =
        std::find(supported.begin(), supported.end(), locale) != supported.end() ? locale : DEFAULT_LOCALE;
    if (code == _current_locale) return;
    _current_locale = code;
    _current_column = _column_of(_current_locale);
    locale_changed.emit(_current_locale);
}

// ---------------------------------------------------------------------------------------------- controls

void LocaleManager::add_control_adapter(std::shared_ptr<const LocaleControlAdapter> adapter) {
    if (!adapter) return;
    adapters().push_back(std::move(adapter));
    untranslated_classes().clear();
}

void LocaleManager::clear_control_adapters() { adapters().resize(BUILT_IN_ADAPTERS); }

LocaleManager::Access LocaleManager::_access(Node* node) {
    if (!node) return {};
    for (const auto& adapter : adapters()) {
        const LocaleControlAdapter::Kind kind = adapter->kind_of(node);
        if (kind != LocaleControlAdapter::Kind::NONE) return {adapter.get(), kind};
    }
    return {};
}

std::vector<std::string> LocaleManager::_list_sources(Node* node) const {
    std::vector<std::string> sources;
    const Variant mark = node->get_meta(SOURCE_META);
    if (mark.is<VariantArray>()) {
        for (const Variant& v : mark.get<VariantArray>()) sources.push_back(meta_text(v));
    }
    return sources;
}

bool LocaleManager::is_never_translated(const Node* node) {
    return node != nullptr && node->has_meta(SOURCE_META) && meta_text(node->get_meta(SOURCE_META)).empty();
}

void LocaleManager::localize_node(Node* node) {
    const Access access = _access(node);
    if (access.kind == LocaleControlAdapter::Kind::LIST) {
        const int count = access.adapter->get_item_count(node);
        if (count <= 0) return;
        std::vector<std::string> sources = _list_sources(node);
        if (sources.empty()) {
            VariantArray mark;
            for (int i = 0; i < count; ++i) {
                sources.push_back(access.adapter->get_item_text(node, i));
                mark.emplace_back(sources.back());
            }
            node->set_meta(SOURCE_META, Variant(std::move(mark)));
        }
        const int n = std::min<int>(count, int(sources.size()));
        for (int i = 0; i < n; ++i) {
            if (is_known_key(sources[size_t(i)])) access.adapter->set_item_text(node, i, translate(sources[size_t(i)]));
        }
        return;
    }
    if (access.kind == LocaleControlAdapter::Kind::TEXT) {
        if (is_never_translated(node)) return;
        const std::string text = access.adapter->get_text(node);
        if (text.empty()) return; // nothing to translate yet (an empty text is never the never-mark's source)
        if (!is_known_key(text)) {
            // A text given already translated (a field's placeholder): its source, for the next change.
            if (node->has_meta(SOURCE_META)) return;
            if (const std::string key = source_of(*this, text); !key.empty()) node->set_meta(SOURCE_META, Variant(key));
            return;
        }
        if (!node->has_meta(SOURCE_META)) node->set_meta(SOURCE_META, Variant(text));
        set_own_text(node, access.adapter, translate(text));
    }
}

void LocaleManager::refresh_node(Node* node) {
    const Access access = _access(node);
    if (access.kind == LocaleControlAdapter::Kind::LIST) {
        const std::vector<std::string> sources = _list_sources(node);
        const int n = std::min<int>(access.adapter->get_item_count(node), int(sources.size()));
        for (int i = 0; i < n; ++i) {
            if (is_known_key(sources[size_t(i)])) access.adapter->set_item_text(node, i, translate(sources[size_t(i)]));
        }
        return;
    }
    // A text that must not be translated (a number, a name, a status set by code) keeps its text.
    if (access.kind == LocaleControlAdapter::Kind::TEXT && node->has_meta(SOURCE_META) && !is_never_translated(node)) {
        set_own_text(node, access.adapter, translate(meta_text(node->get_meta(SOURCE_META))));
    }
}

namespace {
void collect_descendants(Node* root, std::vector<WeakRef<Node>>& out) {
    for (Node* child : root->get_children()) {
        out.emplace_back(child);
        collect_descendants(child, out);
    }
}
} // namespace

// Every descendant of `root` (not the root), kind by kind: text labels, rich-text labels, buttons of every
// kind (option lists included), option lists, tab containers, then the other controls the service
// understands. An option list is thus visited twice, to the same effect.
void LocaleManager::_for_each_control_by_kind(Node* root, const std::function<void(Node*)>& fn) {
    if (!root) return;
    std::vector<WeakRef<Node>> nodes;
    collect_descendants(root, nodes);
    auto pass = [&](const std::function<bool(Node*)>& wanted) {
        for (const WeakRef<Node>& ref : nodes) {
            Node* n = ref.get();
            if (n && wanted(n)) fn(n);
        }
    };
    auto is_toolkit = [](Node* n) {
        return dynamic_cast<Label*>(n) || dynamic_cast<RichTextLabel*>(n) || dynamic_cast<Button*>(n) ||
               dynamic_cast<TabContainer*>(n) || dynamic_cast<LineEdit*>(n);
    };
    pass([](Node* n) { return dynamic_cast<Label*>(n) != nullptr; });
    pass([](Node* n) { return dynamic_cast<RichTextLabel*>(n) != nullptr; });
    pass([](Node* n) { return dynamic_cast<Button*>(n) != nullptr; });
    pass([](Node* n) { return dynamic_cast<OptionButton*>(n) != nullptr; });
    pass([](Node* n) { return dynamic_cast<TabContainer*>(n) != nullptr; });
    pass([](Node* n) { return dynamic_cast<LineEdit*>(n) != nullptr; });
    pass([&](Node* n) { return !is_toolkit(n) && _access(n).kind != LocaleControlAdapter::Kind::NONE; });
}

void LocaleManager::localize_tree(Node* root) {
    _for_each_control_by_kind(root, [this](Node* n) { localize_node(n); });
}

void LocaleManager::refresh_tree(Node* root) {
    _for_each_control_by_kind(root, [this](Node* n) { refresh_node(n); });
}

void LocaleManager::localize_current_scene() {
    SceneTree* tree = get_tree();
    if (tree && tree->get_current_scene()) localize_tree(tree->get_current_scene());
}

void LocaleManager::_enter_tree() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    _node_added_connection = tree->node_added.connect([this](Node* node) { _on_node_added(node); }, this);
    active().manager = WeakRef<LocaleManager>(this);
    active().texts = HandedTexts();
    TextFilter::set(&filter_handed_text);
}

void LocaleManager::_exit_tree() {
    _node_added_connection.disconnect();
    if (active_manager() == this) {
        active() = ActiveService();
        TextFilter::set(nullptr);
    }
}

// ------------------------------------------------------------------------------------- texts handed over

void LocaleText::bind(Control* control, std::function<std::string()> make) {
    if (control == nullptr || !make) return;
    LocaleManager* manager = active_manager();
    const Adapted access = access_of(control);
    if (access.adapter == nullptr) return;
    if (manager == nullptr || access.kind != LocaleControlAdapter::Kind::TEXT) {
        access.adapter->set_text(control, make());
        return;
    }
    control->remove_meta(LocaleManager::SOURCE_META);
    set_own_text(control, access.adapter, make());
    handed().bindings[control->get_instance_id()] = HandedTexts::Binding{WeakRef<Control>(control), std::move(make)};
}

bool LocaleText::is_bound(const Control* control) {
    return control != nullptr && handed().bindings.count(control->get_instance_id()) != 0;
}

namespace {
void apply_bindings() {
    HandedTexts& h = handed();
    // A text built may bind or hand over other texts: the bindings are walked from a copy of their ids.
    std::vector<ObjectID> ids;
    ids.reserve(h.bindings.size());
    for (const auto& entry : h.bindings) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (ObjectID id : ids) {
        auto it = h.bindings.find(id);
        if (it == h.bindings.end()) continue;
        Control* control = it->second.control.get();
        if (control == nullptr) {
            h.bindings.erase(it);
            continue;
        }
        const std::function<std::string()> make = it->second.make;
        if (const Adapted access = access_of(control); access.adapter != nullptr)
            set_own_text(control, access.adapter, make());
    }
}

std::string filter_handed_text(Control* control, const std::string& text) {
    LocaleManager* manager = active_manager();
    HandedTexts& h = handed();
    if (manager == nullptr || control == nullptr || control == h.applying) return text;
    if (!h.bindings.empty()) h.bindings.erase(control->get_instance_id()); // code hands it its own text now
    if (!control->has_meta(LocaleManager::SOURCE_META)) {
        // Only controls the service understands as one text (an option list's items are kept apart).
        if (access_of(control).kind != LocaleControlAdapter::Kind::TEXT) return text;
    } else {
        const Variant mark = control->get_meta(LocaleManager::SOURCE_META);
        if (!mark.is<std::string>() || mark.get<std::string>().empty()) return text; // a list, or never
    }
    if (text.empty() || !has_words(text)) {
        control->remove_meta(LocaleManager::SOURCE_META);
        return text;
    }
    if (manager->is_known_key(text)) {
        control->set_meta(LocaleManager::SOURCE_META, Variant(text));
        return manager->translate(text);
    }
    if (const std::string key = source_of(*manager, text); !key.empty()) {
        control->set_meta(LocaleManager::SOURCE_META, Variant(key));
        return text;
    }
    control->remove_meta(LocaleManager::SOURCE_META); // a text of its own: no older source brings another back
    return text;
}
} // namespace

void LocaleManager::_on_node_added(Node* node) {
    if (node == nullptr) return;
    const bool built_in_only = adapters().size() == BUILT_IN_ADAPTERS;
    const std::type_info* type = &typeid(*node);
    if (built_in_only && untranslated_classes().count(type) != 0) return;
    if (_access(node).kind == LocaleControlAdapter::Kind::NONE) {
        if (built_in_only) untranslated_classes().insert(type);
        return;
    }
    WeakRef<Node> target(node);
    WeakRef<LocaleManager> self(this);
    call_deferred([target, self]() {
        Node* n = target.get();
        LocaleManager* manager = self.get();
        if (n && manager && !n->is_queued_for_deletion()) manager->localize_node(n);
    });
}

void LocaleManager::_on_locale_changed() {
    SceneTree* tree = get_tree();
    Node* root = tree ? tree->get_root() : nullptr;
    if (!root) return;
    for (Node* child : root->get_children()) {
        refresh_node(child);
        refresh_tree(child);
    }
    apply_bindings();
}

std::string LocaleManager::tr(const std::string& key) {
    const LocaleManager* manager = autoload<LocaleManager>();
    return manager ? manager->translate(key) : key;
}

std::string LocaleManager::tr_fmt(const std::string& key, const std::vector<std::string>& args) {
    return TextFormat::fill(tr(key), args);
}
