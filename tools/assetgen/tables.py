"""The four data tables: two header lines, commas, no quoting, complete rows."""
import re

from . import cards, pictures, translations
from .common import asset_path, write_text

# id: (note, Simplified Chinese, English, Traditional Chinese). No commas in
# any text: the loader splits at every comma. 135 and 43 keep their %d slots.
# Every id needs its texts in the other languages too (translations.py).
LANGUAGE = {
    1: ("status score", "得分", "Score", "得分"),
    2: ("status time", "时间", "Time", "時間"),
    3: ("status moves", "步数", "Moves", "步數"),
    4: ("menu undo", "撤销", "Undo", "撤銷"),
    5: ("menu hint", "提示", "Hint", "提示"),
    6: ("menu prop", "道具", "Arrange", "道具"),
    7: ("menu new game", "新游戏", "New Game", "新遊戲"),
    8: ("menu themes", "主题", "Themes", "主題"),
    9: ("menu settings", "设置", "Settings", "設定"),
    10: ("setting hints", "自动提示", "Automatic hints", "自動提示"),
    11: ("setting music", "音乐和音效", "Music and sound", "音樂和音效"),
    13: ("setting left hand", "左手模式", "Left-handed layout", "左手模式"),
    14: ("setting orientation", "屏幕方向", "Screen orientation", "螢幕方向"),
    15: ("orientation auto", "自动", "Auto", "自動"),
    16: ("orientation landscape", "横屏", "Landscape", "橫向"),
    17: ("orientation portrait", "竖屏", "Portrait", "直向"),
    18: ("setting statistics button", "统计", "Statistics", "統計"),
    19: ("setting auto collect", "自动收牌", "Auto-collect cards", "自動收牌"),
    20: ("win today best", "今日最佳", "Today's best", "今日最佳"),
    21: ("win record", "最高纪录", "Record", "最高紀錄"),
    22: ("win new game", "再来一局", "New game", "再來一局"),
    30: ("prop text", "整理道具会把收牌区需要的下一张牌直接送过去。要使用一个吗？",
         "The Arrange prop sends the next card a foundation needs straight onto it. Use one now?",
         "整理道具會把收牌區需要的下一張牌直接送過去。要使用一個嗎？"),
    31: ("prop cancel", "取消", "Cancel", "取消"),
    32: ("prop use", "使用", "Use", "使用"),
    40: ("style faces", "牌面", "Card faces", "牌面"),
    41: ("style backs", "牌背", "Card backs", "牌背"),
    42: ("style tables", "桌面", "Table backgrounds", "桌面"),
    43: ("style locked", "再赢%d局即可解锁", "Win %d more game to unlock|Win %d more games to unlock", "再贏%d局即可解鎖"),
    52: ("option replay", "重玩本局", "Replay deal", "重玩本局"),
    60: ("unlock text", "恭喜！你解锁了新的样式。", "Congratulations! You unlocked a new style.",
         "恭喜！你解鎖了新的樣式。"),
    61: ("unlock later", "知道了", "Later", "知道了"),
    62: ("unlock open", "去看看", "Take a look", "去看看"),
    70: ("stats title", "统计", "Statistics", "統計"),
    71: ("stats games", "已玩局数", "Games played", "已玩局數"),
    72: ("stats wins", "获胜局数", "Games won", "獲勝局數"),
    73: ("stats streak", "当前连胜", "Current streak", "目前連勝"),
    74: ("stats rate", "胜率", "Win rate", "勝率"),
    75: ("stats fewest moves", "最少步数", "Fewest moves", "最少步數"),
    76: ("stats fastest", "最快用时", "Fastest time", "最快用時"),
    77: ("stats best score", "最高得分", "Best score", "最高得分"),
    78: ("stats total score", "总得分", "Total score", "總得分"),
    79: ("stats reset", "重置", "Reset", "重置"),
    80: ("stats ok", "确定", "OK", "確定"),
    81: ("reset question", "确定要清空统计数据吗？已解锁的样式会保留。",
         "Reset all statistics? Unlocked styles stay unlocked.", "確定要清除統計資料嗎？已解鎖的樣式會保留。"),
    82: ("stats best streak", "最佳连胜", "Best streak", "最佳連勝"),
    90: ("exit question", "确定要退出游戏吗？", "Do you want to quit the game?", "確定要退出遊戲嗎？"),
    91: ("exit quit", "退出", "Quit", "退出"),
    92: ("cancel", "取消", "Cancel", "取消"),
    100: ("remove question", "确定要删除这张背景照片吗？", "Delete this background photo?", "確定要刪除這張背景照片嗎？"),
    101: ("remove delete", "删除", "Delete", "刪除"),
    110: ("photos full", "最多只能添加10张照片", "You can add at most 10 photos", "最多只能新增10張照片"),
    112: ("no moves", "没有可移动的牌了，试试撤销或整理道具", "No moves left. Try Undo or the Arrange prop.",
          "沒有可移動的牌了，試試撤銷或整理道具"),
    113: ("no moves gift", "没有可移动的牌了！送你2个整理道具", "No moves left! Here are 2 Arrange props.",
          "沒有可移動的牌了！送你2個整理道具"),
    114: ("prop none", "整理道具用完了。每赢一局可获得一个。", "No Arrange props left. Every win earns one.",
          "整理道具用完了。每贏一局可獲得一個。"),
    115: ("win prop bonus", "获胜奖励：整理道具 +1", "Win bonus: +1 Arrange prop", "獲勝獎勵：整理道具 +1"),
    116: ("prop full", "整理道具已达上限", "You hold the most Arrange props possible", "整理道具已達上限"),
    131: ("option new deal", "新的一局", "New deal", "新的一局"),
    135: ("tip run too long", "要移动%d张牌，但现在最多只能移动%d张", "That move needs %d cards to travel; only %d can move now",
          "要移動%d張牌，但現在最多只能移動%d張"),
    136: ("tip rank", "点数不对：只能放在大一点的牌上", "Wrong rank: place it on a card one higher",
          "點數不對：只能放在大一點的牌上"),
    137: ("tip colour", "颜色不对：要红黑相间", "Wrong colour: alternate red and black", "顏色不對：要紅黑相間"),
    138: ("setting error tips", "错误移动提示", "Wrong-move tips", "錯誤移動提示"),
    150: ("photo chooser title", "选择一张桌面照片", "Choose a photo for the table", "選擇一張桌面照片"),
    151: ("photo chooser open", "请在文件窗口中选择图片，或把图片文件拖到本窗口", "Pick a picture in the file chooser or drop an image file onto this window", "請在檔案視窗中選擇圖片，或把圖片檔案拖到本視窗"),
    152: ("photo no chooser", "把图片文件拖到本窗口即可设为桌面", "Drop an image file onto this window to make it the table's background", "把圖片檔案拖到本視窗即可設為桌面"),
    153: ("photo refused", "这张图片无法使用", "This picture cannot be used", "這張圖片無法使用"),
    250: ("photo added", "照片已设为桌面背景", "The photo is now the table's background", "照片已設為桌面背景"),
    251: ("photo busy", "上一张图片还在导入，请稍后再试", "A picture is still being imported; try again in a moment",
          "上一張圖片還在匯入，請稍後再試"),
    190: ("title deal", "FreeCell — 牌局 %d", "FreeCell — Deal %d", "FreeCell — 牌局 %d"),
    191: ("title", "FreeCell", "FreeCell", "FreeCell"),
    192: ("solver winnable", "可以取胜", "Winnable", "可以取勝"),
    193: ("solver lost", "无法取胜", "Cannot be won", "無法取勝"),
    194: ("solver unknown", "胜负未知", "Outcome unknown", "勝負未知"),
    195: ("solver lost tip", "这一步之后已经无法取胜了", "After that move the game can no longer be won",
          "這一步之後已經無法取勝了"),
    196: ("setting solver", "胜负分析", "Winnability check", "勝負分析"),
    197: ("deal dialog title", "输入牌局编号", "Deal number", "輸入牌局編號"),
    198: ("deal dialog play", "开始", "Deal", "開始"),
    199: ("deal dialog range", "1 到 2147483647", "1 to 2147483647", "1 到 2147483647"),
    220: ("menu redo", "重做", "Redo", "重做"),
    230: ("status deal", "牌局 %d", "Deal %d", "牌局 %d"),
    231: ("deal dialog empty", "请输入 1 到 2147483647 之间的数字", "Type a number from 1 to 2147483647",
          "請輸入 1 到 2147483647 之間的數字"),
    232: ("deal dialog zero", "牌局编号从 1 开始", "Deal numbers start at 1", "牌局編號從 1 開始"),
    233: ("deal dialog too large", "牌局编号最大为 2147483647", "The largest deal number is 2147483647",
          "牌局編號最大為 2147483647"),
    234: ("deal dialog not digits", "只能输入数字 0 到 9", "Only the digits 0 to 9 can be typed", "只能輸入數字 0 到 9"),
    235: ("option choose deal", "选择牌局…", "Choose deal...", "選擇牌局…"),
    236: ("option solve", "自动求解", "Solve from here", "自動求解"),
    260: ("store not saved mark", "未保存", "Not saved", "未儲存"),
    300: ("splash title", "空当接龙", "FreeCell", "新接龍"),
    301: ("splash subtitle", "FreeCell Solitaire", "Solitaire", "FreeCell Solitaire"),
    320: ("exit in a browser", "每一步都会自动保存。要离开游戏，关闭此标签页即可。", "Every move is saved. To leave the game just close this tab.", "每一步都會自動儲存。要離開遊戲，關閉此分頁即可。"),
    321: ("keep playing", "继续游戏", "Keep playing", "繼續遊戲"),
    322: ("open in another tab", "FreeCell 已在另一个标签页中打开。关闭那个标签页后，游戏会在这里开始。", "FreeCell is already open in another tab. It starts here once that tab is closed.", "FreeCell 已在另一個分頁中開啟。關閉那個分頁後，遊戲會在這裡開始。"),
    323: ("full screen button", "全屏", "Full screen", "全螢幕"),
    324: ("browser cannot run", "这个浏览器无法运行 FreeCell：它需要 WebGL 和共享内存（页面须带跨源隔离的响应头）。", "FreeCell cannot run in this browser: it needs WebGL and shared memory (the page must be served with cross-origin isolation headers).", "這個瀏覽器無法執行 FreeCell：它需要 WebGL 和共享記憶體（頁面須帶跨來源隔離的回應標頭）。"),
    200: ("solved title", "已解开", "Solved", "已解開"),
    201: ("solved not counted", "这一局用了自动解题，不计入统计。",
          "The solver played moves of this game: it does not count in your statistics.",
          "這一局用了自動解題，不計入統計。"),
    203: ("solver lost after collection", "这一步之后，牌桌自动收走了 %s，已经无法取胜了",
          "After that move the table collected %s by itself and the game can no longer be won",
          "這一步之後，牌桌自動收走了 %s，已經無法取勝了"),
    204: ("solve cannot", "从这里已经无法取胜，没有可以走的解法", "This game cannot be won from here: there is nothing to play",
          "從這裡已經無法取勝，沒有可以走的解法"),
    205: ("solve no answer", "在限定的时间内没有找到取胜的走法", "No way to win was found within the solver's limits",
          "在限定的時間內沒有找到取勝的走法"),
    206: ("solve looking", "正在寻找取胜的走法…", "Looking for a way to win…", "正在尋找取勝的走法…"),
    207: ("solve game over", "这一局已经结束了", "This game is already over", "這一局已經結束了"),
}

# The unlock thresholds of both the card backs and the table backgrounds, in id order.
UNLOCK_WINS = [0, 0, 1, 3, 5, 10, 20, 50]


def _csv(header, kinds, rows):
    lines = [",".join(header), ",".join(kinds)]
    for row in rows:
        cells = [str(c) for c in row]
        for c in cells:
            assert "," not in c and "\n" not in c and "\r" not in c, c
        lines.append(",".join(cells))
    return "\n".join(lines) + "\n"


# The csv's language columns, in file order after the id and the note.
LANGUAGE_COLUMNS = ["zh_CN", "en", "zh_TW"] + translations.LANGUAGES
# The loader's line buffer (game/data/swCsvMgr.h): a longer line would be cut.
LINE_BUFFER = 4096


def language_faults():
    """Every way the texts break the loader's or the game's expectations."""
    faults = []
    sep = translations.PLURAL_SEPARATOR
    for i in sorted(set(LANGUAGE) | set(translations.TEXTS)):
        if i not in LANGUAGE:
            faults.append("text %d is translated but not in LANGUAGE" % i)
            continue
        more = translations.TEXTS.get(i, {})
        english = LANGUAGE[i][2]
        slots = re.findall(r"%.", english.split(sep)[0])
        for lang in LANGUAGE_COLUMNS:
            text = LANGUAGE[i][1 + LANGUAGE_COLUMNS.index(lang)] if lang in ("zh_CN", "en", "zh_TW") else more.get(lang)
            if not text or not text.strip():
                faults.append("text %d has no %s" % (i, lang))
                continue
            if any(c in text for c in ",\n\r"):
                faults.append("text %d %s holds a comma or a line break" % (i, lang))
            forms = text.split(sep)
            want = translations.PLURAL_FORMS[lang] if i in translations.PLURAL_IDS else 1
            if len(forms) != want:
                faults.append("text %d %s has %d forms, the language has %d" % (i, lang, len(forms), want))
            for form in forms:
                if re.findall(r"%.", form) != slots:
                    faults.append("text %d %s: slots %s differ from the English %s" % (
                        i, lang, re.findall(r"%.", form), slots))
        for lang in more:
            if lang not in translations.LANGUAGES:
                faults.append("text %d names an unknown language %s" % (i, lang))
    return faults


def language_rows():
    rows = []
    for i in sorted(LANGUAGE):
        more = translations.TEXTS[i]
        rows.append((i,) + LANGUAGE[i] + tuple(more[lang] for lang in translations.LANGUAGES))
    return rows


def language_csv():
    faults = language_faults()
    if faults:
        raise SystemExit("language table:\n  " + "\n  ".join(faults))
    kinds = ["int", "string"] + ["string"] * len(LANGUAGE_COLUMNS)
    text = _csv(["id", "note"] + LANGUAGE_COLUMNS, kinds, language_rows())
    for line in text.split("\n"):
        assert len(line.encode("utf-8")) < LINE_BUFFER, line[:40]
    return text


def cardstyle_csv(layout_name):
    rows = [(s.id, 1, "preview_face_%d.png" % s.id, layout_name(s), s.prefix) for s in cards.FACE_STYLES]
    return _csv(["id", "kind", "preview", "layout", "prefix"], ["int", "int", "string", "string", "string"], rows)


def cardbackstyle_csv():
    rows = [(b.id, 1, b.frame, "preview_back_%d.png" % b.id, b.wins) for b in cards.BACK_STYLES]
    return _csv(["id", "kind", "texture", "preview", "unlock_wins"], ["int", "int", "string", "string", "int"], rows)


def desktopstyle_csv():
    rows = [(d.id, 1, d.texture, "preview_desk_%d.png" % d.id, d.wins) for d in pictures.DESK_STYLES]
    return _csv(["id", "kind", "texture", "preview", "unlock_wins"], ["int", "int", "string", "string", "int"], rows)


def write_all(layout_name):
    assert [b.wins for b in cards.BACK_STYLES] == UNLOCK_WINS
    assert [d.wins for d in pictures.DESK_STYLES] == UNLOCK_WINS
    write_text(asset_path("csv/language.csv"), language_csv())
    write_text(asset_path("csv/cardstyle.csv"), cardstyle_csv(layout_name))
    write_text(asset_path("csv/cardbackstyle.csv"), cardbackstyle_csv())
    write_text(asset_path("csv/desktopstyle.csv"), desktopstyle_csv())
