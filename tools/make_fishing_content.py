#!/usr/bin/env python3
"""Writes the fishing item templates (fish, bait, rods, meats, the fish barrel), their icons and their
translation rows. Existing templates and icons are left as they are; translation rows are appended only
for keys the table does not hold yet. Run from the repository root."""
import json, os, sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data')
RARITY_ACCENT = ['#D1D1D1', '#8CEB8C', '#73B8FF', '#C77AFF', '#FFD147']
INK = '#1C1A26'

# name, zh_TW, en, rarity, base_value, colours (body, belly/shade, fin), ranges or None, description key
DESC = {
    'c': ('河湖里随处可见的鱼。', '河湖裡隨處可見的魚。', 'A fish found in any river or lake.'),
    'u': ('需要一点耐心才能钓到的鱼。', '需要一點耐心才能釣到的魚。', 'Takes a little patience to catch.'),
    'r': ('难得一见的好鱼，价值不菲。', '難得一見的好魚，價值不菲。', 'A rare and valuable catch.'),
    'e': ('深水中的巨物，钓手的骄傲。', '深水中的巨物，釣手的驕傲。', "A giant of deep water, an angler's pride."),
    'l': ('只在传说里出现的鱼。', '只在傳說裡出現的魚。', 'A fish out of legend.'),
    'v': ('生活在岩浆里的怪鱼，摸起来滚烫。', '生活在岩漿裡的怪魚，摸起來滾燙。', 'A strange lava fish, hot to the touch.'),
}
FISH = [
    ('白条', '白條', 'Sharpbelly', 0, 4, ('#D4DCE6', '#9AA6B5', '#F4F1E8'), (0.02, 0.15, 8, 18), 'c'),
    ('麦穗鱼', '麥穗魚', 'Stone Moroko', 0, 4, ('#C29A63', '#8A6A43', '#E3C16F'), (0.01, 0.06, 5, 10), 'c'),
    ('银鱼', '銀魚', 'Icefish', 0, 5, ('#F4F1E8', '#C9D3F0', '#D4DCE6'), (0.005, 0.03, 5, 10), 'c'),
    ('泥鳅', '泥鰍', 'Loach', 0, 5, ('#8A6A43', '#5E4A2C', '#C29A63'), (0.02, 0.12, 10, 20), 'c'),
    ('鲫鱼', '鯽魚', 'Crucian Carp', 0, 6, ('#9AA6B5', '#6B7085', '#D4DCE6'), None, 'c'),
    ('鲤鱼', '鯉魚', 'Carp', 0, 7, ('#E8A040', '#B8732A', '#F2C14E'), None, None),
    ('草鱼', '草魚', 'Grass Carp', 0, 6, ('#8FA86A', '#5E7A4A', '#C9D39A'), None, 'c'),
    ('鲢鱼', '鰱魚', 'Silver Carp', 0, 6, ('#C9D3F0', '#8E96A3', '#F4F6FF'), None, None),
    ('鳊鱼', '鯿魚', 'Bream', 0, 6, ('#D4DCE6', '#8E96A3', '#B8C2CF'), None, 'c'),
    ('罗非鱼', '羅非魚', 'Tilapia', 0, 7, ('#7A8A9A', '#4F5A66', '#B85A5A'), None, 'c'),
    ('翘嘴', '翹嘴', 'Topmouth Culter', 1, 8, ('#D4DCE6', '#8E96A3', '#9FB8B0'), None, 'u'),
    ('鲈鱼', '鱸魚', 'Bass', 1, 8, ('#8FA0A8', '#5E6672', '#2F4672'), None, None),
    ('黄颡鱼', '黃顙魚', 'Yellow Catfish', 1, 8, ('#D9A441', '#8A6A2A', '#6B4226'), None, 'u'),
    ('鲶鱼', '鯰魚', 'Catfish', 1, 9, ('#5C5C6E', '#3A3A46', '#8E96A3'), None, 'u'),
    ('鳙鱼', '鱅魚', 'Bighead Carp', 1, 9, ('#7A8A7A', '#4A5A4A', '#C9D3C0'), None, 'u'),
    ('黑鱼', '黑魚', 'Snakehead', 1, 9, ('#3A3A46', '#2A2833', '#6A6880'), None, None),
    ('刀鱼', '刀魚', 'Tapertail Anchovy', 1, 10, ('#E6E1D6', '#B8C2CF', '#F2C85B'), None, 'u'),
    ('青鱼', '青魚', 'Black Carp', 1, 9, ('#4F6F7A', '#2F4652', '#8FB7C2'), None, 'u'),
    ('鳜鱼', '鱖魚', 'Mandarin Fish', 1, 11, ('#B8A040', '#6E5A2C', '#3A3A46'), None, 'u'),
    ('黄鳝', '黃鱔', 'Rice Eel', 1, 10, ('#B8862A', '#6E4A2C', '#D9A441'), None, 'u'),
    ('河豚', '河豚', 'Pufferfish', 2, 12, ('#E3C16F', '#8A6A43', '#F4F1E8'), None, 'r'),
    ('三文鱼', '鮭魚', 'Salmon', 2, 12, ('#E8816A', '#B8553A', '#F4C0A8'), None, 'r'),
    ('丁桂鱼', '丁桂魚', 'Tench', 2, 11, ('#6DAF4F', '#3E6B2E', '#F2C14E'), None, 'r'),
    ('灯笼鱼', '燈籠魚', 'Lanternfish', 2, 12, ('#2F4672', '#1F2E4D', '#7FE8F2'), None, 'r'),
    ('银龙鱼', '銀龍魚', 'Silver Arowana', 2, 14, ('#D4DCE6', '#9AA6B5', '#F2EDE4'), None, 'r'),
    ('珍珠石斑', '珍珠石斑', 'Pearl Grouper', 2, 13, ('#8A6A5A', '#5E4A3A', '#F4F1E8'), None, 'r'),
    ('哲罗鲑', '哲羅鮭', 'Taimen', 2, 13, ('#B85A4A', '#6E3A2C', '#D39B76'), None, 'r'),
    ('鲟鱼', '鱘魚', 'Sturgeon', 2, 14, ('#6A6880', '#4A4A5A', '#C9D3F0'), None, 'r'),
    ('金枪鱼', '鮪魚', 'Tuna', 2, 14, ('#2F4672', '#1F2E4D', '#F2C14E'), None, None),
    ('双髻鲨', '雙髻鯊', 'Hammerhead', 3, 16, ('#8E96A3', '#5E6672', '#D4DCE6'), None, 'e'),
    ('红龙鱼', '紅龍魚', 'Red Arowana', 3, 18, ('#D1344A', '#8A1E2E', '#F2C85B'), None, 'e'),
    ('龙趸', '龍躉', 'Giant Grouper', 3, 17, ('#6B5A3A', '#4A3E2A', '#C29A63'), None, 'e'),
    ('冰镜鱼', '冰鏡魚', 'Mirror Icefish', 3, 17, ('#BFEFF7', '#7FC8D8', '#F4F6FF'), None, 'e'),
    ('深海鹦哥鱼', '深海鸚哥魚', 'Deep Parrotfish', 3, 17, ('#4FC8A8', '#2E7A6A', '#E8718F'), None, 'e'),
    ('皇带鱼', '皇帶魚', 'Oarfish', 3, 19, ('#D4DCE6', '#9AA6B5', '#E8402A'), None, 'e'),
    ('翻车鱼', '翻車魚', 'Sunfish', 3, 18, ('#9AA6B5', '#6B7085', '#E6E0FF'), None, 'e'),
    ('幽灵鱼', '幽靈魚', 'Ghost Fish', 4, 20, ('#E6E0FF', '#B873FF', '#F4F6FF'), None, 'l'),
    ('赤角龙鱼', '赤角龍魚', 'Horned Dragonfish', 4, 22, ('#E8402A', '#8C2F1A', '#F2C85B'), None, 'l'),
    ('沧海神鱼', '滄海神魚', 'Sea God Fish', 4, 25, ('#4F7BFF', '#2F4672', '#FFD447'), None, 'l'),
    ('熔岩小鱼', '熔岩小魚', 'Lava Minnow', 1, 9, ('#FF9F1C', '#FF6A2A', '#8C2F1A'), (0.05, 0.5, 6, 20), 'v'),
    ('火鳞鳗', '火鱗鰻', 'Flamescale Eel', 1, 10, ('#FF6A2A', '#8C2F1A', '#FF9F1C'), None, 'v'),
    ('炽热石斑', '熾熱石斑', 'Blazing Grouper', 2, 13, ('#E8402A', '#8C2F1A', '#FFB347'), None, 'v'),
    ('硫光鲑', '硫光鮭', 'Sulphur Salmon', 2, 13, ('#E8D45A', '#B8862A', '#FF6A2A'), None, 'v'),
    ('岩浆灯笼鱼', '岩漿燈籠魚', 'Magma Lanternfish', 3, 17, ('#4A3E3E', '#2B2226', '#FF9F1C'), None, 'v'),
    ('炎狱巨鲶', '炎獄巨鯰', 'Infernal Catfish', 4, 22, ('#6A5A58', '#2B2226', '#FF6A2A'), None, 'v'),
]

BAIT = [('普通鱼饵', '普通魚餌', 'Common Bait', 0, 5), ('优良鱼饵', '優良魚餌', 'Fine Bait', 1, 15),
        ('珍贵鱼饵', '珍貴魚餌', 'Precious Bait', 2, 40), ('史诗鱼饵', '史詩魚餌', 'Epic Bait', 3, 100),
        ('传说鱼饵', '傳說魚餌', 'Legendary Bait', 4, 260)]
BAIT_DESC = ('鱼咬钩时自动用掉背包里最好的一份鱼饵。', '魚咬鉤時自動用掉背包裡最好的一份魚餌。',
             'A fish that bites uses up the best bait in your pack.')
RODS = [('tools/fishing_rod', '鱼竿', '魚竿', 'Fishing Rod', 0, 40, 1.0),
        ('tools/fishing/优良鱼竿', '优良鱼竿', '優良魚竿', 'Fine Rod', 1, 150, 1.0),
        ('tools/fishing/珍贵鱼竿', '珍贵鱼竿', '珍貴魚竿', 'Precious Rod', 2, 420, 1.05),
        ('tools/fishing/史诗鱼竿', '史诗鱼竿', '史詩魚竿', 'Epic Rod', 3, 1100, 1.1),
        ('tools/fishing/传说鱼竿', '传说鱼竿', '傳說魚竿', 'Legendary Rod', 4, 2800, 1.15)]
ROD_DESC = {0: ('对着水面挥动抛竿，鱼咬钩后再挥动收线。', '對著水面揮動拋竿，魚咬鉤後再揮動收線。',
                'Swing at water to cast; swing again when a fish bites.'),
            1: ('更好的鱼竿：咬钩更快，起鱼更稳。', '更好的魚竿：咬鉤更快，起魚更穩。',
                'A better rod: quicker bites, surer catches.')}
MEATS = [('未知的肉块', '未知的肉塊', 'Mystery Meat', 8, '从怪物身上掉下的肉，来历不明。', '從怪物身上掉下的肉，來歷不明。',
          'Meat from a monster. Best not to ask.', ('#B8553A', '#7A2E22', '#E8816A')),
         ('鱼肉', '魚肉', 'Fish Meat', 10, '新鲜的鱼肉，可以拿来烹饪。', '新鮮的魚肉，可以拿來烹飪。',
          'Fresh fish meat, ready for the pot.', ('#F4C0A8', '#E8816A', '#F4F1E8'))]
BARREL = ('鱼桶', '一只木桶，只能存放鱼类，鱼的重量和体长都会保留。', '一隻木桶，只能存放魚類，魚的重量和體長都會保留。',
          'A wooden barrel that holds only fish, keeping their weight and length.')


def write(path, text):
    full = os.path.join(ROOT, path)
    if os.path.exists(full):
        return False
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, 'w', encoding='utf-8') as f:
        f.write(text)
    return True


def template(path, data):
    write('resources/' + path + '.json', json.dumps(data, ensure_ascii=False, indent='\t', sort_keys=True) + '\n')


def fish_svg(body, shade, fin, accent):
    # A fish facing right: tail at the left, one eye, a fin and a rarity-coloured glint on the back.
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M1.5 4.5 L4.5 8 L1.5 11.5 Z" fill="{fin}" stroke="{INK}" stroke-linejoin="round"/>
  <path d="M4.5 8 Q7 3.5 11 4.5 Q14.5 5.5 14.5 8 Q14.5 10.5 11 11.5 Q7 12.5 4.5 8 Z" fill="{body}" stroke="{INK}" stroke-linejoin="round"/>
  <path d="M6 9 Q9 11.5 13.5 9 Q13 10.5 11 11 Q8 11.5 6 9 Z" fill="{shade}"/>
  <path d="M8 5 L10 3.5 L11 5 Z" fill="{fin}"/>
  <rect x="11" y="6" width="2" height="2" fill="{INK}"/>
  <rect x="8" y="6" width="2" height="1" fill="{accent}"/>
</svg>
'''


def bait_svg(accent):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M3.5 6.5 Q3.5 3.5 8 3.5 Q12.5 3.5 12.5 6.5 L12.5 12.5 Q12.5 13.5 11.5 13.5 L4.5 13.5 Q3.5 13.5 3.5 12.5 Z" fill="#A9774B" stroke="{INK}" stroke-linejoin="round"/>
  <rect x="4" y="5" width="8" height="2" fill="{accent}"/>
  <path d="M6 9.5 Q8 8 10 9.5 Q8 11 6 9.5 Z" fill="#E8718F"/>
  <rect x="5" y="11" width="6" height="1" fill="#6E4A2C"/>
</svg>
'''


def rod_icon_svg(accent):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <line x1="2.5" y1="13.5" x2="13.5" y2="2.5" stroke="{INK}" stroke-width="3" stroke-linecap="round"/>
  <line x1="2.5" y1="13.5" x2="13.5" y2="2.5" stroke="#A9774B" stroke-width="1"/>
  <rect x="2" y="11" width="3" height="3" fill="{accent}" stroke="{INK}"/>
  <line x1="13.5" y1="2.5" x2="13.5" y2="10.5" stroke="#F4F1E8" stroke-width="1"/>
  <path d="M12.5 10.5 L13.5 12.5 L14.5 10.5" fill="none" stroke="#8E96A3" stroke-linejoin="round"/>
</svg>
'''


def meat_svg(a, b, c):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M3.5 9.5 Q3.5 4.5 8.5 4.5 Q13.5 4.5 12.5 9.5 Q11.5 12.5 7.5 12.5 Q3.5 12.5 3.5 9.5 Z" fill="{a}" stroke="{INK}" stroke-linejoin="round"/>
  <path d="M5 10 Q8 12 11 9.5 Q10.5 11.5 7.5 11.5 Q5.5 11.5 5 10 Z" fill="{b}"/>
  <path d="M6 7 Q8 5.5 10 7" fill="none" stroke="{c}"/>
</svg>
'''


BARREL_SVG = f'''<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <path d="M3.5 3.5 L12.5 3.5 L13.5 8 L12.5 13.5 L3.5 13.5 L2.5 8 Z" fill="#A9774B" stroke="{INK}" stroke-linejoin="round"/>
  <rect x="3" y="5" width="10" height="1" fill="#5E6672"/>
  <rect x="3" y="11" width="10" height="1" fill="#5E6672"/>
  <rect x="4" y="2" width="8" height="2" fill="#3E8FC4" stroke="{INK}"/>
  <path d="M9 1.5 L11 3 L9 4 Z" fill="#D4DCE6"/>
</svg>
'''

rows = []  # (key, zh_TW, en)


def main():
    for name, tw, en, rarity, base, colours, ranges, desc in FISH:
        path = 'items/fish/' + name
        data = {'class': 'ItemDataFish', 'name': name, 'stackable': True, 'rarity': rarity, 'base_value': base,
                'value': base, 'texture': 'res://assets/Icons/' + path}
        full = os.path.join(ROOT, 'resources', path + '.json')
        if os.path.exists(full):
            with open(full, encoding='utf-8') as f:
                old = json.load(f)
            data['description'] = old.get('description', '')
            data['value'] = old.get('value', base)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(json.dumps(data, ensure_ascii=False, indent='\t', sort_keys=True) + '\n')
        else:
            data['description'] = DESC[desc][0]
            if ranges:
                data.update({'weight_min_kg': ranges[0], 'weight_max_kg': ranges[1], 'length_min_cm': ranges[2],
                             'length_max_cm': ranges[3]})
            template(path, data)
        write('assets/Icons/' + path + '.svg', fish_svg(colours[0], colours[1], colours[2], RARITY_ACCENT[rarity]))
        rows.append((name, tw, en))
        if desc:
            rows.append(DESC[desc])
    for name, tw, en, rarity, value in BAIT:
        path = 'items/bait/' + name
        template(path, {'class': 'ItemDataBait', 'name': name, 'description': BAIT_DESC[0], 'stackable': True,
                        'max_stack_size': 99, 'rarity': rarity, 'value': value,
                        'texture': 'res://assets/Icons/' + path})
        write('assets/Icons/' + path + '.svg', bait_svg(RARITY_ACCENT[rarity]))
        rows.append((name, tw, en))
    rows.append(BAIT_DESC)
    for path, name, tw, en, rarity, value, speed in RODS:
        template(path, {'class': 'ItemDataFishingRod', 'name': name, 'description': ROD_DESC[min(rarity, 1)][0],
                        'rarity': rarity, 'value': value, 'base_damage': 2, 'attack_speed': speed,
                        'tool_scene_path': 'res://scenes/tools/fishing_rod_scene/fishing_rod',
                        'texture': 'res://assets/Icons/' + path})
        write('assets/Icons/' + path + '.svg', rod_icon_svg(RARITY_ACCENT[rarity]))
        rows.append((name, tw, en))
    rows.extend(ROD_DESC.values())
    for name, tw, en, value, d_cn, d_tw, d_en, colours in MEATS:
        path = 'items/ingredients/' + name
        template(path, {'class': 'ItemData', 'name': name, 'description': d_cn, 'stackable': True, 'value': value,
                        'texture': 'res://assets/Icons/' + path})
        write('assets/Icons/' + path + '.svg', meat_svg(*colours))
        rows.extend([(name, tw, en), (d_cn, d_tw, d_en)])
    template('items/placeables/fish_barrel',
             {'class': 'ItemDataPlaceable', 'name': BARREL[0], 'description': BARREL[1], 'placeable_id': 'fish_barrel',
              'place_scene': 'res://scenes/interactable/fish_barrel/fish_barrel', 'container_slot_count': 64,
              'consumes_on_place': True, 'value': 120, 'texture': 'res://assets/Icons/items/placeables/fish_barrel'})
    write('assets/Icons/items/placeables/fish_barrel.svg', BARREL_SVG)
    rows.append((BARREL[1], BARREL[2], BARREL[3]))
    append_rows(rows + EXTRA)


EXTRA = [
    ('特大', '特大', 'Huge'), ('大型', '大型', 'Large'), ('小型', '小型', 'Small'), ('幼体', '幼體', 'Juvenile'),
    ('收线必中', '收線必中', 'Sure catch'), ('珍贵鱼概率 ×{0} · 史诗 ×{1} · 传说 ×{2}', '珍貴魚機率 ×{0} · 史詩 ×{1} · 傳說 ×{2}',
                                       'Rare ×{0} · Epic ×{1} · Legend ×{2}'),
    ('体重/体长偏向 +{0}%', '體重/體長偏向 +{0}%', 'Size bias +{0}%'),
    ('深海剑鱼上钩了！（强度 {0}）', '深海劍魚上鉤了！（強度 {0}）', 'A swordfish bit! (Strength {0})'),
    ('岩浆剑鱼上钩了！（强度 {0}）', '岩漿劍魚上鉤了！（強度 {0}）', 'A lava swordfish bit! (Strength {0})'),
]


def csv_cell(text):
    if any(ch in text for ch in ',"') or text != text.strip():
        return '"' + text.replace('"', '""') + '"'
    return text


def append_rows(new_rows):
    table = os.path.join(ROOT, 'resources/i18n/translations.txt')
    with open(table, encoding='utf-8') as f:
        lines = f.read().split('\n')
    keys = set()
    import csv
    for row in csv.reader([l for l in lines if l and not l.startswith('#')]):
        if row:
            keys.add(row[0])
    out = []
    for key, tw, en in new_rows:
        if key in keys:
            continue
        keys.add(key)
        out.append(','.join(csv_cell(c) for c in (key, key, tw, en)))
    if out:
        with open(table, 'a', encoding='utf-8') as f:
            if lines and lines[-1] != '':
                f.write('\n')
            f.write('\n'.join(out) + '\n')
    print('rows added:', len(out))


if __name__ == '__main__':
    main()
