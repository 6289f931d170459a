#!/usr/bin/python3
"""Draws each scene of pdf_render_scenes directly with pycairo and compares the
pixels: most pixels may differ by a few levels (anti-aliasing), none by much.
Usage: check_scenes.py path/to/pdf_render_scenes"""
import math
import subprocess
import sys

import cairo
import numpy

SIZE = 64


def rgb(argb):
    return ((argb >> 16) & 255) / 255, ((argb >> 8) & 255) / 255, (argb & 255) / 255


def canvas():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE, SIZE)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    return surface, cr


def star(cr):
    pts = [(32, 4), (50, 60), (4, 24), (60, 24), (14, 60)]
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.close_path()


def fill(cr, rule):
    star(cr)
    cr.set_fill_rule(rule)
    cr.set_source_rgb(*rgb(0xCC2020))
    cr.fill()


def stroke(cr, width, cap, join, dashed):
    cr.move_to(10, 50)
    cr.line_to(30, 12)
    cr.line_to(52, 50)
    cr.set_source_rgb(*rgb(0x2040A0))
    cr.set_line_cap(cap)
    cr.set_line_join(join)
    cr.set_miter_limit(4)
    cr.set_line_width(width if width > 0 else 1)
    if dashed:
        cr.set_dash([6, 3], 0)
    cr.stroke()


def clip(cr, combine):
    a = numpy.zeros((SIZE, SIZE), bool)
    b = numpy.zeros((SIZE, SIZE), bool)
    a[8:40, 8:40] = True
    b[24:56, 24:56] = True
    region = [b, a & b, a | b, a ^ b, a & ~b, b & ~a][combine]
    cr.set_source_rgb(*rgb(0x20A040))
    for y, x in zip(*numpy.nonzero(region)):
        cr.rectangle(int(x), int(y), 1, 1)
    cr.fill()


def layer(cr, multiply):
    cr.set_source_rgb(*rgb(0xE0C040))
    cr.rectangle(0, 0, SIZE, 32)
    cr.fill()
    cr.push_group()
    cr.rectangle(16, 12, 40, 40)
    cr.clip()
    cr.set_source_rgb(*rgb(0x3050D0))
    cr.save()
    cr.translate(35, 31)
    cr.scale(15, 15)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    cr.rectangle(16, 40, 40, 6)
    cr.fill()
    cr.pop_group_to_source()
    if multiply:
        cr.set_operator(cairo.OPERATOR_MULTIPLY)
    cr.paint_with_alpha(round(0.5 * 256 - 1) / 255)


def stencil(cr):
    cr.set_source_rgb(0xE0 / 255, 0x90 / 255, 0x30 / 255)
    for y in range(16):
        for x in range(16):
            if (x // 4 + y // 4) % 2 == 0:
                cr.rectangle(20 + x, 24 + y, 1, 1)
    cr.fill()


def gradient(cr):
    g = cairo.LinearGradient(8, 0, 56, 0)
    g.add_color_stop_rgb(0, 0xF0 / 255, 0x40 / 255, 0x20 / 255)
    g.add_color_stop_rgb(1, 0x10 / 255, 0x80 / 255, 0xF0 / 255)
    cr.set_source(g)
    cr.rectangle(0, 8, SIZE, 48)
    cr.fill()


def texture(cr):
    tile = cairo.ImageSurface(cairo.FORMAT_ARGB32, 4, 4)
    t = cairo.Context(tile)
    for y in range(4):
        for x in range(4):
            t.set_source_rgb(*rgb(0x2060C0 if (x < 2) == (y < 2) else 0xF0F0F0))
            t.rectangle(x, y, 1, 1)
            t.fill()
    pattern = cairo.SurfacePattern(tile)
    pattern.set_extend(cairo.EXTEND_REPEAT)
    pattern.set_filter(cairo.FILTER_BILINEAR)
    m = cairo.Matrix(3, 0, 0, 3, 5, 7)
    m.invert()
    pattern.set_matrix(m)
    star(cr)
    cr.set_source(pattern)
    cr.fill()


def bitmap(cr, multiply):
    gradient(cr)
    image = cairo.ImageSurface(cairo.FORMAT_ARGB32, 24, 16)
    data = numpy.ndarray((16, 24), numpy.uint32, image.get_data(), 0, (image.get_stride(), 4))
    data[:8, :] = 0xFF40A0E0
    data[8:, :] = 0x80402010
    image.mark_dirty()
    cr.set_source_surface(image, 20, 24)
    if multiply:
        cr.set_operator(cairo.OPERATOR_MULTIPLY)
        cr.paint()
    else:
        cr.paint_with_alpha(round(0.5 * 256 - 1) / 255)


def glyph(cr):
    """The coverage ramp through the gamma table and the glyph colour table, painted over."""
    gradient(cr)
    gamma = [int(min(255.0, max(0.0, math.pow(i / 255, 1 / 1.8) * 255))) for i in range(256)]
    argb = 0xC02040C0
    image = cairo.ImageSurface(cairo.FORMAT_ARGB32, 16, 16)
    data = numpy.ndarray((16, 16), numpy.uint32, image.get_data(), 0, (image.get_stride(), 4))
    for y in range(16):
        for x in range(16):
            a = (gamma[y * 16 + x] * ((argb >> 24) + 1)) >> 8
            if a == 255:
                data[y, x] = argb | 0xFF000000
                continue
            channel = [((argb >> s) & 255) * a for s in (16, 8, 0)]
            r, g, b = [int(c / 255 + 0.5) for c in channel]
            data[y, x] = a << 24 | r << 16 | g << 8 | b
    image.mark_dirty()
    cr.set_source_surface(image, 20, 20)
    cr.paint()


OPERATORS = {0: cairo.OPERATOR_OVER, 2: cairo.OPERATOR_MULTIPLY, 3: cairo.OPERATOR_SCREEN,
             4: cairo.OPERATOR_OVERLAY, 5: cairo.OPERATOR_DARKEN, 6: cairo.OPERATOR_LIGHTEN,
             7: cairo.OPERATOR_COLOR_DODGE, 8: cairo.OPERATOR_COLOR_BURN, 9: cairo.OPERATOR_HARD_LIGHT,
             10: cairo.OPERATOR_SOFT_LIGHT, 11: cairo.OPERATOR_DIFFERENCE, 12: cairo.OPERATOR_EXCLUSION}


def blend(cr, mode):
    gradient(cr)
    cr.set_operator(OPERATORS[mode])
    cr.set_source_rgb(*rgb(0x80C040))
    cr.rectangle(16, 0, 32, SIZE)
    cr.fill()


def scenes():
    caps = cairo.LINE_CAP_BUTT, cairo.LINE_CAP_SQUARE, cairo.LINE_CAP_ROUND
    joins = cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_BEVEL, cairo.LINE_JOIN_ROUND
    table = {
        "fill-evenodd": lambda cr: fill(cr, cairo.FILL_RULE_EVEN_ODD),
        "fill-winding": lambda cr: fill(cr, cairo.FILL_RULE_WINDING),
        "stroke-flat-miter": lambda cr: stroke(cr, 8, caps[0], joins[0], False),
        "stroke-square-bevel": lambda cr: stroke(cr, 8, caps[1], joins[1], False),
        "stroke-round-round": lambda cr: stroke(cr, 8, caps[2], joins[2], False),
        "stroke-dash": lambda cr: stroke(cr, 3, caps[0], joins[0], True),
        "stroke-hairline": lambda cr: stroke(cr, 0, caps[0], joins[0], False),
        "layer": lambda cr: layer(cr, False),
        "layer-multiply": lambda cr: layer(cr, True),
        "stencil": stencil,
        "gradient": gradient,
        "texture": texture,
        "bitmap-opacity": lambda cr: bitmap(cr, False),
        "glyph-gamma": glyph,
        "bitmap-multiply": lambda cr: bitmap(cr, True),
    }
    for combine in range(6):
        table["clip-%d" % combine] = lambda cr, c=combine: clip(cr, c)
    for mode in OPERATORS:
        table["blend-%d" % mode] = lambda cr, m=mode: blend(cr, m)
    return table


def gdi_against_raster(program):
    """Every scene through the GDI device on DIB sections of 24 and 32 bits,
    bottom-up and top-down, held to the raster device's drawing."""
    failures = []
    listed = subprocess.run([program, "list"], check=True, capture_output=True, text=True).stdout.split()
    for name in listed:
        raw = subprocess.run([program, name], check=True, capture_output=True).stdout
        want = numpy.frombuffer(raw, numpy.uint8).reshape(SIZE, SIZE, 4).astype(int)[:, :, :3]
        for bits in ("24", "32"):
            for order in ([], ["--top-down"]):
                raw = subprocess.run([program, name, "--gdi", bits] + order, check=True, capture_output=True).stdout
                got = numpy.frombuffer(raw, numpy.uint8).reshape(SIZE, SIZE, 4).astype(int)[:, :, :3]
                diff = numpy.abs(got - want).max(axis=2)
                worst, share = int(diff.max()), float((diff > 3).mean())
                status = "ok" if worst <= 48 and share <= 0.02 else "DIFFERS"
                label = "%s %s-bit%s" % (name, bits, " top-down" if order else "")
                print("%-36s worst %3d, %.1f%% of pixels past 3 levels: %s" % (label, worst, share * 100, status))
                if status != "ok":
                    failures.append(label)
    if failures:
        print("failed:", ", ".join(failures))
        return 1
    return 0


def main():
    program = sys.argv[1]
    if "--gdi" in sys.argv:
        return gdi_against_raster(program)
    listed = subprocess.run([program, "list"], check=True, capture_output=True, text=True).stdout.split()
    table = scenes()
    failures = []
    if sorted(listed) != sorted(table):
        failures.append("scene lists differ: %s" % sorted(set(listed) ^ set(table)))
    for name in sorted(set(listed) & set(table)):
        raw = subprocess.run([program, name], check=True, capture_output=True).stdout
        got = numpy.frombuffer(raw, numpy.uint8).reshape(SIZE, SIZE, 4).astype(int)
        surface, cr = canvas()
        table[name](cr)
        surface.flush()
        want = numpy.ndarray((SIZE, SIZE, 4), numpy.uint8, surface.get_data(), 0, (surface.get_stride(), 4, 1))
        diff = numpy.abs(got - want.astype(int)).max(axis=2)
        worst, share = int(diff.max()), float((diff > 3).mean())
        status = "ok" if worst <= 48 and share <= 0.02 else "DIFFERS"
        print("%-20s worst %3d, %.1f%% of pixels past 3 levels: %s" % (name, worst, share * 100, status))
        if status != "ok":
            failures.append(name)
    if failures:
        print("failed:", ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
