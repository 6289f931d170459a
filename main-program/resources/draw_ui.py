#!/usr/bin/env python3
"""Draws the interface pictures of VemDravo (tabs, buttons in their states,
backgrounds, splash, about box, icons) in English and Chinese, and writes the
local help page. Usage: draw_ui.py OUTPUT_RESOURCE_FOLDER"""
import os
import sys

import cairo

FONT_ENG = "DejaVu Sans"
FONT_CHS = "WenQuanYi Zen Hei"

# file stem -> (English label, Chinese label)
TABS = {
    "Convert": ("Convert", "转换"),
    "Batch_Conversion": ("Batch", "批量转换"),
    "Combine": ("Merge", "合并"),
    "Split": ("Split", "拆分"),
    "Result": ("Tasks", "任务列表"),
}
TOP = {
    "Task": ("Task", "任务"),
    "Settings": ("Settings", "设置"),
    "Help": ("Help", "帮助"),
}
# Buttons of the batch, merge and split pages (one picture per stem, shared
# by the pages): stem -> (English, Chinese, width, height, text size)
PAGE_BUTTONS = {
    "Source": ("Source...", "源文件夹...", 103, 27, 12),
    "Target": ("Target...", "目标文件夹...", 103, 27, 12),
    "Add_to_list": ("Add to list", "添加到列表", 103, 27, 12),
    "Start02": ("Start", "开始", 207, 61, 20),
    "Add": ("Add", "添加", 103, 27, 12),
    "Delete": ("Delete", "删除", 103, 27, 12),
    "Clear": ("Clear", "清空", 103, 27, 12),
    "Custom": ("Templates...", "模板...", 103, 27, 12),
    "Save": ("Save as", "另存为", 103, 27, 12),
    "Cover": ("Cover", "封面", 103, 27, 12),
    "Browse": ("Browse", "浏览", 103, 27, 12),
    "Start03": ("Merge", "开始合并", 207, 61, 18),
    "Start04": ("Split", "开始拆分", 207, 61, 18),
    "Up": ("\u25b2", "\u25b2", 14, 17, 9),
    "Down": ("\u25bc", "\u25bc", 14, 17, 9),
}
# The advanced area's arrows: stem -> label (one picture each).
PAGE_ARROWS = {"Advanced": "\u25bc", "Advanced_expand": "\u25b6"}
# The page buttons' state suffixes (their disabled picture ends "_disabled").
PAGE_STATES = {"": "", "_click": "_click", "_focus": "_focus", "_disabled": "_disable"}
# state suffix -> (fill, text colour)
STATES = {
    "": ((0.16, 0.36, 0.62), (1, 1, 1)),
    "_focus": ((0.24, 0.48, 0.78), (1, 1, 1)),
    "_click": ((0.95, 0.95, 0.95), (0.1, 0.2, 0.4)),
    "_disable": ((0.6, 0.6, 0.6), (0.85, 0.85, 0.85)),
}


def surface(width, height):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    return s, cairo.Context(s)


def centred_text(ctx, text, font, size, width, height, colour, y=None):
    ctx.select_font_face(font, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    ext = ctx.text_extents(text)
    ctx.set_source_rgb(*colour)
    ctx.move_to((width - ext.width) / 2 - ext.x_bearing,
                (height - ext.height) / 2 - ext.y_bearing if y is None else y)
    ctx.show_text(text)


def rounded(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -1.5708, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, 1.5708)
    ctx.arc(x + r, y + h - r, r, 1.5708, 3.1416)
    ctx.arc(x + r, y + r, r, 3.1416, 4.7124)
    ctx.close_path()


def button(path, label, font, width, height, state, size):
    fill, ink = STATES[state]
    s, ctx = surface(width, height)
    rounded(ctx, 1, 1, width - 2, height - 2, 6)
    ctx.set_source_rgb(*fill)
    ctx.fill()
    centred_text(ctx, label, font, size, width, height, ink)
    s.write_to_png(path)


def background(path, lang):
    s, ctx = surface(803, 531)
    grad = cairo.LinearGradient(0, 0, 0, 531)
    grad.add_color_stop_rgb(0, 0.86, 0.91, 0.97)
    grad.add_color_stop_rgb(1, 0.97, 0.98, 1.0)
    ctx.set_source(grad)
    ctx.paint()
    ctx.set_source_rgb(0.12, 0.28, 0.52)
    ctx.rectangle(0, 0, 803, 24)
    ctx.fill()
    ctx.set_source_rgb(1, 1, 1)
    ctx.rectangle(136, 80, 626, 378)
    ctx.fill()
    font = FONT_ENG if lang == "eng" else FONT_CHS
    ctx.select_font_face(font, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(22)
    ctx.set_source_rgb(0.12, 0.28, 0.52)
    ctx.move_to(24, 56)
    ctx.show_text("Vemra Dravo")
    s.write_to_png(path)


def logo(path, width, height, lang, about):
    s, ctx = surface(width, height)
    grad = cairo.LinearGradient(0, 0, width, height)
    grad.add_color_stop_rgb(0, 0.10, 0.24, 0.48)
    grad.add_color_stop_rgb(1, 0.22, 0.46, 0.76)
    ctx.set_source(grad)
    ctx.paint()
    if about:
        ctx.set_source_rgb(1, 1, 1)
        ctx.rectangle(0, 200, width, height - 200)
        ctx.fill()
    font = FONT_ENG if lang == "eng" else FONT_CHS
    centred_text(ctx, "Vemra Dravo", FONT_ENG, 40, width, height, (1, 1, 1), y=110)
    sub = "Document conversion" if lang == "eng" else "文档转换"
    centred_text(ctx, sub, font, 18, width, height, (0.9, 0.94, 1.0), y=150)
    s.write_to_png(path)


def icon(path):
    s, ctx = surface(16, 16)
    rounded(ctx, 0, 0, 16, 16, 3)
    ctx.set_source_rgb(0.16, 0.36, 0.62)
    ctx.fill()
    centred_text(ctx, "V", FONT_ENG, 12, 16, 16, (1, 1, 1))
    s.write_to_png(path)


# The convert page's buttons: (labels, width, height, text size).
CONVERT_BUTTONS = {
    "Add": (("Add...", "添加..."), 103, 27, 12),
    "Save": (("Save as...", "另存为..."), 103, 27, 12),
    "Custom": (("Templates", "模板"), 103, 27, 12),
    "Cover": (("Cover...", "封面..."), 103, 27, 12),
    "Start": (("Start", "开始"), 207, 61, 22),
}
# The task list's buttons and the state icons of its rows.
TASK_BUTTONS = {
    "skip": ("Skip", "跳过"),
    "begin": ("Begin", "开始"),
    "Preview": ("Preview", "预览"),
}
ROW_ICONS = {
    "waiting": (0.62, 0.62, 0.62),
    "converting": (0.16, 0.42, 0.85),
    "success": (0.13, 0.62, 0.24),
    "fail": (0.82, 0.16, 0.16),
    "skipped": (0.85, 0.6, 0.1),
}


def row_icon(path, colour):
    s, ctx = surface(16, 16)
    ctx.arc(8, 8, 6.5, 0, 6.2832)
    ctx.set_source_rgb(*colour)
    ctx.fill()
    s.write_to_png(path)


# The template tree's pictures: a page per template kind, a folder for the option pages.
TREE_ICONS = {
    "TPL_QUIR_F": ((0.15, 0.45, 0.8), "F"),
    "TPL_QUIR_A": ((0.2, 0.6, 0.3), "A"),
    "TPL_QUIR_M": ((0.75, 0.35, 0.15), "M"),
    "TPL_QUIR_O": ((0.45, 0.45, 0.45), "O"),
}


def tree_icon(path, colour, letter):
    s, ctx = surface(16, 16)
    ctx.rectangle(2.5, 1.5, 11, 13)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill_preserve()
    ctx.set_source_rgb(*colour)
    ctx.set_line_width(1)
    ctx.stroke()
    centred_text(ctx, letter, FONT_ENG, 9, 16, 16, colour)
    s.write_to_png(path)


def folder_icon(path, opened):
    s, ctx = surface(16, 16)
    ctx.set_source_rgb(0.85, 0.65, 0.2)
    ctx.rectangle(1, 3, 6, 2)
    ctx.fill()
    if opened:
        ctx.move_to(1, 5)
        ctx.line_to(15, 5)
        ctx.line_to(13, 14)
        ctx.line_to(1, 14)
        ctx.close_path()
    else:
        ctx.rectangle(1, 5, 14, 9)
    ctx.fill()
    s.write_to_png(path)


HELP = """<!DOCTYPE html>
<html lang="{lang}"><head><meta charset="utf-8"><title>Vemra Dravo</title></head>
<body><h1>Vemra Dravo 5.1</h1><p>{text}</p></body></html>
"""


def main():
    out = sys.argv[1]
    for lang in ("eng", "chs"):
        folder = os.path.join(out, "UIRes", lang)
        os.makedirs(folder, exist_ok=True)
        font = FONT_ENG if lang == "eng" else FONT_CHS
        pick = 0 if lang == "eng" else 1
        for stem, labels in TABS.items():
            for state in STATES:
                button(os.path.join(folder, stem + state + ".png"), labels[pick], font, 102, 72, state, 16)
        for stem, labels in TOP.items():
            width = 72 if lang == "eng" else 64
            for state in STATES:
                button(os.path.join(folder, stem + state + ".png"), labels[pick], font, width, 26, state, 12)
        for stem, (eng, chs, width, height, size) in PAGE_BUTTONS.items():
            for suffix, state in PAGE_STATES.items():
                button(os.path.join(folder, stem + suffix + ".png"), eng if pick == 0 else chs,
                       font if stem not in ("Up", "Down") else FONT_ENG, width, height, state, size)
        for stem, label in PAGE_ARROWS.items():
            button(os.path.join(folder, stem + ".png"), label, FONT_ENG, 19, 19, "", 10)
        background(os.path.join(folder, "Vemra_Dravo_background.png"), lang)
        logo(os.path.join(folder, "log_dravo_home.png"), 480, 300, lang, False)
        logo(os.path.join(folder, "about_dravo_home.png"), 480, 300, lang, True)
        icon(os.path.join(folder, "Vemra_Dravo_LOGO_16.png"))
        for stem, labels in TASK_BUTTONS.items():
            for state in STATES:
                suffix = "_disabled" if state == "_disable" else state
                button(os.path.join(folder, stem + suffix + ".png"), labels[pick], font, 72, 26, state, 12)
        for stem, (labels, width, height, size) in CONVERT_BUTTONS.items():
            for state in STATES:
                suffix = "_disabled" if state == "_disable" else state
                button(os.path.join(folder, stem + suffix + ".png"), labels[pick], font, width, height, state, size)
        for stem, colour in ROW_ICONS.items():
            row_icon(os.path.join(folder, stem + ".png"), colour)
        for stem, (colour, letter) in TREE_ICONS.items():
            tree_icon(os.path.join(folder, stem + ".png"), colour, letter)
        folder_icon(os.path.join(folder, "TPL_Folder.png"), False)
        folder_icon(os.path.join(folder, "TPL_Folder_Opened.png"), True)
    help_folder = os.path.join(out, "Help")
    os.makedirs(help_folder, exist_ok=True)
    with open(os.path.join(help_folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(HELP.format(lang="en", text="Converts documents into QUIR books."))


if __name__ == "__main__":
    main()
